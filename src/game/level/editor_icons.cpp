/*
 * Loads icons on first use into a process-wide cache and styles buttons with them. A call to apply
 * takes the picture from texture, which answers from the cache or asks the resource loader, and
 * takes the button's name from node_name_for. Nothing here removes a cached icon, so a file that
 * changes later is not read again.
 */
#include "game/level/editor_icons.h"

#include <cctype>
#include <map>
#include <mutex>

#include "engine/render/texture.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"

namespace velmora {

namespace {

// The process-wide icon cache; main thread only, like the controls that show the icons.
struct IconCache {
    std::map<std::string, std::shared_ptr<const engine::Texture>> textures;
    int loads = 0;
};

IconCache &cache() {
    static IconCache instance;
    return instance;
}

}  // namespace

std::shared_ptr<const engine::Texture> EditorIcons::texture(const std::string &icon_name) {
    IconCache &c = cache();
    if (auto it = c.textures.find(icon_name); it != c.textures.end()) return it->second;
    // Counted before the existence test, so a missing icon adds one too, on its first request.
    ++c.loads;
    const std::string path = std::string(ICON_DIR) + "/" + icon_name + ".svg";
    engine::ResourceLoader &loader = engine::ResourceLoader::instance();
    std::shared_ptr<const engine::Texture> icon;
    if (loader.exists(path)) icon = loader.load(path).get<engine::Texture>();
    c.textures[icon_name] = icon;
    return icon;
}

int EditorIcons::load_count() {
    return cache().loads;
}

// A space is dropped and makes the next letter a capital; other letters keep their case. The
// listed punctuation becomes an underscore, so "Zoom 1.5x" gives "Zoom1_5x".
std::string EditorIcons::node_name_for(const std::string &description) {
    std::string name;
    bool word_start = true;
    for (char c : description) {
        if (c == ' ') {
            word_start = true;
            continue;
        }
        // std::toupper is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes.
        const unsigned char u = static_cast<unsigned char>(c);
        name += word_start ? char(std::toupper(u)) : c;
        word_start = false;
    }
    for (char &c : name)
        if (std::string_view("/:@.%\"").find(c) != std::string_view::npos) c = '_';
    return name;
}

void EditorIcons::apply(engine::Button &button, const std::string &icon_name,
                        const std::string &description, bool icon_only) {
    button.set_icon(texture(icon_name));
    button.add_theme_constant_override("icon_max_width", ICON_MAX_WIDTH);
    button.add_theme_constant_override("h_separation", ICON_SEPARATION);
    button.set_tooltip_text(description);
    button.set_name(node_name_for(description));
    if (icon_only) {
        button.set_text("");
        const engine::Vector2 size = button.custom_minimum_size();
        // Only ever raises the minimum: 60 x 30 becomes 60 x 44.
        button.set_custom_minimum_size(
            {std::max(size.x, ICON_ONLY_SIZE), std::max(size.y, ICON_ONLY_SIZE)});
    }
}

}  // namespace velmora
