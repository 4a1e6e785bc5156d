// Lines of shaped text at one size and width: breaking by the text's own line rules, ellipsis,
// line limits, alignment and bidi reordering of each line. Cheap to redo for another size, so
// labels can measure a text at several sizes to find the largest that fits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/shaped_text.h"

namespace engine {

// None: lines end only at hard breaks. Word: also at word bounds (a word wider than the line
// overflows). WordSmart: at word bounds, and inside a word only when it alone is too wide.
enum class TextBreakMode { None, Word, WordSmart };
// What a line that does not fit, or the last line kept under a line limit, shows at its end.
enum class TextOverrun { None, Ellipsis, WordEllipsis };
enum class HorizontalAlignment { Left, Center, Right, Fill };

struct TextLayoutOptions {
    float size = 16.0f;
    float width = -1.0f;  // the line width; zero or less means unlimited
    TextBreakMode break_mode = TextBreakMode::None;
    TextOverrun overrun = TextOverrun::None;
    int max_lines = -1;  // -1: every line
    HorizontalAlignment alignment = HorizontalAlignment::Left;
    float line_spacing = 0.0f;  // extra pixels between lines
};

class TextLayout {
public:
    struct Glyph {
        const FontFace *face = nullptr;
        uint32_t glyph = 0;
        float x = 0;  // pen position from the line's left edge, offsets applied, in pixels
        float y = 0;  // from the baseline, down positive
        float advance = 0;
        uint32_t cluster = 0;  // byte offset in the text; the ellipsis has the line's end
    };
    struct Line {
        uint32_t start = 0, end = 0;  // byte range of the text shown on the line
        float x = 0;                  // left edge after alignment
        float top = 0;                // from the layout's top
        float baseline = 0;           // from the layout's top
        float width = 0, ascent = 0, descent = 0;
        bool rtl = false;
        bool ellipsis = false;
        std::vector<Glyph> glyphs;  // visual order, left to right
        float height() const { return ascent + descent; }
    };

    TextLayout(std::shared_ptr<const ShapedText> text, const TextLayoutOptions &options);
    // Shapes and lays out in one call.
    TextLayout(const std::string &text, std::shared_ptr<const Font> font,
               const TextLayoutOptions &options, TextDirection direction = TextDirection::Auto,
               const std::string &language = "");

    const std::vector<Line> &lines() const { return _lines; }
    int line_count() const { return int(_lines.size()); }
    // The widest line and the stacked height of all lines with their spacing.
    float width() const { return _width; }
    float height() const { return _height; }
    // True when lines were dropped by the limit or a line was cut with an ellipsis.
    bool truncated() const { return _truncated; }
    const std::shared_ptr<const ShapedText> &shaped() const { return _text; }
    const TextLayoutOptions &options() const { return _options; }

    // Width in pixels of the text between two UTF-16 units, trailing blanks included.
    float range_width(uint32_t start, uint32_t end) const;

private:
    struct Piece {
        uint8_t level;
        std::vector<Glyph> glyphs;
    };
    void _layout();
    void _emit_line(uint32_t start, uint32_t end, bool rtl, bool ellipsis);
    uint32_t _trim_blanks(uint32_t start, uint32_t end) const;
    std::shared_ptr<const ShapedText> _text;
    TextLayoutOptions _options;
    std::vector<float> _prefix;  // prefix sums of advances, in pixels
    std::vector<Line> _lines;
    float _width = 0, _height = 0;
    bool _truncated = false;
    std::shared_ptr<const ShapedText> _ellipsis;
};

}  // namespace engine
