/*
 * Builds the trampoline's node tree under a new `Trampoline` root, with heights measured from the
 * floor at y 0. Collision and looks are kept apart: `Platform` is the solid block,
 * `ContactCandidates` the sensor above it, and the remaining nodes are scenery. The parts that dip
 * hang under `BounceVisual`, so moving that one node leaves the solid top face where it is. The
 * springs are created without a mesh and rely on the root to supply it.
 */
#include "game/modules/trampoline/trampoline_scene.h"

#include "engine/physics/static_body_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"
#include "game/modules/trampoline/trampoline.h"

namespace velmora {

namespace {

constexpr float PAD_TOP = 0.70f;
constexpr float BASE_TOP = 0.12f;
constexpr float OUTER = 3.9f;  // the wooden rim around the 3.44 m bounce face

}  // namespace

engine::Node *build_trampoline_scene() {
    using V = engine::Vector3;
    using Kit = WorkshopVisuals;
    auto *root = new Trampoline();
    root->set_name("Trampoline");

    auto *platform = root->create_child<engine::StaticBody3D>("Platform");
    platform->set_position({0, PAD_TOP, 0});
    // The body's origin lies on the top face and the box hangs below it: centre -0.35 and height
    // 0.70 fill the space from the floor up to 0.70.
    SceneParts::box_shape(platform, "Shape", {0, -(PAD_TOP) / 2, 0}, {OUTER, PAD_TOP, OUTER});

    // Centred at 1.2 and 1.3 high, the sensor reaches from 0.55 to 1.85, so it overlaps the top
    // face and sees balls before they land.
    SceneParts::box_sensor(root, "ContactCandidates", {0, PAD_TOP + 0.5f, 0}, {3.7f, 1.3f, 3.7f});

    auto wood = Kit::wood();
    auto iron = Kit::material(Kit::DARK_IRON, 0.7f);
    auto brass = Kit::material(Kit::BRASS, 0.8f);

    auto *frame = root->create_child<engine::Node3D>("Frame");
    Kit::box(frame, "Base", {0, BASE_TOP / 2, 0}, {OUTER, BASE_TOP, OUTER}, wood);
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            Kit::box(frame, "Foot", {sx * 1.8f, BASE_TOP + 0.02f, sz * 1.8f}, {0.34f, 0.05f, 0.34f},
                     iron);
            Kit::bolt(frame, {sx * 1.8f, BASE_TOP + 0.06f, sz * 1.8f}, brass, false);
        }

    // Coil springs between base and mat; their mesh comes from the behaviour.
    auto *springs = root->create_child<engine::Node3D>("Springs");
    springs->set_position({0, BASE_TOP, 0});
    for (float sx : {-1.45f, 0.0f, 1.45f})
        for (float sz : {-1.45f, 0.0f, 1.45f}) {
            // The middle of the 3 by 3 grid stays empty, which leaves eight springs.
            if (sx == 0.0f && sz == 0.0f) continue;
            Kit::mesh(springs, "Spring", nullptr, {sx, 0, sz}, iron);
        }

    // The sprung part: mat, wooden rim, brass corners and the glowing target.
    auto *bounce = root->create_child<engine::Node3D>("BounceVisual");
    // `BounceVisual` stays at the origin and its parts carry full heights, so its own y is 0 at
    // rest and equals the dip.
    auto mat = Kit::material(engine::Color(0.07f, 0.12f, 0.16f));
    mat->roughness = 0.92f;
    Kit::box(bounce, "Mat", {0, PAD_TOP - 0.04f, 0}, {3.44f, 0.08f, 3.44f}, mat);
    const float rim = (OUTER - 3.44f) / 2;
    for (float s : {-1.0f, 1.0f}) {
        // The rim is 0.23 wide, so its centre at 1.835 spans 1.72 to 1.95, from mat edge to outer
        // edge. This pair runs the full depth and the other pair fits between, so the corners do
        // not overlap.
        Kit::box(bounce, "Rim", {s * (3.44f + rim) / 2, PAD_TOP - 0.06f, 0}, {rim, 0.12f, OUTER},
                 wood);
        Kit::box(bounce, "Rim", {0, PAD_TOP - 0.06f, s * (3.44f + rim) / 2}, {3.44f, 0.12f, rim},
                 wood);
        Kit::box(bounce, "IronBand", {s * (OUTER / 2 + 0.02f), PAD_TOP - 0.1f, 0},
                 {0.04f, 0.07f, OUTER + 0.08f}, iron);
        Kit::box(bounce, "IronBand", {0, PAD_TOP - 0.1f, s * (OUTER / 2 + 0.02f)},
                 {OUTER + 0.08f, 0.07f, 0.04f}, iron);
    }
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            Kit::box(bounce, "BrassCorner",
                     {sx * (OUTER / 2 - rim / 2), PAD_TOP + 0.005f, sz * (OUTER / 2 - rim / 2)},
                     {rim + 0.02f, 0.02f, rim + 0.02f}, brass);
    // Both rings and the dot share this material, so one change of its energy lights them
    // together.
    auto target_glow =
        Kit::glow(engine::Color::from_rgba8(0x48, 0xe2, 0xef), Trampoline::TARGET_REST_ENERGY);
    Kit::ring(bounce, "Target", {0, PAD_TOP + 0.005f, 0}, 0.95f, 0.06f, target_glow);
    Kit::ring(bounce, "TargetInner", {0, PAD_TOP + 0.005f, 0}, 0.45f, 0.045f, target_glow);
    Kit::cylinder(bounce, "TargetDot", {0, PAD_TOP + 0.002f, 0}, 0.16f, 0.01f, target_glow);
    // Comes last so that the subtree handed over already holds every part.
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
