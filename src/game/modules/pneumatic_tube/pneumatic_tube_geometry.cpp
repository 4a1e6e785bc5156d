/*
 * Builds the visible and solid parts of one tube piece from a function that gives the pipe's frame
 * at a distance from 0 to `length`. Sampling that one function for the glass, walls, collars,
 * rails, pylons and intake keeps them aligned on any curve. The shell is swept first, because its
 * triangles serve both as the glass and as the collision wall. Everything hangs under one new
 * group node that has no parent yet, and the returned parts point into that group, so the caller
 * must attach the group and drop those pointers when it is freed.
 */
#include "game/modules/pneumatic_tube/pneumatic_tube_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "engine/math/basis.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/concave_polygon_shape_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

using engine::Basis;
using engine::Transform3D;
using engine::Vector3;
using Kit = WorkshopVisuals;

constexpr float PI = std::numbers::pi_v<float>;

// Pads the index to two digits, so "BrassCollar" with 3 gives "BrassCollar03". A name too long for
// the buffer is cut off, not written past its end.
std::string numbered(const char *name, int index) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%02d", name, index);
    return text;
}

// The kit's rings and cylinders stand along y; turned a quarter about the frame's x axis they lie
// across the pipe.
Transform3D across(const Transform3D &frame, const Vector3 &offset = {}) {
    // The turn is multiplied on the right, so it happens in the frame's own axes. The offset uses
    // the unturned frame: negative z moves a part ahead along the path, positive z moves it back.
    return {frame.basis * Basis::from_axis_angle({1, 0, 0}, PI / 2), frame.xform(offset)};
}

// The frame's heading alone (no pitch or roll), for the parts that stand on the floor.
Basis heading_of(const Transform3D &frame) {
    Vector3 ahead = -frame.basis.z;
    ahead.y = 0.0f;
    // The limit is on the squared length, so it means a horizontal part shorter than 0.0001. The
    // frame's up is perpendicular to its heading, so on a vertical stretch it lies level and can
    // give a direction.
    if (ahead.length_squared() < 1e-8f) {  // a vertical stretch: the frame's up points ahead
        ahead = frame.basis.y;
        ahead.y = 0.0f;
    }
    // Reached when neither axis has a level part, as with a collapsed frame. The identity basis
    // avoids normalizing a zero vector.
    if (ahead.length_squared() < 1e-8f) return {};
    return Basis::looking_at(ahead.normalized(), Vector3::up());
}

// Returns the mesh it was given, so that placing a part can be nested inside the call that records
// it as a mouth part.
engine::MeshInstance3D *placed(engine::MeshInstance3D *mesh, const Transform3D &at) {
    mesh->set_transform(at);
    return mesh;
}

}  // namespace

std::shared_ptr<engine::Mesh> PneumaticTubeGeometry::shell_mesh(const FrameAt &frame,
                                                                float length) {
    // At least 12 steps keep a short bend round; longer pieces add steps so that none exceeds
    // SHELL_STEP.
    const int steps = std::max(12, static_cast<int>(std::ceil(length / SHELL_STEP)));
    constexpr float RADIUS = 1.1f;
    engine::MeshArrays arrays;
    arrays.vertices.reserve(static_cast<std::size_t>(steps) * SHELL_SECTORS * 6);
    auto vertex = [&](const Transform3D &f, float angle) {
        const Vector3 around(std::cos(angle), std::sin(angle), 0.0f);
        // The circle lies in the frame's xy plane, across the path. Its radius is a local copy of
        // the value of PneumaticTube::SHELL_RADIUS, so the two must change together.
        arrays.vertices.push_back(f.xform(around * RADIUS));
        arrays.normals.push_back(f.basis.xform(around).normalized());
    };
    for (int k = 0; k < steps; ++k) {
        // One step's end and the next step's start come from the same expression, so neighbouring
        // bands share exact positions and leave no crack.
        const Transform3D f0 = frame(length * static_cast<float>(k) / static_cast<float>(steps));
        const Transform3D f1 =
            frame(length * static_cast<float>(k + 1) / static_cast<float>(steps));
        for (int j = 0; j < SHELL_SECTORS; ++j) {
            const float a = 2 * PI * static_cast<float>(j) / SHELL_SECTORS;
            const float b = 2 * PI * static_cast<float>(j + 1) / SHELL_SECTORS;
            vertex(f0, a), vertex(f0, b), vertex(f1, b);
            vertex(f0, a), vertex(f1, b), vertex(f1, a);
        }
    }
    // Must run before the arrays are moved into the mesh, as they are not usable afterwards.
    SceneParts::face_along_normals(arrays);
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface_from_arrays(engine::PrimitiveType::Triangles, std::move(arrays));
    return mesh;
}

