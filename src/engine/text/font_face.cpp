/*
 * Opens one font's bytes with two libraries, FreeType for rasterising and HarfBuzz for shaping,
 * both reading a single buffer that the face owns. `load` reads the file and hands over to
 * `load_bytes`, which answers null with a reason when FreeType refuses the data or the font has no
 * outlines. Metrics are stored in font units and scaled to a size only when asked for.
 */
#include "engine/text/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ot.h>
#include <hb.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>

namespace engine {

namespace {

// FreeType needs one library handle; opening and closing faces on it must be serialised. It is
// process-wide because faces outlive any single owner and are shared across fonts.
std::mutex &ft_mutex() {
    static std::mutex mutex;
    return mutex;
}

FT_Library ft_library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        FT_Init_FreeType(&lib);
        return lib;
    }();
    return library;
}

std::atomic<uint64_t> next_face_id{1};

}  // namespace

std::shared_ptr<FontFace> FontFace::load(const std::string &path, int index, std::string *error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open font file: " + path;
        return nullptr;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    return load_bytes(std::move(bytes), index, error, path);
}

std::shared_ptr<FontFace> FontFace::load_bytes(std::vector<uint8_t> bytes, int index,
                                               std::string *error, const std::string &name) {
    // The constructor is private, so `make_shared` cannot reach it. On an early return below, the
    // destructor frees whatever has been opened by then.
    std::shared_ptr<FontFace> face(new FontFace());
    // The bytes must be in the face before either library is given them: neither copies, so this
    // buffer has to stay in place, unchanged, until the destructor has closed both handles.
    face->_bytes = std::move(bytes);
    face->_path = name;
    {
        std::lock_guard lock(ft_mutex());
        FT_Face ft = nullptr;
        if (!ft_library() || FT_New_Memory_Face(ft_library(), face->_bytes.data(),
                                                FT_Long(face->_bytes.size()), index, &ft) != 0) {
            if (error) *error = "not a readable font: " + name;
            return nullptr;
        }
        face->_ft_face = ft;
    }
    FT_Face ft = face->_ft_face;
    if (!FT_IS_SCALABLE(ft)) {
        if (error) *error = "font has no outlines: " + name;
        return nullptr;
    }
    face->_family = ft->family_name ? ft->family_name : "";
    // The metrics divide by this value, so it must not be zero.
    face->_upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;

    hb_blob_t *blob =
        hb_blob_create(reinterpret_cast<const char *>(face->_bytes.data()),
                       unsigned(face->_bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t *hb_face = hb_face_create(blob, unsigned(index));
    // The HarfBuzz face holds its own reference to the blob, and the font one to the face, so the
    // local references are dropped at once.
    hb_blob_destroy(blob);
    face->_hb_font = hb_font_create(hb_face);
    hb_face_destroy(hb_face);
    hb_ot_font_set_funcs(face->_hb_font);
    hb_font_set_scale(face->_hb_font, face->_upem, face->_upem);

    hb_font_extents_t extents{};
    if (hb_font_get_h_extents(face->_hb_font, &extents) && extents.ascender > 0) {
        face->_ascent = float(extents.ascender);
        // HarfBuzz counts the descender as negative below the baseline, so the sign is turned.
        // With 1000 units per em, an ascender of 800 and a descender of -200 give 16 and 4 pixels
        // at size 20.
        face->_descent = float(-extents.descender);
    } else {
        face->_ascent = float(ft->ascender);
        face->_descent = float(-ft->descender);
    }
    face->_underline = float(-ft->underline_position);
    face->_id = next_face_id.fetch_add(1);
    return face;
}

FontFace::~FontFace() {
    if (_hb_font) hb_font_destroy(_hb_font);
    if (_ft_face) {
        std::lock_guard lock(ft_mutex());
        FT_Done_Face(_ft_face);
    }
}

uint32_t FontFace::glyph_index(char32_t code_point) const {
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(_hb_font, code_point, &glyph)) return 0;
    return glyph;
}

}  // namespace engine
