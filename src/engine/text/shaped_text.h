// A paragraph of text shaped once, independent of size: bidi levels from ICU, script runs, the
// face of each run picked glyph by glyph from the font chain, and HarfBuzz glyphs in em units.
// Line breaking and ellipsis (TextLayout) then work at any size and width without reshaping,
// which is what shrink-to-fit loops over font sizes need.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/font.h"

namespace engine {

enum class TextDirection { Auto, LeftToRight, RightToLeft };

class ShapedText {
public:
    struct Glyph {
        const FontFace *face = nullptr;
        uint32_t glyph = 0;    // 0 is the face's missing-glyph box
        float advance = 0;     // in ems: multiply by the font size for pixels
        float x_offset = 0;    // in ems
        float y_offset = 0;    // in ems, up positive (as the font defines it)
        uint32_t cluster = 0;  // UTF-16 index of the first unit of the glyph's cluster
    };
    struct Run {
        uint32_t start = 0, end = 0;  // UTF-16 range of the run
        uint8_t level = 0;            // bidi embedding level; odd is right to left
        const FontFace *face = nullptr;
        std::vector<Glyph> glyphs;  // in visual order inside the run
    };

    // Shapes `text` (UTF-8). Hard line breaks (\n, \r\n, U+2028, U+2029) split paragraphs, which
    // share the base direction. `language` is a locale code ("ar", "th", "pt_BR") used for
    // shaping and line-break rules.
    ShapedText(const std::string &text, std::shared_ptr<const Font> font,
               TextDirection direction = TextDirection::Auto, const std::string &language = "");

    const std::string &text() const { return _text; }
    const std::shared_ptr<const Font> &font() const { return _font; }
    const std::u16string &utf16() const { return _u16; }
    // Paragraph ranges in UTF-16 units, separators excluded.
    struct Paragraph {
        uint32_t start = 0, end = 0;
        bool rtl = false;
    };
    const std::vector<Paragraph> &paragraphs() const { return _paragraphs; }
    const std::vector<Run> &runs() const { return _runs; }  // logical order, all paragraphs
    // Advance in ems of every UTF-16 unit (its cluster's whole advance sits on the first unit).
    const std::vector<float> &advances() const { return _advances; }
    // Units where a line may break before (ICU line rules for the language).
    const std::vector<uint8_t> &break_before() const { return _break_before; }
    // Units that start a grapheme cluster (the places a word may be cut).
    const std::vector<uint8_t> &grapheme_start() const { return _grapheme_start; }
    bool is_space(uint32_t unit) const;
    // Byte offset in the UTF-8 text of a UTF-16 index (the text's size for the end).
    uint32_t byte_offset(uint32_t unit) const;
    uint32_t unit_of_byte(uint32_t byte) const;
    // True when any glyph had to use the missing-glyph box.
    bool has_missing_glyphs() const { return _missing; }
    bool is_rtl() const { return !_paragraphs.empty() && _paragraphs.front().rtl; }
    const std::string &language() const { return _language; }
    TextDirection direction() const { return _direction; }

private:
    void _shape_paragraph(const Paragraph &paragraph, const std::vector<const FontFace *> &chain);
    std::string _text;
    std::shared_ptr<const Font> _font;
    TextDirection _direction;
    std::string _language;
    std::u16string _u16;
    std::vector<uint32_t> _byte_of_unit;
    std::vector<Paragraph> _paragraphs;
    std::vector<Run> _runs;
    std::vector<float> _advances;
    std::vector<uint8_t> _break_before;
    std::vector<uint8_t> _grapheme_start;
    bool _missing = false;
};

}  // namespace engine
