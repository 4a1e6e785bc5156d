#include "game/modules/switch_door/switch_door_scene.h"

#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"
#include "game/modules/switch_door/switch_door.h"

namespace velmora {

namespace {

constexpr float POST_X = 1.78f;
constexpr float POST_HEIGHT = 6.45f;  // the open leaf rides up between the posts
constexpr float LEAF_WIDTH = 3.2f;
constexpr float LEAF_HEIGHT = 2.95f;
constexpr float LEAF_DEPTH = 0.27f;

}  // namespace

engine::Node *build_switch_door_scene() {
    using Kit = WorkshopVisuals;
    auto *root = new SwitchDoor();
    root->set_name("SwitchDoor");
    auto wood = Kit::wood();
    auto iron = Kit::material(Kit::DARK_IRON, 0.68f);

    // Posts and the header beam that carries the status light; the leaf rises behind it.
    auto *frame = root->create_child<engine::StaticBody3D>("Frame");
    for (float s : {-1.0f, 1.0f}) {
        SceneParts::box_shape(frame, "Post", {POST_X * s, POST_HEIGHT / 2, 0},
                              {0.34f, POST_HEIGHT, 0.66f});
        Kit::box(frame, "PostWood", {POST_X * s, POST_HEIGHT / 2, 0}, {0.34f, POST_HEIGHT, 0.66f},
                 wood);
        Kit::box(frame, "LeafGuide", {(POST_X - 0.19f) * s, POST_HEIGHT / 2, 0.19f},
                 {0.05f, POST_HEIGHT, 0.06f}, iron);
        Kit::box(frame, "LeafGuide", {(POST_X - 0.19f) * s, POST_HEIGHT / 2, -0.19f},
                 {0.05f, POST_HEIGHT, 0.06f}, iron);
    }
    for (float z : {0.31f, -0.31f}) {
        SceneParts::box_shape(frame, "Header", {0, 3.62f, z}, {2 * POST_X + 0.34f, 0.26f, 0.1f});
        Kit::box(frame, "HeaderBeam", {0, 3.62f, z}, {2 * POST_X + 0.34f, 0.26f, 0.1f}, wood);
    }
    Kit::box(frame, "Cap", {0, POST_HEIGHT + 0.09f, 0}, {2 * POST_X + 0.5f, 0.18f, 0.8f}, iron);
    Kit::box(frame, "Threshold", {0, 0.02f, 0}, {2 * POST_X - 0.3f, 0.04f, 0.7f}, iron);

    // The leaf moves as one: its body follows `Panel` and pushes what it meets.
    auto *panel = root->create_child<engine::Node3D>("Panel");
    auto *leaf = panel->create_child<engine::AnimatableBody3D>("Body");
    SceneParts::box_shape(leaf, "Shape", {0, 0.025f + LEAF_HEIGHT / 2, 0},
                          {LEAF_WIDTH, LEAF_HEIGHT, LEAF_DEPTH + 0.1f});
    Kit::box(panel, "Wood", {0, 0.025f + LEAF_HEIGHT / 2, 0}, {LEAF_WIDTH, LEAF_HEIGHT, LEAF_DEPTH},
             wood);
    auto stripe = Kit::glow(engine::Color(0.06f, 0.84f, 0.95f), 1.0f);
    Kit::box(panel, "Stripe", {0, 1.5f, 0.215f}, {2.9f, 0.07f, 0.03f}, stripe);
    Kit::box(panel, "BackStripe", {0, 1.5f, -0.215f}, {2.9f, 0.07f, 0.03f}, stripe);

    // The whole doorway the leaf sweeps, a little deeper than the leaf, so a body about to meet
    // the closing leaf already holds it.
    SceneParts::box_sensor(root, "Safety", {0, 1.55f, 0}, {2 * POST_X - 0.34f, 3.1f, 1.1f});
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
