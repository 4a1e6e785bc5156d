/*
 * Draws a glyph on first request and packs its coverage into square pages, side by side on
 * horizontal shelves. `glyph` looks the key up and, on a miss, renders with FreeType, has `_place`
 * find room and copies the bitmap there. The slot is stored before rendering starts, so a glyph
 * that fails or has no pixels is remembered as empty and not tried again.
 */
#include "engine/text/glyph_atlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <cmath>
#include <cstring>

namespace engine {

namespace {
constexpr int PADDING = 1;
}

GlyphAtlas::GlyphAtlas(int page_size) : _page_size(page_size < 64 ? 64 : page_size) {}

bool GlyphAtlas::_place(int width, int height, Slot &slot) {
    // Room for padding is needed on both sides, so a 1024 page takes a bitmap of at most 1022
    // pixels each way.
    if (width + 2 * PADDING > _page_size || height + 2 * PADDING > _page_size) return false;
    const int w = width + PADDING, h = height + PADDING;
    for (auto &shelf : _shelves) {
        // A shelf up to twice the needed height is accepted, to limit wasted rows: a bitmap 20
        // high needs 21 and fits shelves from 21 to 42.
        if (shelf.height >= h && shelf.height <= h * 2 && shelf.x + w <= _page_size) {
            slot.page = shelf.page;
            slot.x = shelf.x;
            slot.y = shelf.y;
            shelf.x += w;
            return true;
        }
    }
    // `_next_shelf_y` refers to the last page only. Earlier pages get no new shelves, but the ones
    // they have can still be filled by the loop above.
    if (_pages.empty() || _next_shelf_y + h + PADDING > _page_size) {
        Page page;
        page.width = page.height = _page_size;
        page.alpha.assign(size_t(_page_size) * size_t(_page_size), 0);
        _pages.push_back(std::move(page));
        _next_shelf_y = PADDING;
    }
    Shelf shelf{int(_pages.size()) - 1, _next_shelf_y, h, PADDING};
    _next_shelf_y += h;
    slot.page = shelf.page;
    slot.x = shelf.x;
    slot.y = shelf.y;
    shelf.x += w;
    _shelves.push_back(shelf);
    return true;
}

const GlyphAtlas::Slot &GlyphAtlas::glyph(const FontFace &face, uint32_t glyph_index, float size,
                                          float outline) {
    const int px = std::max(1, int(std::lround(size)));
    // An outline of 1.3 becomes 5 quarters, so it shares its slot with one of 1.25.
    const int quarter_outline = std::max(0, int(std::lround(outline * 4)));
    auto key = std::make_tuple(face.id(), glyph_index, px, quarter_outline);
    auto found = _slots.find(key);
    if (found != _slots.end()) return found->second;
    // Adding to a `std::map` does not move its entries, so references returned earlier stay valid
    // as the atlas grows.
    Slot &slot = _slots[key];

    FT_Face ft = face.ft_face();
    if (!ft || FT_Set_Pixel_Sizes(ft, 0, FT_UInt(px)) != 0) return slot;
    if (FT_Load_Glyph(ft, glyph_index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return slot;
    FT_Glyph ft_glyph = nullptr;
    if (FT_Get_Glyph(ft->glyph, &ft_glyph) != 0) return slot;
    if (quarter_outline > 0 && ft_glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
        FT_Stroker stroker = nullptr;
        if (FT_Stroker_New(ft->glyph->library, &stroker) == 0) {
            // FreeType takes the radius in 64ths of a pixel, and a quarter pixel is 16 of them.
            FT_Stroker_Set(stroker, FT_Fixed(quarter_outline * 16), FT_STROKER_LINECAP_ROUND,
                           FT_STROKER_LINEJOIN_ROUND, 0);
            // The outside border is taken, which gives a filled, widened shape rather than a
            // hollow ring.
            FT_Glyph_StrokeBorder(&ft_glyph, stroker, false, true);
            FT_Stroker_Done(stroker);
        }
    }
    if (FT_Glyph_To_Bitmap(&ft_glyph, FT_RENDER_MODE_NORMAL, nullptr, true) != 0) {
        FT_Done_Glyph(ft_glyph);
        return slot;
    }
    auto *bitmap_glyph = reinterpret_cast<FT_BitmapGlyph>(ft_glyph);
    const FT_Bitmap &bitmap = bitmap_glyph->bitmap;
    const int width = int(bitmap.width), height = int(bitmap.rows);
    if (width > 0 && height > 0 && _place(width, height, slot)) {
        slot.width = width;
        slot.height = height;
        slot.left = float(bitmap_glyph->left);
        slot.top = float(bitmap_glyph->top);
        Page &page = _pages[size_t(slot.page)];
        // Copied row by row because the bitmap's pitch may differ from its width, and the page's
        // rows are wider.
        for (int row = 0; row < height; ++row)
            std::memcpy(&page.alpha[size_t(slot.y + row) * size_t(page.width) + size_t(slot.x)],
                        bitmap.buffer + ptrdiff_t(row) * bitmap.pitch, size_t(width));
        ++page.version;
    } else {
        slot.page = -1;
    }
    FT_Done_Glyph(ft_glyph);
    return slot;
}

}  // namespace engine
