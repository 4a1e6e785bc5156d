// A 3D affine transform: a Basis (rotation, scale, shear) and an origin. Points are transformed
// as basis * p + origin; `a * b` applies b first, then a (a parent's transform times a child's).
#pragma once

#include <glm/mat4x4.hpp>

#include "engine/math/aabb.h"
#include "engine/math/basis.h"
#include "engine/math/vector3.h"

namespace engine {

struct Transform3D {
    Basis basis;
    Vector3 origin;

    constexpr Transform3D() = default;
    constexpr Transform3D(const Basis &basis_, const Vector3 &origin_)
        : basis(basis_), origin(origin_) {}
    explicit Transform3D(const glm::mat4 &m);
    glm::mat4 to_glm() const;

    static constexpr Transform3D from_origin(const Vector3 &origin) { return {Basis(), origin}; }
    // A transform at `eye` whose -z axis points at `target`, y as close to `up` as it can be.
    static Transform3D looking_at_from(const Vector3 &eye, const Vector3 &target,
                                       const Vector3 &up = Vector3::up());

    Transform3D operator*(const Transform3D &o) const { return {basis * o.basis, xform(o.origin)}; }
    Transform3D &operator*=(const Transform3D &o) { return *this = *this * o; }
    bool operator==(const Transform3D &o) const = default;

    constexpr Vector3 xform(const Vector3 &point) const { return basis.xform(point) + origin; }
    constexpr Vector3 operator*(const Vector3 &point) const { return xform(point); }
    // Directions ignore the origin.
    constexpr Vector3 basis_xform(const Vector3 &vector) const { return basis.xform(vector); }
    // Inverse for an orthonormal basis only (rotation and translation); see affine_inverse.
    constexpr Vector3 xform_inv(const Vector3 &point) const {
        return basis.xform_inv(point - origin);
    }
    // The box holding the eight transformed corners of `box`.
    AABB xform(const AABB &box) const;

    // Inverse of any invertible transform (scaled, sheared, mirrored).
    Transform3D affine_inverse() const;
    // Cheaper inverse valid only when the basis is orthonormal.
    Transform3D inverse() const;
    Transform3D orthonormalized() const { return {basis.orthonormalized(), origin}; }

    // Keeps the origin and turns the basis so -z points at `target` (scale is dropped).
    Transform3D looking_at(const Vector3 &target, const Vector3 &up = Vector3::up()) const;
    // Moves by `offset` in the parent's (global) axes.
    constexpr Transform3D translated(const Vector3 &offset) const {
        return {basis, origin + offset};
    }
    // Moves by `offset` along this transform's own axes.
    constexpr Transform3D translated_local(const Vector3 &offset) const {
        return {basis, origin + basis.xform(offset)};
    }
    // Rotates about a parent axis through the parent's origin (origin moves too).
    Transform3D rotated(const Vector3 &axis, float angle) const;
    // Rotates about one of its own axes, keeping the origin.
    Transform3D rotated_local(const Vector3 &axis, float angle) const {
        return {basis.rotated_local(axis, angle), origin};
    }
    Transform3D scaled(const Vector3 &s) const { return {basis.scaled(s), origin * s}; }
    Transform3D scaled_local(const Vector3 &s) const { return {basis.scaled_local(s), origin}; }
    Transform3D interpolate_with(const Transform3D &to, float weight) const {
        return {basis.slerp(to.basis, weight), origin.lerp(to.origin, weight)};
    }

    bool is_equal_approx(const Transform3D &o) const {
        return basis.is_equal_approx(o.basis) && origin.is_equal_approx(o.origin);
    }
    bool is_equal_approx(const Transform3D &o, float tolerance) const {
        return basis.is_equal_approx(o.basis, tolerance) &&
               origin.is_equal_approx(o.origin, tolerance);
    }
};

}  // namespace engine
