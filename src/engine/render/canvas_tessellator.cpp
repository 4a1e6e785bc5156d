/*
 * Converts canvas commands into coloured, textured triangles grouped in batches. `add` combines
 * the item's and the command's transforms, picks a batch by texture or atlas page, and builds the
 * shape with the helpers here: `fan` for filled outlines, `polyline` for strokes, `ring` for
 * borders and soft edges. The helpers work in the command's local coordinates, and
 * `Builder::vertex` applies transform and modulate as the last step. Soft edges are extra strips
 * that fade to zero alpha. Text takes a path of its own, with one quad per glyph.
 */
#include "engine/render/canvas_tessellator.h"

#include <algorithm>
#include <cmath>

#include "engine/render/texture.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"

namespace engine {

namespace {

constexpr float FEATHER = 1.0f;  // pixels of fade on anti-aliased edges

// Appends geometry to one batch. `batch` points into the output vector, so a Builder must not be
// used after another `batch_for` call, which may reallocate that vector.
struct Builder {
    CanvasBatch *batch;
    Transform2D transform;
    Color modulate;

    uint32_t vertex(const Vector2 &p, const Color &c, const Vector2 &uv = Vector2()) {
        batch->vertices.push_back({transform.xform(p), uv, c * modulate});
        // Indices count from the start of the batch, not of the shape, which is why the helpers
        // note a `base` first.
        return uint32_t(batch->vertices.size() - 1);
    }
    void triangle(uint32_t a, uint32_t b, uint32_t c) {
        batch->indices.insert(batch->indices.end(), {a, b, c});
    }
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        // Corners go round the outline in order; the quad is split along a-c.
        triangle(a, b, c);
        triangle(a, c, d);
    }
};

CanvasBatch &batch_for(std::vector<CanvasBatch> &out, const std::shared_ptr<const Texture> &texture,
                       int page) {
    // Only the last batch is considered for merging, because joining an earlier one would change
    // the draw order: texture A, then a plain rectangle, then A again gives three batches.
    if (out.empty() || out.back().texture != texture || out.back().atlas_page != page) {
        out.emplace_back();
        out.back().texture = texture;
        out.back().atlas_page = page;
    }
    return out.back();
}

Color transparent(const Color &c) {
    // Keeps the RGB, so the fade runs between two shades of the same colour and does not darken
    // towards black.
    return c.with_alpha(0.0f);
}

// Points around a rounded rectangle, clockwise on screen from the top-left corner's start.
std::vector<Vector2> rounded_outline(const Rect2 &r, const std::array<float, 4> &radii,
                                     int detail) {
    std::vector<Vector2> points;
    detail = std::clamp(detail, 1, 64);
    const Vector2 centers[4] = {
        {r.position.x + radii[0], r.position.y + radii[0]},
        {r.end().x - radii[1], r.position.y + radii[1]},
        {r.end().x - radii[2], r.end().y - radii[2]},
        {r.position.x + radii[3], r.end().y - radii[3]},
    };
    for (int corner = 0; corner < 4; ++corner) {
        // The corners start at 180, 270, 360 and 450 degrees. With y down, 180 to 270 degrees runs
        // from the left side up to the top, which is the top-left corner.
        const float start = MATH_PI + corner * MATH_PI * 0.5f;
        // A square corner gives one point and a rounded one `detail + 1`: with detail 8, two
        // rounded and two square corners make 20 points. `ring` depends on these counts.
        if (radii[size_t(corner)] <= 0) {
            points.push_back(centers[corner]);
            continue;
        }
        for (int i = 0; i <= detail; ++i) {
            float a = start + (MATH_PI * 0.5f) * float(i) / float(detail);
            points.push_back(centers[corner] +
                             Vector2(std::cos(a), std::sin(a)) * radii[size_t(corner)]);
        }
    }
    return points;
}

// Strip between two rings with the same number of points (closed).
void ring(Builder &b, const std::vector<Vector2> &outer, const Color &outer_color,
          const std::vector<Vector2> &inner, const Color &inner_color) {
    const size_t n = outer.size();
    // Point i of one ring is joined to point i of the other, so rings of different sizes draw
    // nothing.
    if (n < 2 || inner.size() != n) return;
    const uint32_t base = uint32_t(b.batch->vertices.size());
    // Vertices alternate: outer point i lands at base + 2i and inner point i at base + 2i + 1.
    for (size_t i = 0; i < n; ++i) {
        b.vertex(outer[i], outer_color);
        b.vertex(inner[i], inner_color);
    }
    for (size_t i = 0; i < n; ++i) {
        size_t j = (i + 1) % n;
        b.quad(base + uint32_t(2 * i), base + uint32_t(2 * j), base + uint32_t(2 * j + 1),
               base + uint32_t(2 * i + 1));
    }
}

// The same ring pushed outwards along the vertex normals (for feathering and frames).
std::vector<Vector2> offset_ring(const std::vector<Vector2> &points, float by) {
    const size_t n = points.size();
    std::vector<Vector2> out(n);
    // Winding decides which side is outside.
    float area = 0;
    for (size_t i = 0; i < n; ++i) area += points[i].cross(points[(i + 1) % n]);
    const float sign = area > 0 ? 1.0f : -1.0f;
    for (size_t i = 0; i < n; ++i) {
        Vector2 prev = points[(i + n - 1) % n], cur = points[i], next = points[(i + 1) % n];
        Vector2 d1 = (cur - prev).normalized(), d2 = (next - cur).normalized();
        // A repeated point has no direction on one side and borrows the other side's, so it does
        // not skew the normal.
        if (d1.length_squared() == 0) d1 = d2;
        if (d2.length_squared() == 0) d2 = d1;
        Vector2 n1(d1.y, -d1.x), n2(d2.y, -d2.x);
        Vector2 normal = (n1 + n2).normalized();
        float cosine = normal.dot(n1);
        // Lengthens the offset at a corner so that the edges themselves move by `by`. On a right
        // angle the cosine is 0.707 and the scale 1.414, so pushing by 1 moves the corner by (1,
        // -1) at the top right. Sharp corners stop at 4.
        float scale = cosine > 0.25f ? 1.0f / cosine : 4.0f;
        out[i] = cur + normal * (by * scale * sign);
    }
    return out;
}

void fan(Builder &b, const std::vector<Vector2> &points, const Color &color) {
    if (points.size() < 3) return;
    const uint32_t base = uint32_t(b.batch->vertices.size());
    for (const auto &p : points) b.vertex(p, color);
    // All triangles share the first point, which fits convex outlines such as rectangles and
    // circles. Four points give (0, 1, 2) and (0, 2, 3).
    for (uint32_t i = 1; i + 1 < points.size(); ++i) b.triangle(base, base + i, base + i + 1);
}

void feather(Builder &b, const std::vector<Vector2> &points, const Color &color) {
    // The soft strip lies outside the outline, so the shape keeps its full size. It is offset
    // before the transform, so an item scaled by 2 gets a fade two pixels wide.
    ring(b, offset_ring(points, FEATHER), transparent(color), points, color);
}

// A thick polyline: mitred joints up to four times the half width, then bevel-limited.
void polyline(Builder &b, std::vector<Vector2> points, const std::vector<Color> &colors,
              const Color &color, float width, bool closed, bool antialiased) {
    if (points.size() < 2) return;
    // The draw calls' default width of -1 ends up here as a one-pixel line.
    if (width <= 0) width = 1.0f;
    const float half = width * 0.5f;
    const size_t n = points.size();
    // Per-point colours count only when there is exactly one for each point; otherwise the single
    // colour is used throughout.
    auto color_at = [&](size_t i) { return colors.size() == n ? colors[i] : color; };
    std::vector<Vector2> normals(n);
    std::vector<float> scales(n, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        // An open line has no segment before its first point or after its last, so those ends take
        // the direction of their only segment and are cut square.
        bool has_prev = i > 0 || closed, has_next = i + 1 < n || closed;
        Vector2 prev = points[(i + n - 1) % n], cur = points[i], next = points[(i + 1) % n];
        Vector2 d1 = has_prev ? (cur - prev).normalized() : Vector2();
        Vector2 d2 = has_next ? (next - cur).normalized() : Vector2();
        if (d1.length_squared() == 0) d1 = d2;
        if (d2.length_squared() == 0) d2 = d1;
        Vector2 n1(-d1.y, d1.x), n2(-d2.y, d2.x);
        Vector2 normal = (n1 + n2).normalized();
        // Where the line doubles straight back, the two normals cancel out. Using `n1` keeps the
        // width there and gives a scale of 1.
        if (normal.length_squared() == 0) normal = n1;
        float cosine = normal.dot(n1);
        normals[i] = normal;
        scales[i] = cosine > 0.25f ? 1.0f / cosine : 4.0f;
    }
    const size_t segments = closed ? n : n - 1;
    const uint32_t base = uint32_t(b.batch->vertices.size());
    // Four vertices per point: outer feather, left, right, outer feather.
    for (size_t i = 0; i < n; ++i) {
        // A line of width 4 has half = 2; at a right-angled joint the scale of 1.414 puts the edge
        // 2.83 from the point, where the two sides meet.
        Vector2 off = normals[i] * (half * scales[i]);
        Vector2 fe = normals[i] * ((half + FEATHER) * scales[i]);
        Color c = color_at(i);
        b.vertex(points[i] + fe, transparent(c));
        b.vertex(points[i] + off, c);
        b.vertex(points[i] - off, c);
        b.vertex(points[i] - fe, transparent(c));
    }
    for (size_t s = 0; s < segments; ++s) {
        // The modulo joins the last point to the first on a closed line; an open one has one
        // segment fewer and never wraps.
        uint32_t i = base + uint32_t(4 * s), j = base + uint32_t(4 * ((s + 1) % n));
        b.quad(i + 1, j + 1, j + 2, i + 2);
        // The transparent outer vertices are there either way; without anti-aliasing no triangle
        // uses them.
        if (antialiased) {
            b.quad(i, j, j + 1, i + 1);
            b.quad(i + 2, j + 2, j + 3, i + 3);
        }
    }
}

std::vector<Vector2> circle_points(const Vector2 &center, float radius, float from, float to,
                                   int count) {
    std::vector<Vector2> points;
    points.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        // Both end angles are included, so `count` must be at least 2 or this divides by zero. The
        // arc case enforces that, and circles pass at least 17.
        float a = from + (to - from) * float(i) / float(count - 1);
        points.push_back(center + Vector2(std::cos(a), std::sin(a)) * radius);
    }
    return points;
}

