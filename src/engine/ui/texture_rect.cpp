/*
 * Works out where a texture lands in the control's box and which part of it shows, then draws it.
 * placement() holds the geometry for the stretch modes, and _draw() adds flipping and the tile
 * loop. The expand mode affects only the minimum size, so its setter and set_texture() also
 * refresh that, while the other setters just redraw.
 */
#include "engine/ui/texture_rect.h"

#include <algorithm>
#include <cmath>

namespace engine {

void TextureRect::set_texture(std::shared_ptr<const Texture> texture) {
    _texture = std::move(texture);
    update_minimum_size();
    queue_redraw();
}

void TextureRect::set_expand_mode(ExpandMode mode) {
    _expand = mode;
    update_minimum_size();
    queue_redraw();
}

void TextureRect::set_stretch_mode(StretchMode mode) {
    _stretch = mode;
    queue_redraw();
}

void TextureRect::set_flip_h(bool flip) {
    _flip_h = flip;
    queue_redraw();
}

void TextureRect::set_flip_v(bool flip) {
    _flip_v = flip;
    queue_redraw();
}

Vector2 TextureRect::_minimum_size() const {
    if (!_texture) return {};
    const Vector2 t(float(_texture->get_width()), float(_texture->get_height()));
    switch (_expand) {
        case ExpandMode::KeepSize:
            return t;
        case ExpandMode::IgnoreSize:
            return {};
        case ExpandMode::FitWidth:
            // Uses the current height to keep the aspect: a 200x100 texture in a box 50 high asks
            // for a width of 100. The max avoids dividing by zero.
            return {size().y * t.x / std::max(t.y, 1.0f), 0};
        case ExpandMode::FitHeight:
            return {0, size().x * t.y / std::max(t.x, 1.0f)};
    }
    return {};
}

TextureRect::Placement TextureRect::placement() const {
    Placement p;
    if (!_texture) return p;
    const Vector2 t(float(_texture->get_width()), float(_texture->get_height()));
    const Vector2 s = size();
    p.source = Rect2(Vector2(), t);
    p.rect = Rect2(Vector2(), s);
    switch (_stretch) {
        case StretchMode::Scale:
            break;
        case StretchMode::Tile:
            p.tile = true;
            break;
        case StretchMode::Keep:
            p.rect = Rect2(Vector2(), t);
            break;
        case StretchMode::KeepCentered:
            // Rounded down so the picture starts on a whole pixel: a texture 50 wide in a box of
            // 101 starts at 25, not 25.5.
            p.rect =
                Rect2(Vector2(std::floor((s.x - t.x) * 0.5f), std::floor((s.y - t.y) * 0.5f)), t);
            break;
        case StretchMode::KeepAspect:
        case StretchMode::KeepAspectCentered: {
            // The smaller ratio fits both sides. A 100x100 texture in a 200x100 box gets k = 1
            // and, when centred, starts at (50, 0).
            const float k = std::min(s.x / t.x, s.y / t.y);
            Vector2 fit = t * k;
            Vector2 at = _stretch == StretchMode::KeepAspectCentered ? (s - fit) * 0.5f : Vector2();
            p.rect = Rect2(at, fit);
            break;
        }
        case StretchMode::KeepAspectCovered: {
            // Fill the box and cut the overflow from the texture, keeping its centre.
            const float k = std::max(s.x / t.x, s.y / t.y);
            // The box size in texture pixels. For a 100x100 texture in a 200x100 box k is 2, so
            // 100x50 is shown, starting at (0, 25).
            Vector2 shown = s / k;
            p.source = Rect2((t - shown) * 0.5f, shown);
            break;
        }
    }
    return p;
}

void TextureRect::_draw() {
    if (!_texture) return;
    Placement p = placement();
    Rect2 rect = p.rect;
    // A mirrored picture starts at the opposite edge and has a negative size: x 0 and width 80
    // become x 80 and width -80.
    if (_flip_h) rect = Rect2(rect.end().x, rect.position.y, -rect.size.x, rect.size.y);
    if (_flip_v) rect = Rect2(rect.position.x, rect.end().y, rect.size.x, -rect.size.y);
    if (p.tile) {
        const float tw = float(_texture->get_width()), th = float(_texture->get_height());
        for (float y = 0; y < size().y; y += th)
            for (float x = 0; x < size().x; x += tw) {
                // The last column and row are cut, not squeezed, because source and target shrink
                // together. Tiles of 64 in a width of 150 end with one 22 wide.
                const float w = std::min(tw, size().x - x), h = std::min(th, size().y - y);
                draw_texture_rect(_texture, Rect2(x, y, w, h), Color(1, 1, 1, 1),
                                  Rect2(0, 0, w, h));
            }
        return;
    }
    draw_texture_rect(_texture, rect, Color(1, 1, 1, 1), p.source);
}

}  // namespace engine
