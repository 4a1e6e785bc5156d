// One shown text of a widget (a caption, an item, a placeholder): shaped once for its font,
// direction and language, laid out again only when the size, width or cut changes. Widgets
// keep one per text so drawing a frame reshapes nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/math/vector2.h"
#include "engine/text/text_layout.h"

namespace engine {

class TextLine {
public:
    // Each setter drops what depends on it; all of them are cheap when nothing changed.
    void set_text(const std::string &text);
    const std::string &text() const { return _text; }
    void set_font(std::shared_ptr<const Font> font);
    void set_direction(TextDirection direction);
    void set_language(const std::string &language);
    void set_options(const TextLayoutOptions &options);
    const TextLayoutOptions &options() const { return _options; }

    // Null while there is no font; an empty text gives a layout with no lines.
    std::shared_ptr<const TextLayout> layout() const;
    std::shared_ptr<const ShapedText> shaped() const;
    // Size of the laid-out text; the height is at least one line of the font.
    Vector2 size() const;

private:
    std::string _text;
    std::shared_ptr<const Font> _font;
    uint64_t _font_version = 0;
    TextDirection _direction = TextDirection::Auto;
    std::string _language;
    TextLayoutOptions _options;
    mutable std::shared_ptr<const ShapedText> _shaped;
    mutable std::shared_ptr<const TextLayout> _layout;
};

}  // namespace engine
