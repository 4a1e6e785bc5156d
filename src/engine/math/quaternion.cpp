/*
 * Builds rotations from an axis and angle, two directions or a matrix, applies and blends them,
 * and reads axis, angle and Euler angles back. xform(), get_axis() and get_angle() rely on unit
 * length and do not normalise first. q and -q are the same rotation: slerp() and angle_to() allow
 * for that, while is_equal_approx() compares components and tells them apart.
 */
#include "engine/math/quaternion.h"

#include <algorithm>
#include <cmath>

#include "engine/math/basis.h"

namespace engine {

Quaternion Quaternion::from_axis_angle(const Vector3 &axis, float angle) {
    Vector3 unit = axis.normalized();
    // A quaternion holds half the angle: 90 degrees about y gives about (0, 0.707, 0, 0.707).
    float s = std::sin(angle * 0.5f);
    return {unit.x * s, unit.y * s, unit.z * s, std::cos(angle * 0.5f)};
}

Quaternion Quaternion::from_to(const Vector3 &from, const Vector3 &to) {
    Vector3 a = from.normalized(), b = to.normalized();
    if (a == Vector3() || b == Vector3()) return {};
    float d = a.dot(b);
    // Near a half turn both the cross product and 1 + d vanish, so the general formula below would
    // have nothing to normalise.
    if (d < -1.0f + CMP_EPSILON) {
        // Opposite directions: every perpendicular axis is shortest; take the one that involves
        // the world axis least aligned with `a`, so the choice is stable.
        Vector3 helper = std::fabs(a.x) < 0.6f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
        Vector3 axis = a.cross(helper).normalized();
        return {axis.x, axis.y, axis.z, 0.0f};
    }
    Vector3 c = a.cross(b);
    // This has the direction of the half-angle quaternion, so no trigonometry is needed. Turning x
    // onto y gives (0, 0, 1, 1), normalised to 90 degrees about z.
    return Quaternion(c.x, c.y, c.z, 1.0f + d).normalized();
}

Quaternion Quaternion::from_basis(const Basis &basis) {
    // Largest-diagonal branch keeps the square root away from zero.
    float m00 = basis.at(0, 0), m11 = basis.at(1, 1), m22 = basis.at(2, 2);
    float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f) {
        // In this branch s is 4w: the identity has trace 3, so s = 4 and w = 1. The other branches
        // do the same with x, y or z.
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = {(basis.at(2, 1) - basis.at(1, 2)) / s, (basis.at(0, 2) - basis.at(2, 0)) / s,
             (basis.at(1, 0) - basis.at(0, 1)) / s, 0.25f * s};
    } else if (m00 > m11 && m00 > m22) {
        float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = {0.25f * s, (basis.at(0, 1) + basis.at(1, 0)) / s,
             (basis.at(0, 2) + basis.at(2, 0)) / s, (basis.at(2, 1) - basis.at(1, 2)) / s};
    } else if (m11 > m22) {
        float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = {(basis.at(0, 1) + basis.at(1, 0)) / s, 0.25f * s,
             (basis.at(1, 2) + basis.at(2, 1)) / s, (basis.at(0, 2) - basis.at(2, 0)) / s};
    } else {
        float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = {(basis.at(0, 2) + basis.at(2, 0)) / s, (basis.at(1, 2) + basis.at(2, 1)) / s,
             0.25f * s, (basis.at(1, 0) - basis.at(0, 1)) / s};
    }
    return q.normalized();
}

float Quaternion::length() const {
    return std::sqrt(length_squared());
}

Quaternion Quaternion::normalized() const {
    float l = length();
    return l == 0.0f ? Quaternion() : *this * (1.0f / l);
}

bool Quaternion::is_normalized() const {
    return engine::is_equal_approx(length_squared(), 1.0f, UNIT_EPSILON);
}

Vector3 Quaternion::xform(const Vector3 &v) const {
    Vector3 u(x, y, z);
    // Gives the same result as q * v * conjugate(q) for a unit quaternion, with two cross products
    // instead of two full products.
    Vector3 t = u.cross(v) * 2.0f;
    return v + t * w + u.cross(t);
}

Quaternion Quaternion::slerp(const Quaternion &to, float weight) const {
    float cosom = dot(to);
    Quaternion target = to;
    // A negative dot means the target lies on the far side; its negation is the same rotation
    // reached by the shorter arc.
    if (cosom < 0.0f) {
        cosom = -cosom;
        target = -to;
    }
    float scale0, scale1;
    if (1.0f - cosom > CMP_EPSILON) {
        float omega = std::acos(cosom);
        float sinom = std::sin(omega);
        scale0 = std::sin((1.0f - weight) * omega) / sinom;
        scale1 = std::sin(weight * omega) / sinom;
    } else {
        // Nearly the same rotation: linear interpolation is exact enough and avoids 0/0.
        scale0 = 1.0f - weight;
        scale1 = weight;
    }
    return (*this * scale0 + target * scale1).normalized();
}

float Quaternion::angle_to(const Quaternion &to) const {
    // Rounding can push the dot of two unit quaternions just above 1, where acos would return NaN.
    float d = std::clamp(std::fabs(dot(to)), 0.0f, 1.0f);
    return 2.0f * std::acos(d);
}

Vector3 Quaternion::get_axis() const {
    float s = std::sqrt(std::max(0.0f, 1.0f - w * w));
    // With almost no turn the axis is undefined and the division would blow up, so x stands in.
    if (s < CMP_EPSILON) return Vector3(1, 0, 0);
    return Vector3(x / s, y / s, z / s);
}

float Quaternion::get_angle() const {
    // The sign of w is kept, so a negative w gives an angle above pi, which matches the axis from
    // get_axis().
    return 2.0f * std::acos(std::clamp(w, -1.0f, 1.0f));
}

Vector3 Quaternion::get_euler() const {
    return Basis(*this).get_euler();
}

bool Quaternion::is_equal_approx(const Quaternion &o) const {
    return engine::is_equal_approx(x, o.x) && engine::is_equal_approx(y, o.y) &&
           engine::is_equal_approx(z, o.z) && engine::is_equal_approx(w, o.w);
}

}  // namespace engine
