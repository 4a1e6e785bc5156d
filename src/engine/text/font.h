// A font as screens use it: one face plus an ordered chain of fallback fonts. Text is drawn glyph
// by glyph with the first face of the chain (depth first) that has the character, so one label can
// mix Latin, Arabic and CJK. Sizes are not part of the font: every call takes one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/font_face.h"

namespace engine {

class Font {
public:
    explicit Font(std::shared_ptr<FontFace> face);
    // Loads a font file; null when it cannot be read (the reason in `error` when given).
    static std::shared_ptr<Font> load(const std::string &path, int index = 0,
                                      std::string *error = nullptr);

    const std::shared_ptr<FontFace> &face() const { return _face; }
    const std::vector<std::shared_ptr<const Font>> &fallbacks() const { return _fallbacks; }
    // Replaces the fallback chain; shown controls are re-measured and redrawn on their next frame.
    void set_fallbacks(std::vector<std::shared_ptr<const Font>> fallbacks);
    void add_fallback(std::shared_ptr<const Font> fallback);

    // The first face of the chain that has the code point; null when none does.
    const FontFace *face_for(char32_t code_point) const;
    // Every face of the chain in search order, each once.
    std::vector<const FontFace *> chain() const;

    float ascent(float size) const { return _face->ascent(size); }
    float descent(float size) const { return _face->descent(size); }
    float height(float size) const { return _face->height(size); }

    // Unique per font; `version` grows with every chain change so shaping caches can tell.
    uint64_t id() const { return _id; }
    uint64_t version() const { return _version; }

    // Grows whenever a chain that text may already be measured with changes: any font's
    // fallbacks, or the process-wide fallback font. Interfaces compare it each frame and
    // re-measure their controls when it moved. Safe from any thread.
    static uint64_t chain_generation();
    static void note_chain_changed();

    // The font of any text that names none itself (interface controls without a themed font, 3D
    // labels): the game installs its chain for all 60 languages here. Null leaves each user to
    // its own default. Process-wide like the system fonts; safe from any thread.
    static void set_fallback(std::shared_ptr<const Font> font);
    static std::shared_ptr<const Font> fallback();

private:
    void _collect(std::vector<const FontFace *> &out, std::vector<const Font *> &seen) const;
    std::shared_ptr<FontFace> _face;
    std::vector<std::shared_ptr<const Font>> _fallbacks;
    uint64_t _id = 0;
    uint64_t _version = 1;
};

}  // namespace engine
