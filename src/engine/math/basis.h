// A 3x3 matrix of three column axes (x, y, z): the rotation and scale part of a Transform3D.
// Vectors are columns: b * v = b.x * v.x + b.y * v.y + b.z * v.z. Rotations are right-handed.
// Euler angles follow YXZ: a vector is turned about z first, then x, then y (R = Ry * Rx * Rz).
#pragma once

#include <glm/mat3x3.hpp>

#include "engine/math/quaternion.h"
#include "engine/math/vector3.h"

namespace engine {

struct Basis {
    Vector3 x{1, 0, 0};
    Vector3 y{0, 1, 0};
    Vector3 z{0, 0, 1};

    constexpr Basis() = default;
    constexpr Basis(const Vector3 &x_axis, const Vector3 &y_axis, const Vector3 &z_axis)
        : x(x_axis), y(y_axis), z(z_axis) {}
    explicit Basis(const Quaternion &q);
    explicit Basis(const glm::mat3 &m);
    glm::mat3 to_glm() const;

    // Right-handed rotation by `angle` radians about the unit `axis`.
    static Basis from_axis_angle(const Vector3 &axis, float angle);
    static constexpr Basis from_scale(const Vector3 &s) {
        return {{s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}};
    }
    // Euler angles (radians) in YXZ order: Ry(e.y) * Rx(e.x) * Rz(e.z).
    static Basis from_euler(const Vector3 &euler);
    // The shortest rotation turning direction `from` onto direction `to`.
    static Basis rotation_between(const Vector3 &from, const Vector3 &to);
    // A rotation whose -z axis points along `direction`: x = up x z normalised, y = z x x. When
    // `direction` is parallel to `up` the hint cannot be used and another perpendicular axis is
    // chosen, so the result is always a proper rotation. A zero direction gives identity.
    static Basis looking_at(const Vector3 &direction, const Vector3 &up = Vector3::up());

    Vector3 &operator[](int column) { return column == 0 ? x : (column == 1 ? y : z); }
    const Vector3 &operator[](int column) const { return column == 0 ? x : (column == 1 ? y : z); }
    // Element at (row, column), the usual matrix notation m_rc.
    float at(int row, int column) const { return (*this)[column][row]; }
    void set(int row, int column, float value) { (*this)[column][row] = value; }
    Vector3 row(int r) const { return {x[r], y[r], z[r]}; }

    Basis operator*(const Basis &o) const { return {xform(o.x), xform(o.y), xform(o.z)}; }
    Basis &operator*=(const Basis &o) { return *this = *this * o; }
    constexpr Vector3 xform(const Vector3 &v) const { return x * v.x + y * v.y + z * v.z; }
    constexpr Vector3 operator*(const Vector3 &v) const { return xform(v); }
    // Multiplies by the transpose: the inverse for an orthonormal basis.
    constexpr Vector3 xform_inv(const Vector3 &v) const { return {x.dot(v), y.dot(v), z.dot(v)}; }
    bool operator==(const Basis &o) const = default;

    float determinant() const;
    Basis transposed() const;
    // Full inverse; a singular basis (determinant 0) gives the zero basis and logs nothing, so
    // callers that can meet one test determinant() first.
    Basis inverse() const;
    // Gram-Schmidt on the columns in the order x, y, z; handedness is kept, so a mirrored basis
    // stays mirrored.
    Basis orthonormalized() const;
    void orthonormalize() { *this = orthonormalized(); }
    bool is_orthonormal() const;

    // Length of each column: the scale along each of the basis's own axes.
    Vector3 column_lengths() const { return {x.length(), y.length(), z.length()}; }
    // Column lengths, all three negated when the basis mirrors (negative determinant).
    Vector3 get_scale() const;

    // YXZ Euler angles in radians of the rotation part (the basis should be orthonormal): in the
    // ordinary case x = asin(-m12), y = atan2(m02, m22), z = atan2(m10, m11); when x is +-90
    // degrees the z angle is 0 and y carries the whole turn about the vertical.
    Vector3 get_euler() const;
    // Replaces the basis by the pure rotation of the given YXZ Euler angles (scale is dropped).
    void set_euler(const Vector3 &euler) { *this = from_euler(euler); }
    Quaternion get_rotation_quaternion() const;

    // Rotation about a world axis (applied after this basis): R(axis) * this.
    Basis rotated(const Vector3 &axis, float angle) const;
    // Rotation about one of this basis's own axes (applied before it): this * R(axis).
    Basis rotated_local(const Vector3 &local_axis, float angle) const;
    Basis scaled(const Vector3 &s) const { return from_scale(s) * *this; }
    Basis scaled_local(const Vector3 &s) const { return *this * from_scale(s); }
    // Spherical interpolation of the rotations, linear interpolation of the column lengths.
    Basis slerp(const Basis &to, float weight) const;

    bool is_equal_approx(const Basis &o) const {
        return x.is_equal_approx(o.x) && y.is_equal_approx(o.y) && z.is_equal_approx(o.z);
    }
    bool is_equal_approx(const Basis &o, float tolerance) const {
        return x.is_equal_approx(o.x, tolerance) && y.is_equal_approx(o.y, tolerance) &&
               z.is_equal_approx(o.z, tolerance);
    }
};

}  // namespace engine
