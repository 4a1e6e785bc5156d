// An axis-aligned box: the corner with the smallest coordinates and a size that is never
// negative. A box of zero size (the default) is the "nothing found" box.
#pragma once

#include "engine/math/vector3.h"

namespace engine {

struct AABB {
    Vector3 position;
    Vector3 size;

    constexpr AABB() = default;
    constexpr AABB(const Vector3 &position_, const Vector3 &size_)
        : position(position_), size(size_) {}
    constexpr bool operator==(const AABB &o) const = default;

    constexpr Vector3 end() const { return position + size; }
    constexpr Vector3 get_center() const { return position + size * 0.5f; }
    // Corner i of eight: bit 0 picks the x end, bit 1 the y end, bit 2 the z end.
    constexpr Vector3 get_endpoint(int i) const {
        return {(i & 1) ? position.x + size.x : position.x,
                (i & 2) ? position.y + size.y : position.y,
                (i & 4) ? position.z + size.z : position.z};
    }
    constexpr bool has_volume() const { return size.x > 0 && size.y > 0 && size.z > 0; }
    constexpr bool has_surface() const { return size.x > 0 || size.y > 0 || size.z > 0; }
    constexpr bool is_zero_size() const { return size == Vector3(); }

    constexpr bool has_point(const Vector3 &p) const {
        return p.x >= position.x && p.y >= position.y && p.z >= position.z &&
               p.x <= position.x + size.x && p.y <= position.y + size.y &&
               p.z <= position.z + size.z;
    }
    constexpr bool intersects(const AABB &o) const {
        return position.x <= o.position.x + o.size.x && o.position.x <= position.x + size.x &&
               position.y <= o.position.y + o.size.y && o.position.y <= position.y + size.y &&
               position.z <= o.position.z + o.size.z && o.position.z <= position.z + size.z;
    }
    // The smallest box holding this box and `p`.
    constexpr AABB expand(const Vector3 &p) const {
        Vector3 lo = position.min(p), hi = end().max(p);
        return {lo, hi - lo};
    }
    constexpr void expand_to(const Vector3 &p) { *this = expand(p); }
    constexpr AABB merge(const AABB &o) const {
        Vector3 lo = position.min(o.position), hi = end().max(o.end());
        return {lo, hi - lo};
    }
    constexpr AABB grow(float margin) const {
        return {position - Vector3(margin, margin, margin),
                size + Vector3(margin, margin, margin) * 2.0f};
    }
    bool is_equal_approx(const AABB &o) const {
        return position.is_equal_approx(o.position) && size.is_equal_approx(o.size);
    }
};

}  // namespace engine
