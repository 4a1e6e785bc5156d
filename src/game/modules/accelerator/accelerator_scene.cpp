/*
 * Builds the accelerator's node tree and hands back its root, with nothing kept here. Collision
 * comes first, then the visible strip, then the arrow rows, with TOP as the shared height so that
 * physics and looks stay aligned. The subtree is handed over for ownership last, once each node is
 * attached.
 */
#include "game/modules/accelerator/accelerator_scene.h"

#include <numbers>

#include "engine/math/basis.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/accelerator/accelerator.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

constexpr float TOP = 0.06f;
constexpr float PI = std::numbers::pi_v<float>;

}  // namespace

engine::Node *build_accelerator_scene() {
    using Kit = WorkshopVisuals;
    auto *root = new Accelerator();
    root->set_name("Accelerator");

    auto *platform = root->create_child<engine::StaticBody3D>("Platform");
    platform->set_position({0, TOP, 0});
    // The shape hangs half its thickness below the platform node, so it fills heights 0 to 0.06
    // and the node's own origin lies on the top face.
    SceneParts::box_shape(platform, "Shape", {0, -TOP / 2, 0}, {3.6f, TOP, 6.4f});
    SceneParts::box_sensor(root, "ContactCandidates", {0, TOP + 0.6f, 0}, {3.4f, 1.3f, 6.2f});

    auto wood = Kit::wood();
    auto iron = Kit::material(Kit::DARK_IRON, 0.65f);
    auto brass = Kit::material(Kit::BRASS, 0.8f);
    auto *body = root->create_child<engine::Node3D>("Strip");
    Kit::box(body, "WoodFrame", {0, TOP / 2 - 0.004f, 0}, {3.6f, TOP - 0.008f, 6.4f}, wood);
    // The deck reaches from 0.047 to 0.061 and the wood ends at 0.052, so they overlap without
    // coplanar top faces.
    Kit::box(body, "IronDeck", {0, TOP - 0.006f, 0}, {3.24f, 0.014f, 6.04f}, iron);
    for (float s : {-1.0f, 1.0f}) {
        Kit::box(body, "BrassRail", {s * 1.7f, TOP, 0}, {0.06f, 0.02f, 6.3f}, brass);
        for (float z : {-2.9f, -1.45f, 0.0f, 1.45f, 2.9f})
            Kit::bolt(body, {s * 1.7f, TOP + 0.012f, z}, brass, false);
    }

    // Rows from the entry end (+z) to the launch end: the light wave runs the way it pushes.
    auto glow = Kit::glow(engine::Color::from_rgba8(0x48, 0xe2, 0xef), Accelerator::PREVIEW_GLOW);
    auto *arrows = root->create_child<engine::Node3D>("Arrows");
    for (int i = 0; i < 5; ++i) {
        auto *row = arrows->create_child<engine::Node3D>("Row" + std::to_string(i));
        // Row 0 sits at z = 2.4 and row 4 at 2.4 - 4.8 = -2.4.
        row->set_position({0, TOP + 0.006f, 2.4f - 1.2f * static_cast<float>(i)});
        struct Arm {
            float x, angle;
        };
        // Turned by -135 and -45 degrees, the arms' inner ends meet near x = 0, z = -0.35, so the
        // tip points along -z.
        for (Arm arm : {Arm{-0.35f, -0.75f * PI}, Arm{0.35f, -0.25f * PI}}) {
            engine::MeshInstance3D *part =
                Kit::box(row, "Chevron", {arm.x, 0, 0}, {0.99f, 0.018f, 0.17f}, glow);
            // Replaces the whole transform, so arm.x has to be given again or the arm would jump
            // to the middle.
            part->set_transform(engine::Transform3D(
                engine::Basis::from_axis_angle(engine::Vector3::up(), arm.angle), {arm.x, 0, 0}));
        }
    }
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
