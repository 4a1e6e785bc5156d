// A 2D vector of floats: screen positions, sizes, texture coordinates, stick axes.
#pragma once

#include <cmath>

#include <glm/vec2.hpp>

#include "engine/math/math_funcs.h"

namespace engine {

// Holds two floats by value and does its arithmetic component by component, with the compound
// assignments built on the plain operators. Angles are in radians. Lengths, distances and
// normalizing all rest on length_squared(). The approximate tests call the free functions of the
// engine namespace by their qualified names, because the members of the same name would hide them.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    // Explicit, so a glm vector is not converted unnoticed.
    explicit constexpr Vector2(const glm::vec2 &v) : x(v.x), y(v.y) {}
    constexpr glm::vec2 to_glm() const { return {x, y}; }

    // Index 0 is x and any other value gives y; there is no range check.
    constexpr float &operator[](int axis) { return axis == 0 ? x : y; }
    constexpr float operator[](int axis) const { return axis == 0 ? x : y; }

    constexpr Vector2 operator+(const Vector2 &o) const { return {x + o.x, y + o.y}; }
    constexpr Vector2 operator-(const Vector2 &o) const { return {x - o.x, y - o.y}; }
    // Multiplies per component; dot() gives the scalar product.
    constexpr Vector2 operator*(const Vector2 &o) const { return {x * o.x, y * o.y}; }
    constexpr Vector2 operator/(const Vector2 &o) const { return {x / o.x, y / o.y}; }
    constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 &operator+=(const Vector2 &o) { return *this = *this + o; }
    constexpr Vector2 &operator-=(const Vector2 &o) { return *this = *this - o; }
    constexpr Vector2 &operator*=(const Vector2 &o) { return *this = *this * o; }
    constexpr Vector2 &operator/=(const Vector2 &o) { return *this = *this / o; }
    constexpr Vector2 &operator*=(float s) { return *this = *this * s; }
    constexpr Vector2 &operator/=(float s) { return *this = *this / s; }
    // Exact comparison; computed values are better compared with is_equal_approx().
    constexpr bool operator==(const Vector2 &o) const = default;

    constexpr float dot(const Vector2 &o) const { return x * o.x + y * o.y; }
    // The z of the 3D cross product: positive when `o` lies counter-clockwise of this.
    constexpr float cross(const Vector2 &o) const { return x * o.y - y * o.x; }
    // Needs no square root, which is enough for comparing lengths.
    constexpr float length_squared() const { return x * x + y * y; }
    float length() const { return std::sqrt(length_squared()); }
    // The zero vector stays zero instead of becoming NaN.
    Vector2 normalized() const {
        float l = length();
        return l == 0.0f ? Vector2() : Vector2(x / l, y / l);
    }
    bool is_normalized() const {
        // The tolerance applies to the squared length, where a small error in length counts about
        // double.
        return engine::is_equal_approx(length_squared(), 1.0f, UNIT_EPSILON);
    }
    float distance_to(const Vector2 &o) const { return (o - *this).length(); }
    float angle() const { return std::atan2(y, x); }
    // The weight is not clamped: 1.5 between 0 and 10 gives 15.
    constexpr Vector2 lerp(const Vector2 &to, float weight) const {
        return {x + (to.x - x) * weight, y + (to.y - y) * weight};
    }
    Vector2 abs() const { return {std::fabs(x), std::fabs(y)}; }
    Vector2 rotated(float angle) const {
        float s = std::sin(angle), c = std::cos(angle);
        // A positive angle turns +x towards +y, so (1, 0) by a quarter turn becomes about (0, 1).
        return {x * c - y * s, x * s + y * c};
    }
    bool is_equal_approx(const Vector2 &o) const {
        return engine::is_equal_approx(x, o.x) && engine::is_equal_approx(y, o.y);
    }
    bool is_zero_approx() const { return engine::is_zero_approx(x) && engine::is_zero_approx(y); }
};

// Lets the scalar stand on the left.
constexpr Vector2 operator*(float s, const Vector2 &v) {
    return v * s;
}

}  // namespace engine
