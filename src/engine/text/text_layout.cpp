/*
 * Turns shaped text into positioned lines, with all the work done during construction. _layout()
 * sums the advances, splits paragraphs into ranges, applies the line limit and shortens ranges
 * that need an ellipsis. It hands each range to _emit_line(), which collects the glyphs, puts them
 * in visual order and measures the line. Only then are lines stacked and aligned, as that needs
 * their final sizes. Ranges are in UTF-16 units, while finished lines and glyphs carry byte
 * offsets.
 */
#include "engine/text/text_layout.h"

#include <algorithm>

namespace engine {

namespace {
constexpr const char *ELLIPSIS = "\u2026";
}

TextLayout::TextLayout(std::shared_ptr<const ShapedText> text, const TextLayoutOptions &options)
    : _text(std::move(text)), _options(options) {
    _layout();
}

TextLayout::TextLayout(const std::string &text, std::shared_ptr<const Font> font,
                       const TextLayoutOptions &options, TextDirection direction,
                       const std::string &language)
    : TextLayout(std::make_shared<ShapedText>(text, std::move(font), direction, language),
                 options) {}

float TextLayout::range_width(uint32_t start, uint32_t end) const {
    if (end <= start || end >= _prefix.size()) {
        if (end <= start) return 0.0f;
        end = uint32_t(_prefix.size() - 1);
    }
    return _prefix[end] - _prefix[start];
}

// A range of blanks only shrinks to `start`, which makes its width zero.
uint32_t TextLayout::_trim_blanks(uint32_t start, uint32_t end) const {
    while (end > start && _text->is_space(end - 1)) --end;
    return end;
}

void TextLayout::_layout() {
    const auto &advances = _text->advances();
    const float size = _options.size;
    _prefix.assign(advances.size() + 1, 0.0f);
    for (size_t i = 0; i < advances.size(); ++i) _prefix[i + 1] = _prefix[i] + advances[i] * size;

    struct Range {
        uint32_t start, end;
        bool rtl, ellipsis;
    };
    std::vector<Range> ranges;
    const float width = _options.width;
    const bool wrap = _options.break_mode != TextBreakMode::None && width > 0;
    const auto &breaks = _text->break_before();
    const auto &graphemes = _text->grapheme_start();
    for (const auto &paragraph : _text->paragraphs()) {
        uint32_t s = paragraph.start;
        // An empty paragraph still yields a range, so a blank line takes up height.
        if (!wrap || paragraph.end == paragraph.start) {
            ranges.push_back({s, paragraph.end, paragraph.rtl, false});
            continue;
        }
        while (s < paragraph.end) {
            // Zero can stand for "nothing fits" because `q` starts at s + 1 and is never zero.
            uint32_t last_ok = 0, overflow = paragraph.end;
            for (uint32_t q = s + 1; q <= paragraph.end; ++q) {
                if (q != paragraph.end && !breaks[q]) continue;
                // Blanks before the break do not count. With 8 px letters, a 4 px blank and a
                // width of 30, "aaa bbb" fits up to unit 4 (24 px trimmed) but not up to 7 (52
                // px), so the next line starts at 4. The small tolerance keeps rounding from
                // wrapping text laid out at its own measured width.
                if (range_width(s, _trim_blanks(s, q)) <= width + 0.001f) {
                    last_ok = q;
                    continue;
                }
                overflow = q;
                break;
            }
            uint32_t e;
            if (last_ok) {
                e = last_ok;
            } else if (_options.break_mode == TextBreakMode::WordSmart) {
                // The word alone is wider than the line: cut it at the last grapheme that fits,
                // keeping at least one so the loop always advances.
                uint32_t g = s + 1;
                while (g < overflow && !graphemes[g]) ++g;
                e = g;
                for (uint32_t c = g + 1; c <= overflow; ++c) {
                    if (!graphemes[c]) continue;
                    if (range_width(s, c) > width + 0.001f) break;
                    e = c;
                }
            } else {
                // In Word mode the line runs past the width to the first allowed break.
                e = overflow;
            }
            ranges.push_back({s, e, paragraph.rtl, false});
            s = e;
        }
    }
    // A limit of zero or less keeps every line. Dropping lines marks the layout truncated even
    // without an overrun mode, and with one the last kept line gets an ellipsis even if it fits by
    // itself.
    if (_options.max_lines > 0 && int(ranges.size()) > _options.max_lines) {
        ranges.resize(size_t(_options.max_lines));
        _truncated = true;
        if (_options.overrun != TextOverrun::None) ranges.back().ellipsis = true;
    }
    if (_options.overrun != TextOverrun::None && width > 0)
        for (auto &range : ranges)
            if (range_width(range.start, _trim_blanks(range.start, range.end)) > width + 0.001f)
                range.ellipsis = true;

    for (const auto &range : ranges) {
        uint32_t end = range.end;
        if (range.ellipsis) {
            _truncated = true;
            // Shaped on first need and reused for the later lines.
            if (!_ellipsis)
                _ellipsis = std::make_shared<ShapedText>(
                    ELLIPSIS, _text->font(),
                    range.rtl ? TextDirection::RightToLeft : TextDirection::LeftToRight,
                    _text->language());
            float ellipsis_width = 0;
            for (float a : _ellipsis->advances()) ellipsis_width += a * size;
            // With unlimited width nothing is cut and the ellipsis follows the whole line.
            if (width > 0) {
                // Negative when the ellipsis is wider than the line; no cut fits then, and the
                // ellipsis stands alone.
                const float room = width - ellipsis_width;
                uint32_t cut = range.start;
                bool words = _options.overrun == TextOverrun::WordEllipsis;
                // Scans back from the end, so the first fit is the longest. WordEllipsis tries
                // break positions first and falls back to graphemes if no word fits. With the 8 px
                // letters and 4 px blank above and a room of 40, "aaa bbb" becomes "aaa…" by words
                // and "aaa b…" by graphemes.
                for (int pass = 0; pass < 2 && cut == range.start; ++pass) {
                    for (uint32_t g = range.end; g > range.start; --g) {
                        bool bound = (words && pass == 0) ? (breaks[g] || g == range.end)
                                                          : bool(graphemes[g]);
                        if (!bound) continue;
                        uint32_t trimmed = _trim_blanks(range.start, g);
                        if (range_width(range.start, trimmed) <= room + 0.001f) {
                            cut = trimmed;
                            break;
                        }
                    }
                    if (!words) break;
                }
                end = cut;
            }
        }
        _emit_line(range.start, end, range.rtl, range.ellipsis);
    }

    float y = 0;
    for (auto &line : _lines) {
        _width = std::max(_width, line.width);
        line.top = y;
        line.baseline = y + line.ascent;
        y += line.height() + _options.line_spacing;
    }
    // Spacing was added after every line, so the last one is taken off: two 20 px lines with
    // spacing 4 reach 48 and give 44.
    _height = _lines.empty() ? 0.0f : y - _options.line_spacing;
    // Without a line width, lines align within the widest one, which is why this waits for the
    // loop above.
    const float box = width > 0 ? width : _width;
    for (auto &line : _lines) {
        switch (_options.alignment) {
            case HorizontalAlignment::Center:
                line.x = (box - line.width) * 0.5f;
                break;
            case HorizontalAlignment::Right:
                line.x = box - line.width;
                break;
            default:
                line.x = 0;
                break;
        }
    }
}

void TextLayout::_emit_line(uint32_t start, uint32_t end, bool rtl, bool ellipsis) {
    const float size = _options.size;
    Line line;
    line.rtl = rtl;
    line.ellipsis = ellipsis;
    // The byte range uses the untrimmed `end`, so blanks hidden at a wrap still belong to this
    // line.
    line.start = _text->byte_offset(start);
    line.end = _text->byte_offset(end);
    // Blanks at a wrap stay in the text but not on the line; the paragraph's own end keeps them
    // so a single-line editor can place its caret after typed spaces.
    bool paragraph_end = false;
    for (const auto &paragraph : _text->paragraphs())
        if (paragraph.end == end) paragraph_end = true;
    const bool wrap = _options.break_mode != TextBreakMode::None && _options.width > 0;
    const uint32_t shown_end =
        (paragraph_end && !ellipsis && !wrap) ? end : _trim_blanks(start, end);

    std::vector<Piece> pieces;
    std::vector<const FontFace *> faces;
    auto note_face = [&](const FontFace *face) {
        if (face && std::find(faces.begin(), faces.end(), face) == faces.end())
            faces.push_back(face);
    };
    for (const auto &run : _text->runs()) {
        if (run.end <= start || run.start >= shown_end) continue;
        Piece piece{run.level, {}};
        for (const auto &g : run.glyphs) {
            // A run may span several lines; each line takes only the glyphs whose cluster starts
            // inside it.
            if (g.cluster < start || g.cluster >= shown_end) continue;
            // The font's y offsets point up and the layout's point down, hence the sign change.
            piece.glyphs.push_back({g.face, g.glyph, g.x_offset * size, -g.y_offset * size,
                                    g.advance * size, _text->byte_offset(g.cluster)});
            note_face(g.face);
        }
        if (!piece.glyphs.empty()) pieces.push_back(std::move(piece));
    }
    if (ellipsis && _ellipsis) {
        // Appended last in logical order at the paragraph's base level, so the reordering below
        // moves it to the left end of a right-to-left line.
        Piece piece{uint8_t(rtl ? 1 : 0), {}};
        for (const auto &run : _ellipsis->runs())
            for (const auto &g : run.glyphs) {
                piece.glyphs.push_back({g.face, g.glyph, g.x_offset * size, -g.y_offset * size,
                                        g.advance * size, line.end});
                note_face(g.face);
            }
        pieces.push_back(std::move(piece));
    }
    // Reorder runs for display: reverse every sequence at or above each odd level, highest first.
    uint8_t highest = 0, lowest_odd = 255;
    for (const auto &piece : pieces) {
        highest = std::max(highest, piece.level);
        if (piece.level & 1) lowest_odd = std::min(lowest_odd, piece.level);
    }
    // Levels 0 1 2 1 for pieces A B C D first reverse C alone, then B C D, giving A D C B. Glyphs
    // inside a piece are already in visual order. Without an odd level `lowest_odd` stays 255 and
    // nothing moves.
    for (int level = highest; level >= int(lowest_odd) && level > 0; --level) {
        for (size_t i = 0; i < pieces.size();) {
            if (pieces[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < pieces.size() && pieces[j].level >= level) ++j;
            std::reverse(pieces.begin() + long(i), pieces.begin() + long(j));
            i = j;
        }
    }
    float pen = 0;
    for (auto &piece : pieces)
        for (auto &g : piece.glyphs) {
            // `x` already holds the glyph's offset; only the advance moves the pen.
            g.x += pen;
            pen += g.advance;
            line.glyphs.push_back(g);
        }
    line.width = pen;
    const auto &font = _text->font();
    // The base face always counts towards the height, so a line without glyphs is not flat.
    if (font && font->face()) note_face(font->face().get());
    for (const FontFace *face : faces) {
        line.ascent = std::max(line.ascent, face->ascent(size));
        line.descent = std::max(line.descent, face->descent(size));
    }
    _lines.push_back(std::move(line));
}

}  // namespace engine
