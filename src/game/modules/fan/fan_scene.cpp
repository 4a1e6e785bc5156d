/*
 * Assembles the Fan node with its platform, sensor, housing, rotor and air rings. Fan::_ready
 * looks up WindCandidates, Rotor, Air and Platform by name and takes the first collision shape
 * under the sensor, so a rename here must be matched there. The face lies at y = 0, with the
 * platform below it and the wind going up. The column gets no shape and the rings no placement
 * here, because Fan sets both from its length and radius.
 */
#include "game/modules/fan/fan_scene.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "engine/math/basis.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/torus_mesh.h"
#include "game/modules/fan/fan.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float HOUSING_RADIUS = 1.75f;
constexpr float HOUSING_DEPTH = 0.42f;

}  // namespace

engine::Node *build_fan_scene() {
    using Kit = WorkshopVisuals;
    auto *root = new Fan();
    root->set_name("Fan");

    auto *platform = root->create_child<engine::StaticBody3D>("Platform");
    // The cylinder is centred on its position, so half the depth down puts its top at y = 0 and
    // its bottom at -0.42.
    SceneParts::cylinder_shape(platform, "Shape", {0, -HOUSING_DEPTH / 2, 0}, HOUSING_RADIUS,
                               HOUSING_DEPTH);

    auto *sensor = root->create_child<engine::Area3D>("WindCandidates");
    // On no layer, the sensor cannot be found by others; its mask still lets it find bodies on the
    // course layer.
    sensor->set_collision_layer(0);
    sensor->set_collision_mask(SceneParts::COURSE_LAYER);
    sensor->create_child<engine::CollisionShape3D>("Column");

    auto wood = Kit::wood();
    auto iron = Kit::material(Kit::DARK_IRON, 0.7f);
    auto brass = Kit::material(Kit::BRASS, 0.8f);
    auto *housing = root->create_child<engine::Node3D>("Housing");
    Kit::cylinder(housing, "Drum", {0, -HOUSING_DEPTH / 2, 0}, HOUSING_RADIUS, HOUSING_DEPTH, iron,
                  40);
    Kit::ring(housing, "WoodCollar", {0, -0.01f, 0}, HOUSING_RADIUS + 0.06f, 0.12f, wood);
    Kit::ring(housing, "BrassBand", {0, 0.02f, 0}, HOUSING_RADIUS - 0.12f, 0.035f, brass);
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * PI / 4 + PI / 8;
        Kit::bolt(housing, {1.78f * std::cos(a), 0.1f, 1.78f * std::sin(a)}, brass, false);
    }
    for (int i = -3; i <= 3; ++i) {
        const float x = static_cast<float>(i) * 0.42f;
        // Half the chord of the drum at x, less a margin of 0.1. The outermost bar has x = 1.26
        // and a half length of about 1.11. x must stay below HOUSING_RADIUS, or the root is of a
        // negative number.
        const float half = std::sqrt(HOUSING_RADIUS * HOUSING_RADIUS - x * x) - 0.1f;
        Kit::box(housing, "GrilleBar", {x, 0.005f, 0}, {0.05f, 0.03f, 2 * half}, iron);
    }
    Kit::cylinder(housing, "Hub", {0, 0.0f, 0}, 0.24f, 0.06f, brass, 24);

    auto *rotor = root->create_child<engine::Node3D>("Rotor");
    rotor->set_position({0, -0.16f, 0});
    for (int i = 0; i < 4; ++i) {
        auto *blade = Kit::box(rotor, "Blade", {}, {1.4f, 0.03f, 0.42f}, wood);
        const float a = static_cast<float>(i) * PI / 2;
        // The right factor acts first: the blade is pitched about its own long axis, then turned
        // to its place around the hub.
        const engine::Basis turn = engine::Basis::from_axis_angle(engine::Vector3::up(), a) *
                                   engine::Basis::from_axis_angle(engine::Vector3::right(), 0.35f);
        // The sine is negated because a positive turn about +y carries +x toward -z. Each blade
        // then points outward, from 0.08 to 1.48 from the axis.
        blade->set_transform(
            engine::Transform3D(turn, {0.78f * std::cos(a), 0, -0.78f * std::sin(a)}));
    }

    auto air_glow = Kit::glow(engine::Color(0.28f, 0.89f, 0.94f, 0.55f), 1.3f);
    air_glow->transparency = engine::StandardMaterial::Transparency::Alpha;
    air_glow->shadows_disabled = true;
    auto ring_mesh = std::make_shared<engine::TorusMesh>();
    ring_mesh->set_inner_radius(0.95f);
    // With an outer radius of 1, the scale Fan gives a ring is its radius in fan units.
    ring_mesh->set_outer_radius(1.0f);
    ring_mesh->set_rings(48);
    ring_mesh->set_ring_segments(6);
    auto *air = root->create_child<engine::Node3D>("Air");
    for (int i = 0; i < 5; ++i) {
        engine::MeshInstance3D *ring = Kit::mesh(air, "AirRing", ring_mesh, {}, air_glow);
        ring->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    }
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
