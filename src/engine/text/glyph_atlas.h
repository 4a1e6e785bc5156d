// Rasterised glyphs packed into alpha pages for the canvas renderer. A glyph is rendered once
// per face, pixel size and outline width; pages only grow, and each page's `version` changes
// when glyphs are added so the GL side knows to upload it again.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "engine/text/font_face.h"

namespace engine {

class GlyphAtlas {
public:
    struct Page {
        int width = 0, height = 0;
        std::vector<uint8_t> alpha;  // coverage, rows top to bottom
        uint64_t version = 0;
    };
    struct Slot {
        int page = -1;  // -1: nothing to draw (a space, or a glyph that failed)
        int x = 0, y = 0, width = 0, height = 0;
        // Bitmap corner relative to the pen on the baseline: left, and top above the baseline.
        float left = 0, top = 0;
    };

    explicit GlyphAtlas(int page_size = 1024);
    // Pixel sizes are rounded to whole pixels; outline widths to quarter pixels.
    const Slot &glyph(const FontFace &face, uint32_t glyph, float size, float outline = 0.0f);
    const std::vector<Page> &pages() const { return _pages; }
    size_t glyph_count() const { return _slots.size(); }

private:
    bool _place(int width, int height, Slot &slot);
    int _page_size;
    std::vector<Page> _pages;
    struct Shelf {
        int page, y, height, x;
    };
    std::vector<Shelf> _shelves;
    int _next_shelf_y = 0;
    std::map<std::tuple<uint64_t, uint32_t, int, int>, Slot> _slots;
};

}  // namespace engine