int circle_segments(float radius) {
    // Radius 10 gives 7 + 12 = 19 segments; small circles stay at 16, and from radius 112 on the
    // count stays at 96.
    return std::clamp(int(radius * 0.75f) + 12, 16, 96);
}

}  // namespace

std::vector<uint32_t> CanvasTessellator::triangulate(const std::vector<Vector2> &points) {
    std::vector<uint32_t> out;
    const size_t n = points.size();
    if (n < 3) return out;
    float area = 0;
    for (size_t i = 0; i < n; ++i) area += points[i].cross(points[(i + 1) % n]);
    std::vector<uint32_t> v(n);
    // A ring with negative area is listed backwards, so the tests below can treat a positive cross
    // product as a convex corner. The output still indexes the caller's original points.
    for (size_t i = 0; i < n; ++i) v[i] = uint32_t(area > 0 ? i : n - 1 - i);
    // Ear clipping over a counter-clockwise (in y-up terms, positive area) ring.
    auto inside = [&](const Vector2 &p, const Vector2 &a, const Vector2 &b, const Vector2 &c) {
        float d1 = (b - a).cross(p - a), d2 = (c - b).cross(p - b), d3 = (a - c).cross(p - c);
        // Points on an edge count as inside, so a vertex touching the candidate triangle also
        // stops it from being cut off.
        return d1 >= 0 && d2 >= 0 && d3 >= 0;
    };
    size_t guard = 0;
    while (v.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        for (size_t i = 0; i < v.size(); ++i) {
            uint32_t ia = v[(i + v.size() - 1) % v.size()], ib = v[i], ic = v[(i + 1) % v.size()];
            const Vector2 &a = points[ia], &b = points[ib], &c = points[ic];
            // Only a convex corner can be an ear.
            if ((b - a).cross(c - b) <= 0) continue;  // reflex or flat
            bool ear = true;
            for (uint32_t k : v) {
                if (k == ia || k == ib || k == ic) continue;
                if (inside(points[k], a, b, c)) {
                    ear = false;
                    break;
                }
            }
            if (!ear) continue;
            out.insert(out.end(), {ia, ib, ic});
            // Removing the tip leaves a smaller ring to search again from the start. Without
            // forced drops, n points give n - 2 triangles: a hexagon has three ears cut, and its
            // last three points form the fourth triangle.
            v.erase(v.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) {
            // Self-intersecting or degenerate input: drop a vertex rather than loop forever.
            v.erase(v.begin());
        }
    }
    if (v.size() == 3) out.insert(out.end(), {v[0], v[1], v[2]});
    return out;
}

void CanvasTessellator::add(const CanvasCommand &c, const Transform2D &item_transform,
                            const Color &modulate, std::vector<CanvasBatch> &out) const {
    // The command's transform applies first, in the item's own space, and the item's transform
    // after it.
    const Transform2D transform = item_transform * c.transform;
    using Kind = CanvasCommand::Kind;
    if (c.kind == Kind::Text) {
        if (!_atlas || !c.layout) return;
        const auto &lines = c.layout->lines();
        if (lines.empty()) return;
        // `position` marks the baseline of the first line; later lines are placed by their
        // distance from it.
        const float first_baseline = lines.front().baseline;
        const float size = c.font_size;
        // Outline first so the fill covers its inner half.
        for (int pass = (c.outline_size > 0 ? 0 : 1); pass < 2; ++pass) {
            // The outline pass covers the whole layout before the fill pass begins, so a glyph's
            // outline cannot cover its neighbour's fill.
            const float outline = pass == 0 ? c.outline_size : 0.0f;
            const Color color = pass == 0 ? c.outline_color : c.color;
            for (const auto &line : lines) {
                for (const auto &g : line.glyphs) {
                    // A negative `max_width` means no limit. The half pixel absorbs rounding: with
                    // a limit of 100, a glyph ending at 100.4 is drawn and one ending at 101 is
                    // left out.
                    if (c.max_width >= 0 && line.x + g.x + g.advance > c.max_width + 0.5f) continue;
                    const auto &slot = _atlas->glyph(*g.face, g.glyph, size, outline);
                    if (slot.page < 0) continue;
                    const auto &page = _atlas->pages()[size_t(slot.page)];
                    // The batch is looked up for every glyph, since neighbouring glyphs may sit on
                    // different atlas pages.
                    Builder b{&batch_for(out, nullptr, slot.page), transform, modulate};
                    // The glyph's x offset is rounded to whole pixels, which spares its bitmap a
                    // blur between two columns when position and transform are whole as well. An
                    // offset of 10.4 becomes 10.
                    Vector2 pen = c.position + Vector2(std::round(line.x + g.x),
                                                       line.baseline - first_baseline + g.y);
                    // `top` counts upwards from the baseline while y runs down: with the baseline
                    // at 20 and top = 12, the bitmap starts at y = 8.
                    Vector2 p0 = pen + Vector2(slot.left, -slot.top);
                    Vector2 p1 = p0 + Vector2(float(slot.width), float(slot.height));
                    float u0 = float(slot.x) / float(page.width),
                          v0 = float(slot.y) / float(page.height);
                    float u1 = float(slot.x + slot.width) / float(page.width);
                    float v1 = float(slot.y + slot.height) / float(page.height);
                    uint32_t a = b.vertex(p0, color, {u0, v0});
                    uint32_t bb = b.vertex({p1.x, p0.y}, color, {u1, v0});
                    uint32_t cc = b.vertex(p1, color, {u1, v1});
                    uint32_t d = b.vertex({p0.x, p1.y}, color, {u0, v1});
                    b.quad(a, bb, cc, d);
                }
            }
        }
        return;
    }
    // Other kinds ignore `c.texture`, so consecutive plain shapes share one untextured batch.
    const std::shared_ptr<const Texture> texture =
        (c.kind == Kind::Texture || c.kind == Kind::Polygon) ? c.texture : nullptr;
    // The batch exists even if the shape then adds nothing; the renderer skips batches without
    // indices.
    Builder b{&batch_for(out, texture, -1), transform, modulate};
    switch (c.kind) {
        case Kind::Rect: {
            const Rect2 &r = c.rect;
            std::vector<Vector2> corners = {
                r.position, {r.end().x, r.position.y}, r.end(), {r.position.x, r.end().y}};
            if (c.filled) {
                fan(b, corners, c.color);
                if (c.antialiased) feather(b, corners, c.color);
            } else {
                // The stroke is centred on the rectangle's edge: with width 2, one pixel falls
                // inside and one outside.
                polyline(b, corners, {}, c.color, c.width, true, c.antialiased);
            }
            break;
        }
        case Kind::RoundedRect: {
            auto outer = rounded_outline(c.rect, c.radii, c.corner_detail);
            if (c.filled) {
                fan(b, outer, c.color);
            } else {
                // The border widths run left, top, right, bottom. An inner corner shrinks by the
                // wider of its two sides: radius 8 with borders 2 and 3 leaves 5.
                Rect2 inner_rect =
                    c.rect.grow_sides(-c.border[0], -c.border[1], -c.border[2], -c.border[3]);
                std::array<float, 4> inner_radii = {
                    std::max(0.0f, c.radii[0] - std::max(c.border[0], c.border[1])),
                    std::max(0.0f, c.radii[1] - std::max(c.border[2], c.border[1])),
                    std::max(0.0f, c.radii[2] - std::max(c.border[2], c.border[3])),
                    std::max(0.0f, c.radii[3] - std::max(c.border[0], c.border[3]))};
                // Both rings need the same point count: corners without radius repeat a point.
                auto inner = rounded_outline(inner_rect, inner_radii, c.corner_detail);
                // The counts differ when a border uses up a radius: radius 4 under a border of 6
                // leaves an inner radius of 0, one point against `detail + 1`. The tiny minimum
                // radius makes every corner of both outlines yield `detail + 1` points.
                if (inner.size() != outer.size()) {
                    std::array<float, 4> tiny = inner_radii, tiny_outer = c.radii;
                    for (int i = 0; i < 4; ++i) {
                        tiny[size_t(i)] = std::max(tiny[size_t(i)], 0.001f);
                        tiny_outer[size_t(i)] = std::max(tiny_outer[size_t(i)], 0.001f);
                    }
                    inner = rounded_outline(inner_rect, tiny, c.corner_detail);
                    outer = rounded_outline(c.rect, tiny_outer, c.corner_detail);
                }
                ring(b, outer, c.color, inner, c.color);
            }
            // Only the outer edge is softened; the inner edge of a border stays hard.
            if (c.antialiased) feather(b, outer, c.color);
            break;
        }
        case Kind::Line:
            if (c.points.size() >= 2)
                polyline(b, {c.points[0], c.points[1]}, {}, c.color, c.width, false, c.antialiased);
            break;
        case Kind::Polyline:
            polyline(b, c.points, c.colors, c.color, c.width, c.closed, c.antialiased);
            break;
        case Kind::Arc: {
            auto points = circle_points(c.center, c.radius, c.start_angle, c.end_angle,
                                        std::max(2, c.point_count));
            polyline(b, points, {}, c.color, c.width, false, c.antialiased);
            break;
        }
        case Kind::Circle: {
            int count = circle_segments(c.radius);
            // The point at a full turn repeats the first one, so it is dropped; the closing edge
            // comes from the closed shape itself. Radius 10 asks for 20 points and keeps 19.
            auto points = circle_points(c.center, c.radius, 0, MATH_TAU, count + 1);
            points.pop_back();
            if (c.filled) {
                fan(b, points, c.color);
                if (c.antialiased) feather(b, points, c.color);
            } else {
                polyline(b, points, {}, c.color, c.width, true, c.antialiased);
            }
            break;
        }
        case Kind::Polygon: {
            const uint32_t base = uint32_t(b.batch->vertices.size());
            for (size_t i = 0; i < c.points.size(); ++i)
                b.vertex(c.points[i], c.colors.size() == c.points.size() ? c.colors[i] : c.color,
                         c.uvs.size() == c.points.size() ? c.uvs[i] : Vector2());
            // The triangulation counts from this polygon's first point, while the batch may
            // already hold other shapes, hence the shift by `base`. With fewer than three points
            // no indices are added.
            for (uint32_t index : triangulate(c.points)) b.batch->indices.push_back(base + index);
            break;
        }
        case Kind::Texture: {
            if (!c.texture) break;
            // The minimum of 1 prevents a division by zero when a texture reports no size.
            const float tw = float(std::max(1, c.texture->get_width()));
            const float th = float(std::max(1, c.texture->get_height()));
            // An empty source rectangle means the whole picture. On a 64 by 64 texture, a source
            // at x = 32 of width 16 gives u from 0.5 to 0.75.
            Rect2 src = c.source.size.x > 0 && c.source.size.y > 0 ? c.source : Rect2(0, 0, tw, th);
            Vector2 uv0(src.position.x / tw, src.position.y / th);
            Vector2 uv1(src.end().x / tw, src.end().y / th);
            const Rect2 &r = c.rect;
            Vector2 uvs[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
            // Swapping the top-right and bottom-left coordinates exchanges the picture's axes
            // while the rectangle stays where it is.
            if (c.transpose) std::swap(uvs[1], uvs[3]);
            uint32_t a = b.vertex(r.position, c.color, uvs[0]);
            uint32_t bb = b.vertex({r.end().x, r.position.y}, c.color, uvs[1]);
            uint32_t cc = b.vertex(r.end(), c.color, uvs[2]);
            uint32_t d = b.vertex({r.position.x, r.end().y}, c.color, uvs[3]);
            b.quad(a, bb, cc, d);
            break;
        }
        case Kind::Text:
            break;
    }
}

}  // namespace engine
