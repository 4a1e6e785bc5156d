/*
 * Handles the basis and the origin separately and joins them again in each result, leaving the
 * rotation and scale work to Basis.
 */
#include "engine/math/transform_3d.h"

namespace engine {

// Takes the first three rows of glm's columns; the bottom row is dropped, so a projection does not
// survive.
Transform3D::Transform3D(const glm::mat4 &m)
    : basis(Vector3(glm::vec3(m[0])), Vector3(glm::vec3(m[1])), Vector3(glm::vec3(m[2]))),
      origin(glm::vec3(m[3])) {}

glm::mat4 Transform3D::to_glm() const {
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(basis.x.to_glm(), 0.0f);
    m[1] = glm::vec4(basis.y.to_glm(), 0.0f);
    m[2] = glm::vec4(basis.z.to_glm(), 0.0f);
    m[3] = glm::vec4(origin.to_glm(), 1.0f);
    return m;
}

Transform3D Transform3D::looking_at_from(const Vector3 &eye, const Vector3 &target,
                                         const Vector3 &up) {
    return {Basis::looking_at(target - eye, up), eye};
}

AABB Transform3D::xform(const AABB &box) const {
    Vector3 first = xform(box.get_endpoint(0));
    // Starts as a zero-size box at a real corner, so nothing but transformed corners shapes it.
    AABB result(first, Vector3());
    for (int i = 1; i < 8; ++i) result.expand_to(xform(box.get_endpoint(i)));
    return result;
}

Transform3D Transform3D::affine_inverse() const {
    Basis inv = basis.inverse();
    // Solving q = B * p + o for p gives inv * q + inv * (-o), hence this origin.
    return {inv, inv.xform(-origin)};
}

Transform3D Transform3D::inverse() const {
    // With a uniform scale of 2, the transpose times the basis would scale by 4 instead of 1.
    Basis inv = basis.transposed();
    return {inv, inv.xform(-origin)};
}

Transform3D Transform3D::looking_at(const Vector3 &target, const Vector3 &up) const {
    return looking_at_from(origin, target, up);
}

Transform3D Transform3D::rotated(const Vector3 &axis, float angle) const {
    Basis r = Basis::from_axis_angle(axis, angle);
    return {r * basis, r.xform(origin)};
}

}  // namespace engine
