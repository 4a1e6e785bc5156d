// One recorded 2D drawing call of a canvas item.
//
// Canvas items (controls and other 2D nodes) do not draw directly: their draw calls append
// CanvasCommands to the item's list, in the item's local pixel space (y down). With no GL
// context the list is all there is, and tests assert on it; the GL pass plays it back. For each
// frame, CanvasFrame::collect() gives the items of a tree in draw order (canvas layer number,
// then z-index, then tree order), each with its final transform, modulate colour and clip
// rectangle; CanvasTessellator turns each command into coloured, textured triangles in viewport
// pixels, so the player only needs one shader: position, uv, colour, one texture (white when
// the command has none; text samples pages of the glyph atlas, which are ordinary Textures).
//
// Fields by kind (unused fields keep their defaults):
//   Rect         rect, color; filled, else outline of `width` (centred on the edge)
//   RoundedRect  rect, color, radii (top-left, top-right, bottom-right, bottom-left),
//                corner_detail (segments per corner); filled, else a frame whose side widths are
//                `border` (left, top, right, bottom) growing inwards; `antialiased` feathers the
//                outside edge by one pixel
//   Line         points[0] to points[1], color, width (<= 0: one pixel hairline), antialiased
//   Polyline     points, color or colors (one per point), width, closed (last point joins the
//                first), antialiased; joints are mitred up to 4x the width, then bevelled
//   Arc          center, radius, start_angle to end_angle (radians, clockwise on screen),
//                point_count, color, width, antialiased; an open outline
//   Circle       center, radius, color; filled, else outline of `width`; antialiased
//   Polygon      points (simple polygon, convex or concave), color or colors (one per point,
//                for gradients), optional uvs (0..1 over the texture) and texture
//   Texture      texture, rect (where it goes), source (region of the texture in pixels; zero
//                size means all of it), color (modulate), transpose
//   Text         text (already translated), font, font_size, position (pen start on the
//                baseline), max_width (clip width, < 0 none), color, outline_size,
//                outline_color; `layout` holds the shaped lines with the glyphs and their faces
//
// Every command carries `transform`: the draw transform in effect when it was recorded
// (CanvasItem::draw_set_transform), applied before the item's own transform.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/rect2.h"
#include "engine/math/transform_2d.h"
#include "engine/math/vector2.h"

namespace engine {

class Texture;
class Font;
class TextLayout;

struct CanvasCommand {
    enum class Kind : uint8_t {
        Rect,
        RoundedRect,
        Line,
        Polyline,
        Arc,
        Circle,
        Polygon,
        Texture,
        Text
    };

    Kind kind = Kind::Rect;
    Transform2D transform;
    Color color{1, 1, 1, 1};
    std::vector<Color> colors;  // per point, when not empty
    bool filled = true;
    bool antialiased = false;
    bool closed = false;
    float width = 1.0f;

    Rect2 rect;
    std::array<float, 4> radii{0, 0, 0, 0};
    std::array<float, 4> border{0, 0, 0, 0};
    int corner_detail = 8;

    std::vector<Vector2> points;
    std::vector<Vector2> uvs;
    Vector2 center;
    float radius = 0;
    float start_angle = 0, end_angle = 0;
    int point_count = 0;

    std::shared_ptr<const Texture> texture;
    Rect2 source;
    bool transpose = false;

    std::string text;
    std::shared_ptr<const Font> font;
    float font_size = 16;
    Vector2 position;
    float max_width = -1;
    float outline_size = 0;
    Color outline_color{0, 0, 0, 1};
    std::shared_ptr<const TextLayout> layout;
};

}  // namespace engine
