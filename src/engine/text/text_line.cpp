/*
 * Keeps a text's shaping and its layout as two caches built on demand, the layout made from the
 * shaped text. The setters for text, font, direction and language clear both, while the options
 * setter clears only the layout, since shaping takes none of the options. The getters rebuild what
 * is missing, so several setters in a row cost one rebuild.
 */
#include "engine/text/text_line.h"

#include <algorithm>

namespace engine {

void TextLine::set_text(const std::string &text) {
    if (text == _text) return;
    _text = text;
    _shaped.reset();
    _layout.reset();
}

void TextLine::set_font(std::shared_ptr<const Font> font) {
    // The version catches a fallback chain edited after shaping.
    const uint64_t version = font ? font->version() : 0;
    if (font == _font && version == _font_version) return;
    _font = std::move(font);
    _font_version = version;
    _shaped.reset();
    _layout.reset();
}

void TextLine::set_direction(TextDirection direction) {
    if (direction == _direction) return;
    _direction = direction;
    _shaped.reset();
    _layout.reset();
}

void TextLine::set_language(const std::string &language) {
    if (language == _language) return;
    _language = language;
    _shaped.reset();
    _layout.reset();
}

void TextLine::set_options(const TextLayoutOptions &o) {
    const TextLayoutOptions &p = _options;
    if (o.size == p.size && o.width == p.width && o.break_mode == p.break_mode &&
        o.overrun == p.overrun && o.max_lines == p.max_lines && o.alignment == p.alignment &&
        o.line_spacing == p.line_spacing)
        return;
    _options = o;
    _layout.reset();
}

std::shared_ptr<const ShapedText> TextLine::shaped() const {
    if (!_font) return nullptr;
    if (!_shaped) _shaped = std::make_shared<ShapedText>(_text, _font, _direction, _language);
    return _shaped;
}

std::shared_ptr<const TextLayout> TextLine::layout() const {
    if (!_font) return nullptr;
    if (!_layout) _layout = std::make_shared<TextLayout>(shaped(), _options);
    return _layout;
}

Vector2 TextLine::size() const {
    auto l = layout();
    if (!l) return {};
    // The font height is a floor: a layout 0 high with a font 20 high gives 20, so an empty text
    // still takes up a line. `_font` can't be null here, as layout() returns null without one.
    return {l->width(), std::max(l->height(), _font->height(_options.size))};
}

}  // namespace engine
