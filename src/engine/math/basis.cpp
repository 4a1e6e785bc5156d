#include "engine/math/basis.h"

#include <cmath>

namespace engine {

namespace {

// Below this cosine of the x angle the y and z turns act about the same axis (gimbal lock).
constexpr double GIMBAL_COSINE = 1e-5;

}  // namespace

Basis::Basis(const Quaternion &q) {
    float d = q.length_squared();
    float s = d == 0.0f ? 0.0f : 2.0f / d;
    float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    x = {1.0f - (yy + zz), xy + wz, xz - wy};
    y = {xy - wz, 1.0f - (xx + zz), yz + wx};
    z = {xz + wy, yz - wx, 1.0f - (xx + yy)};
}

Basis::Basis(const glm::mat3 &m) : x(m[0]), y(m[1]), z(m[2]) {}

glm::mat3 Basis::to_glm() const {
    return glm::mat3(x.to_glm(), y.to_glm(), z.to_glm());
}

Basis Basis::from_axis_angle(const Vector3 &axis, float angle) {
    Vector3 u = axis.normalized();
    double s = std::sin(static_cast<double>(angle)), c = std::cos(static_cast<double>(angle));
    double t = 1.0 - c;
    double ux = u.x, uy = u.y, uz = u.z;
    auto f = [](double v) { return static_cast<float>(v); };
    return {{f(t * ux * ux + c), f(t * ux * uy + s * uz), f(t * ux * uz - s * uy)},
            {f(t * ux * uy - s * uz), f(t * uy * uy + c), f(t * uy * uz + s * ux)},
            {f(t * ux * uz + s * uy), f(t * uy * uz - s * ux), f(t * uz * uz + c)}};
}

Basis Basis::from_euler(const Vector3 &euler) {
    // Built in double so that stored angles compose to the same float basis on every call.
    double cx = std::cos(static_cast<double>(euler.x)), sx = std::sin(static_cast<double>(euler.x));
    double cy = std::cos(static_cast<double>(euler.y)), sy = std::sin(static_cast<double>(euler.y));
    double cz = std::cos(static_cast<double>(euler.z)), sz = std::sin(static_cast<double>(euler.z));
    // R = Ry * Rx * Rz, written out by rows (m_rc).
    double m00 = cy * cz + sy * sx * sz, m01 = -cy * sz + sy * sx * cz, m02 = sy * cx;
    double m10 = cx * sz, m11 = cx * cz, m12 = -sx;
    double m20 = -sy * cz + cy * sx * sz, m21 = sy * sz + cy * sx * cz, m22 = cy * cx;
    auto f = [](double v) { return static_cast<float>(v); };
    return {{f(m00), f(m10), f(m20)}, {f(m01), f(m11), f(m21)}, {f(m02), f(m12), f(m22)}};
}

Basis Basis::rotation_between(const Vector3 &from, const Vector3 &to) {
    return Basis(Quaternion::from_to(from, to));
}

Basis Basis::looking_at(const Vector3 &direction, const Vector3 &up) {
    Vector3 back = -direction.normalized();
    if (back == Vector3()) return {};
    Vector3 side = up.cross(back);
    if (side.length_squared() < CMP_EPSILON * CMP_EPSILON) {
        // The hint is parallel to the direction (or zero): use the world axis least aligned
        // with it, so the frame is still well defined.
        Vector3 a = back.abs();
        Vector3 hint = (a.x <= a.y && a.x <= a.z) ? Vector3(1, 0, 0)
                       : (a.y <= a.z)             ? Vector3(0, 1, 0)
                                                  : Vector3(0, 0, 1);
        side = hint.cross(back);
    }
    side = side.normalized();
    return {side, back.cross(side), back};
}

float Basis::determinant() const {
    return x.dot(y.cross(z));
}

Basis Basis::transposed() const {
    return {row(0), row(1), row(2)};
}

Basis Basis::inverse() const {
    // Rows of the inverse are the cross products of column pairs divided by the determinant.
    Vector3 r0 = y.cross(z), r1 = z.cross(x), r2 = x.cross(y);
    float det = x.dot(r0);
    if (det == 0.0f) return Basis(Vector3(), Vector3(), Vector3());
    float inv = 1.0f / det;
    return Basis(r0 * inv, r1 * inv, r2 * inv).transposed();
}

Basis Basis::orthonormalized() const {
    Vector3 nx = x.normalized();
    Vector3 ny = (y - nx * nx.dot(y)).normalized();
    Vector3 nz = (z - nx * nx.dot(z) - ny * ny.dot(z)).normalized();
    return {nx, ny, nz};
}

bool Basis::is_orthonormal() const {
    return (*this * transposed()).is_equal_approx(Basis(), UNIT_EPSILON);
}

Vector3 Basis::get_scale() const {
    Vector3 lengths = column_lengths();
    return determinant() < 0.0f ? -lengths : lengths;
}

Vector3 Basis::get_euler() const {
    double m01 = at(0, 1), m00 = at(0, 0), m02 = at(0, 2), m22 = at(2, 2);
    double m10 = at(1, 0), m11 = at(1, 1), m12 = at(1, 2);
    // cos(x) from the two entries that carry it, which is far more precise near +-90 degrees
    // than asin(-m12) alone.
    double cos_x = std::sqrt(m02 * m02 + m22 * m22);
    double ex = std::atan2(-m12, cos_x);
    double ey, ez;
    if (cos_x > GIMBAL_COSINE) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else if (m12 < 0.0) {
        // x = +90: the matrix only holds y - z; put it all in y.
        ey = std::atan2(m01, m00);
        ez = 0.0;
    } else {
        // x = -90: the matrix only holds y + z.
        ey = std::atan2(-m01, m00);
        ez = 0.0;
    }
    return {static_cast<float>(ex), static_cast<float>(ey), static_cast<float>(ez)};
}

Quaternion Basis::get_rotation_quaternion() const {
    Basis m = orthonormalized();
    if (m.determinant() < 0.0f) m = Basis(-m.x, -m.y, -m.z);
    return Quaternion::from_basis(m);
}

Basis Basis::rotated(const Vector3 &axis, float angle) const {
    return from_axis_angle(axis, angle) * *this;
}

Basis Basis::rotated_local(const Vector3 &local_axis, float angle) const {
    return *this * from_axis_angle(local_axis, angle);
}

Basis Basis::slerp(const Basis &to, float weight) const {
    Quaternion from_q = get_rotation_quaternion(), to_q = to.get_rotation_quaternion();
    Basis b(from_q.slerp(to_q, weight));
    Vector3 s = column_lengths().lerp(to.column_lengths(), weight);
    return {b.x * s.x, b.y * s.y, b.z * s.z};
}

}  // namespace engine
