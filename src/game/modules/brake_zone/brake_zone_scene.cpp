/*
 * Builds the stop pad's node tree: collision and sensor, then the pad, then the lights. BrakeZone
 * finds its parts by path when it becomes ready, so "Platform", "Candidates" and the light names
 * under "Details" must match the ones it looks up; a renamed light would simply stop changing
 * colour.
 */
#include "game/modules/brake_zone/brake_zone_scene.h"

#include <numbers>

#include "engine/math/basis.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/brake_zone/brake_zone.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

constexpr float TOP = 0.08f;
constexpr float OUTER = 4.5f;

}  // namespace

engine::Node *build_brake_zone_scene() {
    using Kit = WorkshopVisuals;
    auto *root = new BrakeZone();
    root->set_name("BrakeZone");

    auto *platform = root->create_child<engine::StaticBody3D>("Platform");
    platform->set_position({0, TOP, 0});
    // Spans heights 0 to 0.08, which puts the platform node's origin on the top face.
    SceneParts::box_shape(platform, "Shape", {0, -TOP / 2, 0}, {OUTER, TOP, OUTER});
    // Reaches from -0.02 to 1.58, so a ball is noted before it lands.
    SceneParts::box_sensor(root, "Candidates", {0, TOP + 0.7f, 0}, {4.4f, 1.6f, 4.4f});

    auto wood = Kit::wood();
    auto iron = Kit::material(Kit::DARK_IRON, 0.65f);
    auto brass = Kit::material(Kit::BRASS, 0.8f);
    auto *pad = root->create_child<engine::Node3D>("Pad");
    Kit::box(pad, "WoodFrame", {0, TOP / 2 - 0.005f, 0}, {OUTER, TOP - 0.01f, OUTER}, wood);
    Kit::box(pad, "StoppingDeck", {0, TOP - 0.007f, 0}, {4.06f, 0.016f, 4.06f}, iron);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            Kit::box(pad, "BrassCorner", {sx * 2.1f, TOP, sz * 2.1f}, {0.28f, 0.012f, 0.28f},
                     brass);
            Kit::bolt(pad, {sx * 2.1f, TOP + 0.01f, sz * 2.1f}, brass, false);
        }

    // The lights share one glow the zone drives: amber at rest, cyan when it stops a ball.
    auto glow = Kit::glow(engine::Color::from_rgba8(0xed, 0xbd, 0x57), 0.6f);
    auto *details = root->create_child<engine::Node3D>("Details");
    Kit::ring(details, "Ring", {0, TOP + 0.004f, 0}, 1.55f, 0.07f, glow);
    Kit::box(details, "StopLeft", {-0.36f, TOP + 0.004f, 0}, {0.32f, 0.012f, 1.4f}, glow);
    Kit::box(details, "StopRight", {0.36f, TOP + 0.004f, 0}, {0.32f, 0.012f, 1.4f}, glow);
    for (float s : {-1.0f, 1.0f}) {
        // Gives x = 2.5 on either side, a quarter unit outside the pad's edge.
        const float x = s * (OUTER / 2 + 0.25f);
        // Post, light and cap stack without gaps: 0 to 0.7, 0.7 to 0.9, then 0.9 to 0.94.
        Kit::cylinder(pad, "LampPost", {x, 0.35f, 0}, 0.07f, 0.7f, iron, 12);
        Kit::box(pad, "LampFoot", {x, 0.03f, 0}, {0.34f, 0.06f, 0.34f}, iron);
        Kit::cylinder(pad, "LampCap", {x, 0.92f, 0}, 0.16f, 0.04f, brass, 16);
        // Parented to `details` and not to `pad`, because the zone looks for its lights there.
        Kit::cylinder(details, s < 0 ? "LeftLight" : "RightLight", {x, 0.8f, 0}, 0.13f, 0.2f, glow,
                      16);
    }
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
