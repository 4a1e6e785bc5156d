// Named looks for controls, by item name and control type ("font_color" of "Button"): colours,
// constants, fonts, font sizes and style boxes. A control looks an item up in its own overrides,
// then in the themes set on it and its ancestors, then in the default theme.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "engine/math/color.h"
#include "engine/text/font.h"
#include "engine/ui/style_box.h"

namespace engine {

class Texture;

class Theme {
public:
    template <typename T>
    using Table = std::map<std::pair<std::string, std::string>, T>;  // (name, type) -> item

    void set_color(const std::string &name, const std::string &type, const Color &value) {
        _colors[{name, type}] = value;
    }
    void set_constant(const std::string &name, const std::string &type, int value) {
        _constants[{name, type}] = value;
    }
    void set_font(const std::string &name, const std::string &type,
                  std::shared_ptr<const Font> value) {
        _fonts[{name, type}] = std::move(value);
    }
    void set_font_size(const std::string &name, const std::string &type, int value) {
        _font_sizes[{name, type}] = value;
    }
    void set_stylebox(const std::string &name, const std::string &type,
                      std::shared_ptr<const StyleBox> value) {
        _styleboxes[{name, type}] = std::move(value);
    }

    void set_icon(const std::string &name, const std::string &type,
                  std::shared_ptr<const Texture> value) {
        _icons[{name, type}] = std::move(value);
    }

    std::optional<Color> color(const std::string &name, const std::string &type) const;
    std::optional<int> constant(const std::string &name, const std::string &type) const;
    std::shared_ptr<const Font> font(const std::string &name, const std::string &type) const;
    std::optional<int> font_size(const std::string &name, const std::string &type) const;
    std::shared_ptr<const StyleBox> stylebox(const std::string &name,
                                             const std::string &type) const;

    std::shared_ptr<const Texture> icon(const std::string &name, const std::string &type) const;

    // Used for any font or size a type does not name: the screen-wide font and size.
    void set_default_font(std::shared_ptr<const Font> font) { _default_font = std::move(font); }
    const std::shared_ptr<const Font> &default_font() const { return _default_font; }
    void set_default_font_size(int size) { _default_font_size = size; }
    int default_font_size() const { return _default_font_size; }  // 0: not set

    // The engine's own look for every control type, on the system default font at size 16.
    static std::shared_ptr<const Theme> default_theme();
    // The font a control uses when no theme on its way up names one, in place of the default
    // theme's: the game installs its font chain for all 60 languages here. Null restores the
    // default theme's font. Process-wide like the system fonts; safe from any thread. Controls
    // already shown take the new font on their next frame.
    // The font itself is the text area's (`Font::set_fallback`), so 3D labels draw with it too.
    static void set_fallback_font(std::shared_ptr<const Font> font) {
        Font::set_fallback(std::move(font));
    }
    static std::shared_ptr<const Font> fallback_font() { return Font::fallback(); }
    static std::shared_ptr<Theme> make_default();

private:
    Table<Color> _colors;
    Table<int> _constants;
    Table<std::shared_ptr<const Font>> _fonts;
    Table<int> _font_sizes;
    Table<std::shared_ptr<const StyleBox>> _styleboxes;
    Table<std::shared_ptr<const Texture>> _icons;
    std::shared_ptr<const Font> _default_font;
    int _default_font_size = 0;
};

}  // namespace engine
