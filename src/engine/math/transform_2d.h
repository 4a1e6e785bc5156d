// A 2D affine transform (two basis columns and an origin): canvas items, control pivots and
// scale, the draw transform of a canvas command.
#pragma once

#include <algorithm>
#include <cmath>

#include "engine/math/rect2.h"
#include "engine/math/vector2.h"

namespace engine {

struct Transform2D {
    Vector2 x{1.0f, 0.0f};
    Vector2 y{0.0f, 1.0f};
    Vector2 origin;

    constexpr Transform2D() = default;
    constexpr Transform2D(const Vector2 &x_, const Vector2 &y_, const Vector2 &origin_)
        : x(x_), y(y_), origin(origin_) {}
    // Scale first, then rotation (radians, clockwise on screen since y points down), then move.
    static Transform2D from(float rotation, const Vector2 &scale, const Vector2 &position) {
        float c = std::cos(rotation), s = std::sin(rotation);
        return {Vector2(c, s) * scale.x, Vector2(-s, c) * scale.y, position};
    }
    static constexpr Transform2D translation(const Vector2 &offset) {
        return {Vector2(1, 0), Vector2(0, 1), offset};
    }

    constexpr Vector2 basis_xform(const Vector2 &v) const { return x * v.x + y * v.y; }
    constexpr Vector2 xform(const Vector2 &v) const { return basis_xform(v) + origin; }
    constexpr Transform2D operator*(const Transform2D &o) const {
        return {basis_xform(o.x), basis_xform(o.y), xform(o.origin)};
    }
    constexpr bool operator==(const Transform2D &o) const = default;
    constexpr float determinant() const { return x.x * y.y - x.y * y.x; }
    // The inverse of a transform with any scale; a degenerate transform inverts to identity.
    Transform2D affine_inverse() const {
        float det = determinant();
        if (det == 0.0f) return Transform2D();
        float idet = 1.0f / det;
        Transform2D inv({y.y * idet, -x.y * idet}, {-y.x * idet, x.x * idet}, {});
        inv.origin = -inv.basis_xform(origin);
        return inv;
    }
    Vector2 xform_inv(const Vector2 &v) const { return affine_inverse().xform(v); }
    // The bounding box of a transformed rectangle.
    Rect2 xform(const Rect2 &r) const {
        Vector2 a = xform(r.position), b = xform(r.position + Vector2(r.size.x, 0)),
                c = xform(r.position + Vector2(0, r.size.y)), d = xform(r.end());
        Vector2 lo(std::min({a.x, b.x, c.x, d.x}), std::min({a.y, b.y, c.y, d.y}));
        Vector2 hi(std::max({a.x, b.x, c.x, d.x}), std::max({a.y, b.y, c.y, d.y}));
        return Rect2(lo, hi - lo);
    }
    float rotation() const { return std::atan2(x.y, x.x); }
    Vector2 scale() const {
        float sign = determinant() < 0 ? -1.0f : 1.0f;
        return {x.length(), y.length() * sign};
    }
    constexpr bool is_translation_only() const {
        return x.x == 1.0f && x.y == 0.0f && y.x == 0.0f && y.y == 1.0f;
    }
    bool is_equal_approx(const Transform2D &o) const {
        return x.is_equal_approx(o.x) && y.is_equal_approx(o.y) && origin.is_equal_approx(o.origin);
    }
};

}  // namespace engine
