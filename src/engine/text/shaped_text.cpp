/*
 * Turns a UTF-8 string into runs of positioned glyphs, with the data needed to break it into
 * lines. The constructor decodes to UTF-16, has ICU mark line breaks and grapheme starts, and
 * splits the text into paragraphs; `_shape_paragraph` then finds direction levels, picks a face
 * for each code point and lets HarfBuzz shape each run. Positions are UTF-16 indices into the
 * whole text, which `byte_offset` and `unit_of_byte` convert to and from bytes. Advances and
 * offsets are fractions of an em, so they do not depend on a font size.
 */
#include "engine/text/shaped_text.h"

#include <hb.h>
#include <unicode/brkiter.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>

#include <algorithm>

namespace engine {

namespace {

// Decodes UTF-8 leniently: a malformed sequence becomes U+FFFD, so text from outside never stops
// layout. Records the byte offset of every UTF-16 unit.
void decode(const std::string &text, std::u16string &out, std::vector<uint32_t> &bytes) {
    size_t i = 0;
    const auto *s = reinterpret_cast<const unsigned char *>(text.data());
    size_t n = text.size();
    while (i < n) {
        size_t start = i;
        char32_t cp = 0xFFFD;
        unsigned char c = s[i];
        // The lead byte's top bits give the number of continuation bytes: 110 means one, 1110 two,
        // 11110 three. A stray continuation byte or an impossible lead gives -1. For 0xE2, `c >>
        // 4` is 14, so two more bytes follow.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra == 0) {
            cp = c;
            i += 1;
        } else if (extra < 0 || i + size_t(extra) >= n) {
            i += 1;
        } else {
            // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
            // further bytes. E2 82 AC goes 0x2, 0x82, 0x20AC, the euro sign.
            char32_t v = c & (0x3F >> extra);
            bool ok = true;
            for (int k = 1; ok && k <= extra; ++k) {
                if ((s[i + k] & 0xC0) != 0x80)
                    ok = false;
                else
                    v = (v << 6) | (s[i + k] & 0x3F);
            }
            // Overlong forms, surrogates and values above 0x10FFFF are refused even when the bit
            // pattern fits; C0 80, for instance, would otherwise read as a zero character.
            if (ok &&
                !((extra == 1 && v < 0x80) || (extra == 2 && v < 0x800) ||
                  (extra == 3 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))) {
                cp = v;
                i += size_t(extra) + 1;
            } else {
                // Only the lead byte is skipped, so the bytes after it are read afresh: E2 41 42
                // gives U+FFFD, then "A" and "B".
                i += 1;
            }
        }
        // Above the 16-bit range a character becomes a surrogate pair, and both halves record the
        // same byte. U+1F600 leaves 0xF600 after the subtraction, which splits into D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
            bytes.push_back(uint32_t(start));
            bytes.push_back(uint32_t(start));
        } else {
            out.push_back(char16_t(cp));
            bytes.push_back(uint32_t(start));
        }
    }
    // One entry beyond the last unit, so the end of the text also maps to a byte offset.
    bytes.push_back(uint32_t(n));
}

// Joins a surrogate pair into one code point and sets `length` to the units it took, by which the
// caller must advance. An unpaired surrogate is returned as it is, with length 1.
char32_t code_point_at(const std::u16string &s, uint32_t i, uint32_t *length) {
    char16_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
        *length = 2;
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
    }
    *length = 1;
    return c;
}

bool is_paragraph_separator(char16_t c) {
    return c == u'\n' || c == 0x2028 || c == 0x2029;
}

// Code points that take their face from the text around them: marks, joiners, selectors and
// spaces would otherwise split a run and break shaping (an Arabic word losing its joins).
bool follows_neighbour(char32_t cp) {
    UScriptCode script = uscript_getScript(UChar32(cp), nullptr);
    return script == USCRIPT_INHERITED || script == USCRIPT_COMMON || cp == 0x200D || cp == 0x200C;
}

}  // namespace

