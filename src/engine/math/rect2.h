// An axis-aligned rectangle of floats: control rectangles, clip areas, texture regions.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/math/vector2.h"

namespace engine {

// Keeps one corner and a size, so the opposite corner is worked out as position + size wherever it
// is needed. The queries take sizes to be zero or more; abs() brings a rectangle with negative
// sizes into that form first. The methods that combine areas build a least corner and a greatest
// corner and store their difference as the size. Apart from writing the public fields directly,
// nothing here changes a rectangle: the methods return new values.
struct Rect2 {
    Vector2 position;
    Vector2 size;

    constexpr Rect2() = default;
    constexpr Rect2(const Vector2 &position_, const Vector2 &size_)
        : position(position_), size(size_) {}
    constexpr Rect2(float x, float y, float width, float height)
        : position(x, y), size(width, height) {}

    constexpr Vector2 end() const { return position + size; }
    constexpr Vector2 center() const { return position + size * 0.5f; }
    constexpr float area() const { return size.x * size.y; }
    // Tests each side by itself because area() is also positive when both sizes are negative: -2
    // by -3 gives 6.
    constexpr bool has_area() const { return size.x > 0.0f && size.y > 0.0f; }
    constexpr bool operator==(const Rect2 &o) const = default;

    // Points on the left and top edges are inside, on the right and bottom edges outside, so
    // neighbouring rectangles never both claim a point.
    constexpr bool has_point(const Vector2 &p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
               p.y < position.y + size.y;
    }
    constexpr bool intersects(const Rect2 &o) const {
        // Strict comparisons, so rectangles that only share an edge do not intersect: 0..10 and
        // 10..20 fail at 10 < 10.
        return position.x < o.position.x + o.size.x && o.position.x < position.x + size.x &&
               position.y < o.position.y + o.size.y && o.position.y < position.y + size.y;
    }
    constexpr bool encloses(const Rect2 &o) const {
        // Shared edges count as enclosed, so a rectangle encloses itself.
        return o.position.x >= position.x && o.position.y >= position.y &&
               o.position.x + o.size.x <= position.x + size.x &&
               o.position.y + o.size.y <= position.y + size.y;
    }
    // The overlap; a rectangle of zero size when there is none.
    Rect2 intersection(const Rect2 &o) const {
        Vector2 a(std::max(position.x, o.position.x), std::max(position.y, o.position.y));
        Vector2 b(std::min(end().x, o.end().x), std::min(end().y, o.end().y));
        // Without this, separate rectangles would give a negative size: 0..4 and 6..9 make a.x = 6
        // and b.x = 4.
        if (b.x <= a.x || b.y <= a.y) return Rect2(a, Vector2());
        return Rect2(a, b - a);
    }
    // An empty rectangle still counts by its position: merging (5, 5, 2, 2) with Rect2() gives (0,
    // 0, 7, 7).
    Rect2 merge(const Rect2 &o) const {
        Vector2 a(std::min(position.x, o.position.x), std::min(position.y, o.position.y));
        Vector2 b(std::max(end().x, o.end().x), std::max(end().y, o.end().y));
        return Rect2(a, b - a);
    }
    // A point beyond the right or bottom lands exactly on the new edge, where has_point() is still
    // false.
    Rect2 expand(const Vector2 &p) const {
        Vector2 a(std::min(position.x, p.x), std::min(position.y, p.y));
        Vector2 b(std::max(end().x, p.x), std::max(end().y, p.y));
        return Rect2(a, b - a);
    }
    // A negative amount shrinks, and the size can pass below zero: a width of 4 grown by -3
    // becomes -2.
    constexpr Rect2 grow(float by) const {
        return Rect2(position.x - by, position.y - by, size.x + 2 * by, size.y + 2 * by);
    }
    constexpr Rect2 grow_sides(float left, float top, float right, float bottom) const {
        // Left and top move the position too, so their amounts are added to the size to keep the
        // opposite edges in place.
        return Rect2(position.x - left, position.y - top, size.x + left + right,
                     size.y + top + bottom);
    }
    // Negative sizes turned positive by moving the position.
    Rect2 abs() const {
        // For x = 10 and width -4 the position becomes 6 and the width 4, covering the same span.
        return Rect2(std::min(position.x, position.x + size.x),
                     std::min(position.y, position.y + size.y), std::fabs(size.x),
                     std::fabs(size.y));
    }
    bool is_equal_approx(const Rect2 &o) const {
        return position.is_equal_approx(o.position) && size.is_equal_approx(o.size);
    }
};

}  // namespace engine
