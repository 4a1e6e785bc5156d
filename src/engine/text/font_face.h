// One font file opened for shaping (HarfBuzz) and rasterising (FreeType). Faces are shared by
// every Font that names the same file, so a 20 MB CJK collection is read once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct hb_font_t;
struct FT_FaceRec_;

namespace engine {

class FontFace {
public:
    // Opens face `index` of the file (collections such as .ttc hold several). Null when the file
    // cannot be read or is not a font; the reason goes to `error` when given.
    static std::shared_ptr<FontFace> load(const std::string &path, int index = 0,
                                          std::string *error = nullptr);
    static std::shared_ptr<FontFace> load_bytes(std::vector<uint8_t> bytes, int index = 0,
                                                std::string *error = nullptr,
                                                const std::string &name = "");
    ~FontFace();
    FontFace(const FontFace &) = delete;
    FontFace &operator=(const FontFace &) = delete;

    // Ids are unique in the process and never reused, so caches keyed by them stay correct.
    uint64_t id() const { return _id; }
    const std::string &path() const { return _path; }
    const std::string &family() const { return _family; }
    int units_per_em() const { return _upem; }

    // Glyph of a code point in this face, 0 when the face lacks it.
    uint32_t glyph_index(char32_t code_point) const;
    bool has_glyph(char32_t code_point) const { return glyph_index(code_point) != 0; }

    // Metrics in pixels at a font size (pixels per em); ascent up and descent down are positive.
    float ascent(float size) const { return _ascent * size / _upem; }
    float descent(float size) const { return _descent * size / _upem; }
    float height(float size) const { return ascent(size) + descent(size); }
    float underline_position(float size) const { return _underline * size / _upem; }

    // The shaping font, scaled in font units (one unit per em unit).
    hb_font_t *hb_font() const { return _hb_font; }
    // The rasterising face; its pixel size is set by whoever draws with it (main thread only).
    FT_FaceRec_ *ft_face() const { return _ft_face; }

private:
    FontFace() = default;
    uint64_t _id = 0;
    std::string _path;
    std::string _family;
    int _upem = 1000;
    float _ascent = 0, _descent = 0, _underline = 0;
    std::vector<uint8_t> _bytes;
    hb_font_t *_hb_font = nullptr;
    FT_FaceRec_ *_ft_face = nullptr;
};

}  // namespace engine