ShapedText::ShapedText(const std::string &text, std::shared_ptr<const Font> font,
                       TextDirection direction, const std::string &language)
    : _text(text), _font(std::move(font)), _direction(direction), _language(language) {
    decode(_text, _u16, _byte_of_unit);
    const uint32_t n = uint32_t(_u16.size());
    _advances.assign(n, 0.0f);
    // One more entry than there are units, because ICU also reports the position after the last
    // unit as a boundary.
    _break_before.assign(n + 1, 0);
    _grapheme_start.assign(n + 1, 0);
    if (n > 0) {
        // This wraps the buffer of `_u16` without copying it (`false`: not zero-terminated), so
        // `_u16` must not change while the iterators below are in use.
        icu::UnicodeString ustr(false, reinterpret_cast<const UChar *>(_u16.data()), int32_t(n));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale(_language.empty() ? "en" : _language.c_str());
        std::unique_ptr<icu::BreakIterator> lines(
            icu::BreakIterator::createLineInstance(locale, status));
        if (U_SUCCESS(status) && lines) {
            lines->setText(ustr);
            for (int32_t p = lines->first(); p != icu::BreakIterator::DONE; p = lines->next())
                _break_before[uint32_t(p)] = 1;
        }
        status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> chars(
            icu::BreakIterator::createCharacterInstance(locale, status));
        if (U_SUCCESS(status) && chars) {
            chars->setText(ustr);
            for (int32_t p = chars->first(); p != icu::BreakIterator::DONE; p = chars->next())
                _grapheme_start[uint32_t(p)] = 1;
        }
    }
    // ICU reports position 0 as a boundary too; it is cleared because a break there would only
    // make an empty line. The end is marked as a grapheme boundary even for empty text or when no
    // iterator could be made.
    _break_before[0] = 0;
    _grapheme_start[n] = 1;

    uint32_t start = 0;
    for (uint32_t i = 0; i <= n; ++i) {
        // The end of the text closes a paragraph as well, so empty text has one empty paragraph
        // and "a\n" has two, the second empty. The separator belongs to neither side.
        if (i == n || is_paragraph_separator(_u16[i])) {
            uint32_t end = i;
            // For "\r\n" the carriage return is left out along with the newline.
            if (end > start && _u16[end - 1] == u'\r') --end;
            _paragraphs.push_back({start, end, false});
            start = i + 1;
        }
    }
    // Without a font the breaks and paragraphs are still there, but there are no runs and the
    // advances stay zero.
    if (!_font) return;
    std::vector<const FontFace *> chain = _font->chain();
    for (auto &paragraph : _paragraphs) _shape_paragraph(paragraph, chain);
}

