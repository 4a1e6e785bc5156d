// A 3D vector of floats: positions, directions, velocities, per-axis scales and Euler angles.
#pragma once

#include <cmath>

#include <glm/vec3.hpp>

#include "engine/math/math_funcs.h"

namespace engine {

// Holds three floats by value, with arithmetic done component by component and compound
// assignments built on the plain operators. The geometric methods are made from dot(), cross() and
// length_squared(), and return new vectors. Axes are right-handed with y up and angles are in
// radians. Methods that take an axis or a normal expect unit length and do not normalize it, while
// project_onto() accepts any length.
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit constexpr Vector3(const glm::vec3 &v) : x(v.x), y(v.y), z(v.z) {}
    constexpr glm::vec3 to_glm() const { return {x, y, z}; }

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    // The engine's forward is -z: cameras and looking-at frames face along it.
    static constexpr Vector3 forward() { return {0, 0, -1}; }
    static constexpr Vector3 back() { return {0, 0, 1}; }

    // Index 0 is x, 1 is y and any other value gives z, without a range check.
    constexpr float &operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    constexpr float operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }

    constexpr Vector3 operator+(const Vector3 &o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vector3 operator-(const Vector3 &o) const { return {x - o.x, y - o.y, z - o.z}; }
    // Multiplies per component, as per-axis scaling needs; dot() and cross() are the vector
    // products.
    constexpr Vector3 operator*(const Vector3 &o) const { return {x * o.x, y * o.y, z * o.z}; }
    constexpr Vector3 operator/(const Vector3 &o) const { return {x / o.x, y / o.y, z / o.z}; }
    constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 &operator+=(const Vector3 &o) { return *this = *this + o; }
    constexpr Vector3 &operator-=(const Vector3 &o) { return *this = *this - o; }
    constexpr Vector3 &operator*=(const Vector3 &o) { return *this = *this * o; }
    constexpr Vector3 &operator/=(const Vector3 &o) { return *this = *this / o; }
    constexpr Vector3 &operator*=(float s) { return *this = *this * s; }
    constexpr Vector3 &operator/=(float s) { return *this = *this / s; }
    // Exact comparison, so rounding in a computed vector is enough to make it fail.
    constexpr bool operator==(const Vector3 &o) const = default;

    constexpr float dot(const Vector3 &o) const { return x * o.x + y * o.y + z * o.z; }
    // The order sets the sign: right() cross up() is back(), and swapped it is forward(). Parallel
    // vectors give zero.
    constexpr Vector3 cross(const Vector3 &o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    constexpr float length_squared() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(length_squared()); }
    // The zero vector stays zero instead of becoming NaN.
    Vector3 normalized() const {
        float l = length();
        // Only a length of exactly zero is caught; other lengths are divided through.
        return l == 0.0f ? Vector3() : Vector3(x / l, y / l, z / l);
    }
    bool is_normalized() const {
        // Compares the squared length to save a root, so the tolerance is on the square as well.
        return engine::is_equal_approx(length_squared(), 1.0f, UNIT_EPSILON);
    }
    float distance_to(const Vector3 &o) const { return (o - *this).length(); }
    // Orders distances the same way as distance_to() without the square root; a limit compared
    // with it must be squared too.
    float distance_squared_to(const Vector3 &o) const { return (o - *this).length_squared(); }
    // Unsigned angle in radians, robust near 0 and pi where acos loses precision.
    float angle_to(const Vector3 &o) const { return std::atan2(cross(o).length(), dot(o)); }
    // Moves in a straight line without clamping the weight, so unit length is not kept: halfway
    // from (1, 0, 0) to (0, 1, 0) is (0.5, 0.5, 0), about 0.707 long.
    constexpr Vector3 lerp(const Vector3 &to, float weight) const {
        return {x + (to.x - x) * weight, y + (to.y - y) * weight, z + (to.z - z) * weight};
    }
    Vector3 abs() const { return {std::fabs(x), std::fabs(y), std::fabs(z)}; }
    // Works per component, so the result may equal neither input: (1, 5, 0) and (2, 3, 0) give (1,
    // 3, 0). When either component is NaN the comparison fails and the one from `o` is taken.
    constexpr Vector3 min(const Vector3 &o) const {
        return {x < o.x ? x : o.x, y < o.y ? y : o.y, z < o.z ? z : o.z};
    }
    constexpr Vector3 max(const Vector3 &o) const {
        return {x > o.x ? x : o.x, y > o.y ? y : o.y, z > o.z ? z : o.z};
    }
    // Right-handed rotation of this vector about a unit axis.
    Vector3 rotated(const Vector3 &axis, float angle) const {
        float s = std::sin(angle), c = std::cos(angle);
        // Rodrigues' formula: the first two terms turn the part across the axis, and the last
        // restores the part along it. right() turned a quarter about up() becomes about (0, 0,
        // -1). An axis that is not of unit length would distort the result.
        return *this * c + axis.cross(*this) * s + axis * (axis.dot(*this) * (1.0f - c));
    }
    Vector3 project_onto(const Vector3 &onto) const {
        float l2 = onto.length_squared();
        // Dividing by the squared length makes the length of `onto` irrelevant: (3, 4, 0) onto (2,
        // 0, 0) is 2 * (6 / 4) = 3 along x. A zero `onto` gives zero instead of a division by
        // zero.
        return l2 == 0.0f ? Vector3() : onto * (dot(onto) / l2);
    }
    // Removes the component along the unit `normal`.
    constexpr Vector3 slide(const Vector3 &normal) const { return *this - normal * dot(normal); }
    // Mirrors the vector off the plane of the unit `normal` (a ball bouncing off a wall).
    constexpr Vector3 bounce(const Vector3 &normal) const {
        // Taking the normal part away once would leave the slide; twice reverses it. (1, -1, 0)
        // off the normal (0, 1, 0) becomes (1, 1, 0).
        return *this - normal * (2.0f * dot(normal));
    }
    bool is_equal_approx(const Vector3 &o) const {
        return engine::is_equal_approx(x, o.x) && engine::is_equal_approx(y, o.y) &&
               engine::is_equal_approx(z, o.z);
    }
    bool is_equal_approx(const Vector3 &o, float tolerance) const {
        // The tolerance is applied on each axis, not to the distance between the vectors.
        return engine::is_equal_approx(x, o.x, tolerance) &&
               engine::is_equal_approx(y, o.y, tolerance) &&
               engine::is_equal_approx(z, o.z, tolerance);
    }
    bool is_zero_approx() const {
        return engine::is_zero_approx(x) && engine::is_zero_approx(y) && engine::is_zero_approx(z);
    }
    // One NaN or infinite component, such as after dividing by zero, makes the whole vector fail.
    bool is_finite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

constexpr Vector3 operator*(float s, const Vector3 &v) {
    return v * s;
}

}  // namespace engine
