// Finds installed font files through fontconfig and builds the interface's default font: the
// Noto base face with one fallback per writing system, so every language of the game draws.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/font.h"

namespace engine {

class SystemFonts {
public:
    struct FontFile {
        std::string path;
        int index = 0;
    };

    // The script faces searched after the base face, in order. Devanagari is first because the
    // system base face lacks it; CJK last because its Latin glyphs must not win over the base.
    static const std::vector<std::string> &fallback_families();

    // The file of an installed family (exact family name, regular style); empty when absent.
    static std::optional<FontFile> find_family(const std::string &family);
    // An installed file with a glyph for the code point, preferring the family's style.
    static std::optional<FontFile> find_for_code_point(char32_t code_point);

    // One parsed face per file, kept for the process: fonts are immutable and large.
    static std::shared_ptr<FontFace> face(const FontFile &file);
    // A family as a font without fallbacks; null when not installed.
    static std::shared_ptr<Font> family_font(const std::string &family);

    // The shared default: "Noto Sans" with every fallback family attached. Built once.
    static std::shared_ptr<const Font> default_font();
    // The fallback chain alone, to attach to other base faces (serif, mono, display).
    static std::vector<std::shared_ptr<const Font>> fallback_chain();
};

}  // namespace engine