void ShapedText::_shape_paragraph(const Paragraph &paragraph_in,
                                  const std::vector<const FontFace *> &chain) {
    auto &paragraph = const_cast<Paragraph &>(paragraph_in);
    const uint32_t length = paragraph.end - paragraph.start;
    // With neither direction asked for, ICU takes the paragraph's direction from its first
    // strongly directional character, and left to right when it has none.
    UBiDiLevel base = _direction == TextDirection::RightToLeft   ? 1
                      : _direction == TextDirection::LeftToRight ? 0
                                                                 : UBIDI_DEFAULT_LTR;
    // Filled with the base level first, so each unit has a usable level if ICU fails.
    // `UBIDI_DEFAULT_LTR` is even, so the automatic case starts at 0.
    std::vector<UBiDiLevel> levels(length, base & 1);
    if (length > 0) {
        UErrorCode status = U_ZERO_ERROR;
        UBiDi *bidi = ubidi_openSized(int32_t(length), 0, &status);
        if (U_SUCCESS(status)) {
            ubidi_setPara(bidi, reinterpret_cast<const UChar *>(_u16.data() + paragraph.start),
                          int32_t(length), base, nullptr, &status);
            if (U_SUCCESS(status)) {
                paragraph.rtl = (ubidi_getParaLevel(bidi) & 1) != 0;
                const UBiDiLevel *got = ubidi_getLevels(bidi, &status);
                if (U_SUCCESS(status) && got) levels.assign(got, got + length);
            }
            ubidi_close(bidi);
        }
    } else {
        // An empty paragraph has no character to decide its direction, so it is right to left only
        // when that was asked for.
        paragraph.rtl = (base & 1) && base != UBIDI_DEFAULT_LTR;
    }

    // Per code point: script and face, resolved against neighbours for common characters.
    struct Item {
        uint32_t start, length;
        UScriptCode script;
        const FontFace *face;
        uint8_t level;
    };
    std::vector<Item> items;
    const FontFace *primary = chain.empty() ? nullptr : chain.front();
    for (uint32_t i = paragraph.start; i < paragraph.end;) {
        uint32_t len = 1;
        char32_t cp = code_point_at(_u16, i, &len);
        UErrorCode status = U_ZERO_ERROR;
        UScriptCode script = uscript_getScript(UChar32(cp), &status);
        // The levels count from the start of the paragraph, while `i` counts from the start of the
        // text.
        uint8_t level = levels[i - paragraph.start];
        const FontFace *face = nullptr;
        bool neighbour = follows_neighbour(cp);
        if (neighbour && !items.empty() && items.back().face && items.back().face->has_glyph(cp))
            face = items.back().face;
        if (!face)
            for (const FontFace *candidate : chain)
                if (candidate->has_glyph(cp)) {
                    face = candidate;
                    break;
                }
        if (!face) {
            // Controls and separators draw nothing; anything else shows the missing-glyph box.
            if (!u_iscntrl(UChar32(cp)) && cp != 0xFEFF) _missing = true;
            // Staying with the previous face avoids splitting the run for a character that no face
            // has. The face is null only when the chain is empty.
            face = !items.empty() ? items.back().face : primary;
        }
        // Shared characters such as digits and punctuation take the script before them, so they do
        // not end a run.
        if (script == USCRIPT_COMMON || script == USCRIPT_INHERITED)
            script = items.empty() ? USCRIPT_COMMON : items.back().script;
        // HarfBuzz shapes one face, direction and script at a time, so a change in any of them
        // starts a new item. An item that has only shared characters so far adopts the first real
        // script: in "(abc" the bracket's item turns Latin at "a".
        if (!items.empty() && items.back().face == face && items.back().level == level &&
            (items.back().script == script || items.back().script == USCRIPT_COMMON)) {
            items.back().length += len;
            items.back().script = script;
        } else {
            items.push_back({i, len, script, face, level});
        }
        i += len;
    }

    std::string hb_lang = _language;
    // HarfBuzz expects language tags with hyphens: "pt_BR" becomes "pt-BR".
    std::replace(hb_lang.begin(), hb_lang.end(), '_', '-');
    hb_buffer_t *buffer = hb_buffer_create();
    for (const Item &item : items) {
        Run run;
        run.start = item.start;
        run.end = item.start + item.length;
        run.level = item.level;
        run.face = item.face;
        if (item.face) {
            hb_buffer_clear_contents(buffer);
            // The whole text is passed with the item's range, not just the item's own units.
            // HarfBuzz then sees the characters around it as context, which Arabic joining depends
            // on, and reports clusters as indices into the whole text.
            hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t *>(_u16.data()),
                                int(_u16.size()), item.start, int(item.length));
            hb_buffer_set_direction(buffer, (item.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            if (item.script != USCRIPT_COMMON && item.script != USCRIPT_INVALID_CODE)
                hb_buffer_set_script(buffer,
                                     hb_script_from_string(uscript_getShortName(item.script), -1));
            if (!hb_lang.empty())
                hb_buffer_set_language(buffer, hb_language_from_string(hb_lang.c_str(), -1));
            // Fills in only what is still unset, such as the script of an item made up of shared
            // characters alone.
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(item.face->hb_font(), buffer, nullptr, 0);
            unsigned count = 0;
            hb_glyph_info_t *infos = hb_buffer_get_glyph_infos(buffer, &count);
            hb_glyph_position_t *positions = hb_buffer_get_glyph_positions(buffer, &count);
            // The HarfBuzz font is scaled to one unit per font unit, so dividing by this gives
            // fractions of an em: 600 of 1000 is 0.6, or 12 pixels at size 20.
            const float em = float(item.face->units_per_em());
            run.glyphs.reserve(count);
            for (unsigned g = 0; g < count; ++g) {
                Glyph glyph;
                glyph.face = item.face;
                glyph.glyph = infos[g].codepoint;
                glyph.advance = float(positions[g].x_advance) / em;
                glyph.x_offset = float(positions[g].x_offset) / em;
                glyph.y_offset = float(positions[g].y_offset) / em;
                glyph.cluster = infos[g].cluster;
                uint32_t cl = glyph.cluster;
                char16_t c = cl < _u16.size() ? _u16[cl] : 0;
                // Tabs and control characters have no width of their own.
                if (c == u'\t' || c == u'\r' || (c < 0x20 && c != 0)) glyph.advance = 0;
                // Glyphs of the same cluster add up on its first unit. When "f" and "i" at units 5
                // and 6 form one ligature, unit 5 holds the full width and unit 6 stays 0. Zeroing
                // must come before this, or the sum would differ from the glyph's own advance.
                if (cl < _advances.size()) _advances[cl] += glyph.advance;
                run.glyphs.push_back(glyph);
            }
        }
        // Runs are kept in text order, each with its level, so putting them in visual order is
        // left to the user of the runs. Inside a right-to-left run the glyphs already go from left
        // to right. An item without a face still adds a run, with no glyphs, so its range stays
        // covered.
        _runs.push_back(std::move(run));
    }
    hb_buffer_destroy(buffer);
}

bool ShapedText::is_space(uint32_t unit) const {
    // The position after the last unit is a valid question and counts as no space.
    if (unit >= _u16.size()) return false;
    char16_t c = _u16[unit];
    // A no-break space holds words together, so it never counts as a breakable blank.
    return c == u' ' || c == u'\t' || c == 0x3000 || (c != 0x00A0 && u_isspace(c));
}

uint32_t ShapedText::byte_offset(uint32_t unit) const {
    return unit < _byte_of_unit.size() ? _byte_of_unit[unit] : uint32_t(_text.size());
}

uint32_t ShapedText::unit_of_byte(uint32_t byte) const {
    // Relies on the offsets never decreasing. A byte inside a character gives the unit after that
    // character: "éa" has offsets 0, 2, 3, so byte 1 gives unit 1. The first byte of a surrogate
    // pair's character gives the first half.
    auto it = std::lower_bound(_byte_of_unit.begin(), _byte_of_unit.end(), byte);
    return uint32_t(it - _byte_of_unit.begin());
}

}  // namespace engine
