#include "game/modules/teleporter/teleporter_scene.h"

#include <cmath>
#include <numbers>

#include "engine/math/basis.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"
#include "game/modules/teleporter/teleporter.h"

namespace velmora {

engine::Node *build_teleporter_scene() {
    using Kit = WorkshopVisuals;
    constexpr float PI = std::numbers::pi_v<float>;
    auto *root = new Teleporter();
    root->set_name("Teleporter");

    // From in front of the face to a little behind it: a ball rolling in is still in front of
    // the face, centre and all, when it touches the trigger.
    SceneParts::box_sensor(root, "Trigger", {0, 1.6f, 0.3f}, {2.4f, 3.1f, 1.3f});

    Kit::mesh(root, "Surface", Kit::portal_face_mesh(), {}, nullptr);

    // The plain frame: two legs, a lintel and the glowing strips; the kit carves the arch over
    // them and keeps only their glow.
    auto wood = Kit::wood();
    auto glow = Kit::glow(engine::Color(1.0f, 0.45f, 0.12f), 0.8f);
    auto *frame = root->create_child<engine::Node3D>("Frame");
    Kit::box(frame, "Left", {-1.5f, 1.6f, 0}, {0.34f, 3.2f, 0.5f}, wood);
    Kit::box(frame, "Right", {1.5f, 1.6f, 0}, {0.34f, 3.2f, 0.5f}, wood);
    Kit::box(frame, "Top", {0, 3.35f, 0}, {3.34f, 0.3f, 0.5f}, wood);
    Kit::box(frame, "Glow", {-1.3f, 1.6f, 0.2f}, {0.05f, 3.0f, 0.05f}, glow);
    Kit::box(frame, "RightGlow", {1.3f, 1.6f, 0.2f}, {0.05f, 3.0f, 0.05f}, glow);
    Kit::box(frame, "TopGlow", {0, 3.15f, 0.2f}, {2.6f, 0.05f, 0.05f}, glow);

    // The carved arch is solid: its legs and its head in short blocks along the band.
    auto *solid = root->create_child<engine::StaticBody3D>("FrameCollision");
    for (float s : {-1.0f, 1.0f})
        SceneParts::box_shape(solid, "Leg", {1.5f * s, 0.985f, 0}, {0.34f, 1.73f, 0.5f});
    constexpr int PIECES = 10;
    for (int i = 0; i < PIECES; ++i) {
        const float a = (static_cast<float>(i) + 0.5f) * PI / PIECES;
        engine::CollisionShape3D *piece = SceneParts::box_shape(
            solid, "Head", {1.5f * std::cos(a), 1.85f + 1.5f * std::sin(a), 0},
            {0.34f, 0.5f, 0.5f});
        piece->set_transform(
            engine::Transform3D(engine::Basis::from_axis_angle({0, 0, 1}, a),
                                {1.5f * std::cos(a), 1.85f + 1.5f * std::sin(a), 0}));
    }
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
