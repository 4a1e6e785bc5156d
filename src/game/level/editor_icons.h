// The interface icons of the editor and the community browser (line drawings under
// "Community/Assets/Icons/<name>.svg"), loaded once each and kept for the process, and the one
// way icon buttons are styled: the icon up to 22 px wide, 8 px from the caption, the tooltip and
// a node name made from the description, and at least 44 x 44 px for icon-only buttons.
#pragma once

#include <memory>
#include <string>

namespace engine {
class Button;
class Texture;
}  // namespace engine

namespace velmora {

class EditorIcons final {
public:
    static constexpr const char *ICON_DIR = "Community/Assets/Icons";
    static constexpr int ICON_MAX_WIDTH = 22;
    static constexpr int ICON_SEPARATION = 8;
    static constexpr float ICON_ONLY_SIZE = 44.0f;

    // Null for a missing icon, which is remembered and not looked for again.
    static std::shared_ptr<const engine::Texture> texture(const std::string &icon_name);
    static void apply(engine::Button &button, const std::string &icon_name,
                      const std::string &description, bool icon_only = true);
    // "Frame selected object" -> "FrameSelectedObject".
    static std::string node_name_for(const std::string &description);
    // How many icons were loaded from the package (each at most once).
    static int load_count();
};

}  // namespace velmora
