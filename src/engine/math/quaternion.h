// A rotation as a unit quaternion (x, y, z imaginary, w real); right-handed like Basis.
#pragma once

#include "engine/math/vector3.h"

namespace engine {

struct Basis;

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Right-handed rotation by `angle` radians about the unit `axis`.
    static Quaternion from_axis_angle(const Vector3 &axis, float angle);
    // The shortest rotation that turns direction `from` onto direction `to` (neither needs to be
    // unit length). Opposite directions turn half a circle about an axis perpendicular to both.
    static Quaternion from_to(const Vector3 &from, const Vector3 &to);
    // Rotation part of an orthonormal basis.
    static Quaternion from_basis(const Basis &basis);

    constexpr Quaternion operator*(const Quaternion &q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
                w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    constexpr Quaternion operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
    constexpr Quaternion operator+(const Quaternion &q) const {
        return {x + q.x, y + q.y, z + q.z, w + q.w};
    }
    constexpr Quaternion operator-() const { return {-x, -y, -z, -w}; }
    constexpr bool operator==(const Quaternion &o) const = default;

    constexpr float dot(const Quaternion &q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    constexpr float length_squared() const { return dot(*this); }
    float length() const;
    Quaternion normalized() const;
    bool is_normalized() const;
    // The conjugate, which inverts a unit quaternion.
    constexpr Quaternion inverse() const { return {-x, -y, -z, w}; }
    Vector3 xform(const Vector3 &v) const;
    Vector3 operator*(const Vector3 &v) const { return xform(v); }
    // Spherical interpolation along the shorter arc.
    Quaternion slerp(const Quaternion &to, float weight) const;
    float angle_to(const Quaternion &to) const;
    Vector3 get_axis() const;
    float get_angle() const;
    // Euler angles in the engine's YXZ convention (see Basis::get_euler).
    Vector3 get_euler() const;
    bool is_equal_approx(const Quaternion &o) const;
};

}  // namespace engine
