/*
 * Assembles the cannon's node tree in the object's own frame, with the base at y = 0, the entrance
 * toward +z and the muzzle toward -z. The carriage and the entrance apron hang directly from the
 * root and stay level, while the barrel parts, chamber and muzzle hang from BarrelPivot and tilt
 * with it. Solid parts pair a collision box with a visual box of their own, so a size changed in
 * one has to be changed in the other.
 */
#include "game/modules/cannon/cannon_scene.h"

#include <numbers>

#include "engine/math/basis.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/cannon/cannon.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// Shared by the trunnions and BarrelPivot, so the barrel tilts about the axis on which it appears
// to be mounted.
constexpr float PIVOT_HEIGHT = 1.35f;

// A quarter turn about z lays a part's y axis along x, as the wheels and trunnions need; one about
// x lays it along z, the line of the barrel.
engine::Transform3D turned(const engine::Vector3 &axis, float angle, const engine::Vector3 &at) {
    return engine::Transform3D(engine::Basis::from_axis_angle(axis, angle), at);
}

}  // namespace

engine::Node *build_cannon_scene() {
    using Kit = WorkshopVisuals;
    using V = engine::Vector3;
    auto *root = new Cannon();
    root->set_name("Cannon");
    auto wood = Kit::wood();
    auto iron = Kit::material(Kit::DARK_IRON, 0.75f);
    auto brass = Kit::material(Kit::BRASS, 0.8f);

    // Carriage, cheeks and wheels: solid, so a refused ball stops against the rear.
    auto *carriage = root->create_child<engine::StaticBody3D>("Carriage");
    SceneParts::box_shape(carriage, "Bed", {0, 0.35f, -0.5f}, {1.8f, 0.5f, 3.2f});
    // One block fills the space between both cheeks: its width of 2.1 reaches x = ±1.05, the outer
    // faces of the plates drawn below (0.95 + 0.1).
    SceneParts::box_shape(carriage, "Cheeks", {0, 0.95f, 0}, {2.1f, 0.8f, 1.4f});
    Kit::box(carriage, "Bed", {0, 0.35f, -0.5f}, {1.8f, 0.5f, 3.2f}, wood);
    for (float s : {-1.0f, 1.0f}) {
        Kit::box(carriage, "Cheek", {s * 0.95f, 0.95f, 0}, {0.2f, 0.8f, 1.4f}, wood);
        Kit::box(carriage, "IronStrap", {s * 1.06f, 0.95f, 0}, {0.03f, 0.12f, 1.44f}, iron);
        auto *trunnion = Kit::cylinder(carriage, "Trunnion", {}, 0.2f, 0.16f, iron, 20);
        trunnion->set_transform(turned({0, 0, 1}, PI / 2, {s * 1.12f, PIVOT_HEIGHT, 0}));
        for (float z : {0.55f, -1.45f}) {
            auto *wheel = Kit::cylinder(carriage, "Wheel", {}, 0.45f, 0.16f, wood, 24);
            // The centre height equals the wheel radius, 0.45, so the wheel touches the base at y
            // = 0.
            wheel->set_transform(turned({0, 0, 1}, PI / 2, {s * 1.02f, 0.45f, z}));
            auto *tyre = Kit::ring(carriage, "IronTyre", {}, 0.45f, 0.045f, iron);
            tyre->set_transform(turned({0, 0, 1}, PI / 2, {s * 1.02f, 0.45f, z}));
            auto *hub = Kit::cylinder(carriage, "Hub", {}, 0.11f, 0.2f, brass, 12);
            hub->set_transform(turned({0, 0, 1}, PI / 2, {s * 1.06f, 0.45f, z}));
        }
    }

    auto *pivot = root->create_child<engine::Node3D>("BarrelPivot");
    pivot->set_position({0, PIVOT_HEIGHT, 0});
    auto *visual = pivot->create_child<engine::Node3D>("BarrelVisual");
    // No mesh is given here; the shape that belongs in this frame is the one from
    // Cannon::_tube_mesh().
    Kit::mesh(visual, "Tube", nullptr, {}, iron);
    auto charge = Kit::glow(engine::Color::from_rgba8(0x45, 0xdd, 0xeb), 0.35f);
    auto *ring = Kit::ring(visual, "ChargeRing", {}, 0.81f, 0.06f, charge);
    ring->set_transform(turned({1, 0, 0}, PI / 2, {0, 0, 0.25f}));
    for (float z : {-2.5f, -1.2f, 0.45f}) {
        auto *band = Kit::ring(visual, "BrassBand", {}, 0.78f, 0.045f, brass);
        band->set_transform(turned({1, 0, 0}, PI / 2, {0, 0, z}));
    }
    auto *cascabel = Kit::cylinder(visual, "Breech", {}, 0.6f, 0.08f, iron, 32);
    cascabel->set_transform(turned({1, 0, 0}, PI / 2, {0, 0, 0.59f}));
    pivot->create_child<engine::StaticBody3D>("BarrelCollision");
    pivot->create_child<engine::Node3D>("Chamber")->set_position({0, 0, 0.1f});
    auto *muzzle = pivot->create_child<engine::Node3D>("Muzzle");
    // This lies 0.1 beyond the barrel's front end at -2.65, so the flash sits just outside the
    // tube.
    muzzle->set_position({0, 0, -2.75f});
    auto flash = Kit::glow(engine::Color::from_rgba8(0xff, 0xbc, 0x63), 3.0f);
    auto *fire = Kit::cylinder(muzzle, "Flash", {}, 0.62f, 0.3f, flash, 24);
    fire->set_transform(turned({1, 0, 0}, PI / 2, {}));
    fire->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);

    // The entrance apron behind the carriage and the volume above it.
    auto *apron = root->create_child<engine::StaticBody3D>("EntranceRamp");
    SceneParts::box_shape(apron, "Deck", {0, 0.03f, 2.45f}, {2.0f, 0.06f, 2.1f});
    Kit::box(apron, "Deck", {0, 0.03f, 2.45f}, {2.0f, 0.06f, 2.1f}, wood);
    for (float s : {-1.0f, 1.0f}) {
        SceneParts::box_shape(apron, "Guide", {s * 1.05f, 0.2f, 2.45f}, {0.1f, 0.4f, 2.1f});
        Kit::box(apron, "Guide", {s * 1.05f, 0.2f, 2.45f}, {0.1f, 0.4f, 2.1f}, wood);
        Kit::box(apron, "GuideCap", {s * 1.05f, 0.41f, 2.45f}, {0.14f, 0.03f, 2.14f}, brass);
    }
    auto arrow = Kit::glow(engine::Color::from_rgba8(0x48, 0xe2, 0xef), 0.9f);
    // The two bars form a chevron: their inner ends nearly meet at x = 0, z = 2.19 and the outer
    // ends trail back to z = 2.61, so it points toward the barrel. At y = 0.066 they rest on the
    // deck's top face at 0.06.
    for (float x : {-0.22f, 0.22f}) {
        auto *mark = Kit::box(apron, "EntryMark", {}, {0.6f, 0.012f, 0.09f}, arrow);
        mark->set_transform(
            turned({0, 1, 0}, x < 0 ? -0.75f * PI : -0.25f * PI, {x, 0.066f, 2.4f}));
    }
    // Spans x = ±0.95, just inside the guides, and z = 1.6 to 2.9, which leaves 0.5 between it and
    // the rear of the carriage bed at z = 1.1.
    SceneParts::box_sensor(root, "Intake", {0, 0.7f, 2.25f}, {1.9f, 1.3f, 1.3f});
    // Stays last so that the subtree handed over already contains every part.
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