PneumaticTubeGeometry::Parts PneumaticTubeGeometry::build(const FrameAt &frame, float length,
                                                          bool supports) {
    Parts parts;
    auto *group = new engine::Node3D();
    group->set_name(GROUP_NAME);
    parts.group = group;

    auto glass = Kit::material(engine::Color(0.42f, 0.84f, 0.88f, 0.12f), 0.1f);
    glass->transparency = engine::StandardMaterial::Transparency::Alpha;
    // With culling off, the glass is drawn from inside the pipe as well as from outside.
    glass->cull = engine::CullMode::Disabled;
    glass->roughness = 0.18f;
    auto brass = Kit::material(engine::Color::from_rgb24(0xb68339), 0.72f);
    auto dark = Kit::material(engine::Color::from_rgb24(0x12313a), 0.6f);
    auto light = Kit::material(engine::Color::from_rgb24(0x46dce9), 0.15f);
    light->emission_enabled = true;
    light->emission = engine::Color::from_rgb24(0x39cadb);
    light->emission_energy_multiplier = 0.6f;
    // The seams and air pulses share this one material, so a change made through the returned
    // pointer shows on all of them at once.
    parts.light = light;
    auto wood = Kit::wood();

    // The glass, and the same triangles as a hollow wall that holds the ball from either side.
    std::shared_ptr<engine::Mesh> shell = shell_mesh(frame, length);
    auto *glass_node = Kit::mesh(group, "TransparentShell", shell, {}, glass);
    glass_node->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    auto *walls = group->create_child<engine::StaticBody3D>("HollowTubeWalls");
    walls->set_collision_layer(SceneParts::COURSE_LAYER);
    walls->set_collision_mask(SceneParts::COURSE_LAYER);
    auto *wall_shape = walls->create_child<engine::CollisionShape3D>("OpenEndedShell");
    wall_shape->set_shape(std::make_shared<engine::ConcavePolygonShape3D>(shell->get_faces()));
    parts.walls = walls;

    // Collars, with the mouths at both ends.
    const int collars = std::max(2, static_cast<int>(std::ceil(length / 2.4f)));
    // The count is of gaps, so the loop runs once more and both ends get a collar. A 6 m pipe has
    // 3 gaps, with collars at 0, 2, 4 and 6 m; a 2 m pipe is raised to 2 gaps, with collars at 0,
    // 1 and 2 m.
    for (int i = 0; i <= collars; ++i) {
        const Transform3D f = frame(length * static_cast<float>(i) / static_cast<float>(collars));
        const bool last = i == collars;
        // Records the collar, seam and rivets of the last collar as outlet parts. Those at the
        // entrance are not recorded; there the list holds just the wooden ring and the lip.
        auto mouth = [&](engine::Node3D *part) {
            if (last) parts.mouths.emplace_back(part, true);
        };
        mouth(placed(Kit::ring(group, numbered("BrassCollar", i), {}, 1.13f, 0.047f, brass),
                     across(f)));
        mouth(placed(Kit::ring(group, numbered("CyanSeam", i), {}, 1.135f, 0.012f, light),
                     across(f, {0, 0, -0.09f})));
        // The diagonals keep the rivets clear of the side rails, which run at 0 and 180 degrees.
        for (float degrees : {45.0f, 135.0f, 225.0f, 315.0f}) {
            const float a = degrees * PI / 180.0f;
            mouth(placed(Kit::cylinder(group, "CollarRivet", {}, 0.045f, 0.08f, dark, 6),
                         across(f, {1.135f * std::cos(a), 1.135f * std::sin(a), 0})));
        }
        if (i != 0 && !last) continue;
        auto *wood_mouth =
            placed(Kit::ring(group, "WoodMouth", {}, 1.2f, 0.16f, wood), across(f, {0, 0, 0.1f}));
        auto *lip = placed(Kit::ring(group, "DarkMouthLip", {}, 1.25f, 0.055f, dark),
                           across(f, {0, 0, 0.1f}));
        // The flag tells the ends apart: false for the entrance, true for the outlet.
        parts.mouths.emplace_back(wood_mouth, last);
        parts.mouths.emplace_back(lip, last);
    }

    // Brass rails along both sides, as a chain of straight bars from frame to frame.
    const int bars = std::max(8, static_cast<int>(std::ceil(length / 0.8f)));
    for (float side : {1.0f, -1.0f}) {
        Vector3 from = frame(0.0f).xform({1.13f * side, 0, 0});
        for (int i = 1; i <= bars; ++i) {
            const Vector3 to = frame(length * static_cast<float>(i) / static_cast<float>(bars))
                                   .xform({1.13f * side, 0, 0});
            const float span = from.distance_to(to);
            // Skips bars too short to give a direction, which also avoids dividing by zero.
            if (span > 1e-5f) {
                auto *rail = Kit::box(group, "LongitudinalRail", {}, {0.027f, 0.027f, span}, brass);
                const Vector3 along = (to - from) / span;
                // looking_at needs an up hint that is not parallel to the direction, so bars
                // within about 14 degrees of vertical use the x axis instead.
                const Vector3 hint =
                    std::fabs(along.dot(Vector3::up())) > 0.97f ? Vector3::right() : Vector3::up();
                rail->set_transform({Basis::looking_at(along, hint), (from + to) * 0.5f});
            }
            // Stays outside the check, so the next bar starts at this sample even when a bar was
            // skipped.
            from = to;
        }
    }

    // Wooden pylons standing on the piece's own floor.
    if (supports) {
        for (float fraction : {0.0f, 0.34f, 0.67f, 1.0f}) {
            const Transform3D f = frame(length * fraction);
            const Basis heading = heading_of(f);
            // The pylon reaches from y = 0 to the pipe's centre line: with the centre at 3, the
            // box is 3 high and centred at 1.5. The minimum keeps the box from vanishing when the
            // pipe lies at or below the floor.
            const float height = std::max(0.08f, f.origin.y);
            for (float side : {1.0f, -1.0f}) {
                // At 1.27 to the side, a pylon 0.2 wide has its inner face at 1.17, just outside
                // the 1.1 shell of a level pipe.
                const Vector3 at = f.origin + f.basis.x.normalized() * (1.27f * side);
                Kit::box(group, "WoodPylon", {}, {0.2f, height, 0.4f}, wood)
                    ->set_transform({heading, {at.x, height * 0.5f, at.z}});
                Kit::box(group, "PylonFoot", {}, {0.4f, 0.14f, 0.64f}, dark)
                    ->set_transform({heading, {at.x, 0.07f, at.z}});
                Kit::box(group, "PylonClamp", {}, {0.3f, 0.18f, 0.46f}, brass)
                    ->set_transform({heading, {at.x, f.origin.y, at.z}});
            }
        }
    }

    // The count must match PneumaticTube::AIR_PULSES. The rings get no place along the path here,
    // and their 1.03 radius keeps them inside the glass.
    for (int i = 0; i < 8; ++i)
        parts.pulses[static_cast<std::size_t>(i)] =
            Kit::ring(group, numbered("AirPulse", i), {}, 1.03f, 0.01f, light);

    // The intake: a ball volume just before the entrance, against the entry direction.
    const Transform3D start = frame(0.0f);
    auto *intake = group->create_child<engine::Area3D>("Intake");
    // On no layer itself, the area only detects bodies on the course layer.
    intake->set_collision_layer(0);
    intake->set_collision_mask(SceneParts::COURSE_LAYER);
    // The frame's z points back against the flow, so this sits in front of the mouth. Normalizing
    // keeps the lead the same if the frame is scaled.
    intake->set_position(start.origin + start.basis.z.normalized() * INTAKE_LEAD);
    intake->create_child<engine::CollisionShape3D>("Shape")->set_shape(
        std::make_shared<engine::SphereShape3D>(INTAKE_RADIUS));
    parts.intake = intake;
    return parts;
}

}  // namespace velmora
