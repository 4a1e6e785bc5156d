// Scalar helpers shared by the math value types: tolerances, angle units, approximate compares.
#pragma once

#include <cmath>

namespace engine {

inline constexpr float MATH_PI = 3.14159265358979323846f;
inline constexpr float MATH_TAU = 6.28318530717958647692f;
// Tolerance for float compares of unit-scale values (matrix entries, unit vectors).
inline constexpr float CMP_EPSILON = 0.00001f;
// Looser tolerance for results that went through several float operations.
inline constexpr float UNIT_EPSILON = 0.001f;

constexpr float deg_to_rad(float degrees) {
    return degrees * (MATH_PI / 180.0f);
}
constexpr double deg_to_rad(double degrees) {
    return degrees * (3.14159265358979323846 / 180.0);
}
constexpr float rad_to_deg(float radians) {
    return radians * (180.0f / MATH_PI);
}
constexpr double rad_to_deg(double radians) {
    return radians * (180.0 / 3.14159265358979323846);
}

inline bool is_equal_approx(float a, float b) {
    if (a == b) return true;
    // Relative tolerance for large values, absolute near zero.
    float tolerance = CMP_EPSILON * std::fabs(a);
    if (tolerance < CMP_EPSILON) tolerance = CMP_EPSILON;
    return std::fabs(a - b) < tolerance;
}
inline bool is_equal_approx(float a, float b, float tolerance) {
    return a == b || std::fabs(a - b) < tolerance;
}
inline bool is_zero_approx(float value) {
    return std::fabs(value) < CMP_EPSILON;
}

}  // namespace engine
