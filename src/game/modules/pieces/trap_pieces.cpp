// The animated trap pieces: a 16 m deck carrying one moving part in red-painted wood on a frame
// of dark wood. The hit arm and the propeller have behaviours of their own; the rest share the
// general trap motion with fixed parameters, each "_b" twin half a cycle out of step, so two of a
// kind side by side never move together.
#include <string>

#include "engine/core/node_3d.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"
#include "game/modules/motion/hit_arm.h"
#include "game/modules/motion/propeller_arm.h"
#include "game/modules/motion/trap_motion.h"
#include "game/modules/pieces/course_pieces.h"
#include "game/modules/pieces/piece_kit.h"

namespace velmora {

namespace {

using engine::Vector3;
using Kind = TrapMotion::MotionType;
using Guides = PieceKit::Guides;

constexpr float LENGTH = 16.0f;
constexpr float WIDTH = 4.0f;
constexpr float HALF = LENGTH * 0.5f;
constexpr float EDGE = WIDTH * 0.5f;

engine::Node3D *trap_root(const std::string &name, bool deck = true) {
    engine::Node3D *root = PieceKit::root(name);
    if (deck) PieceKit::deck(root, "Deck", Vector3(0, 0, -HALF), Vector3(0, 0, HALF), WIDTH);
    PieceKit::markers(root, {Vector3(0, 0, -HALF), 0}, {Vector3(0, 0, HALF), 0});
    return root;
}

// A solid part: a mesh and a box shape of one size.
void part(engine::CollisionObject3D *body, const std::string &name, const Vector3 &at,
          const Vector3 &size, const std::shared_ptr<engine::Material> &surface,
          bool collide = true) {
    WorkshopVisuals::box(body, name, at, size, surface);
    if (collide) SceneParts::box_shape(body, name + "Shape", at, size);
}

// The fixed frame a trap hangs from or stands in, on the course's layer.
engine::StaticBody3D *frame(engine::Node3D *root) {
    auto *body = root->create_child<engine::StaticBody3D>("Frame");
    body->set_friction(1.0f);
    return body;
}

// A gantry over the deck at `z`, its crossbar at `height`.
void gantry(engine::StaticBody3D *body, float z, float height) {
    for (float side : {-1.0f, 1.0f})
        part(body, side < 0 ? "PostLeft" : "PostRight",
             Vector3(side * (EDGE + 0.3f), height * 0.5f - 0.6f, z),
             Vector3(0.36f, height + 1.2f, 0.36f), PieceKit::dark_wood());
    part(body, "Crossbar", Vector3(0, height, z), Vector3(WIDTH + 1.0f, 0.36f, 0.42f),
         PieceKit::dark_wood());
}

// A post beside the deck at `x` with the bracket that ties it to the deck's side.
void side_post(engine::StaticBody3D *body, float x, float height) {
    part(body, "Post", Vector3(x, height * 0.5f - 0.5f, 0), Vector3(0.5f, height + 1.0f, 0.5f),
         PieceKit::dark_wood());
    const float inner = x > 0 ? EDGE : -EDGE;
    part(body, "Bracket", Vector3((x + inner) * 0.5f, -0.35f, 0),
         Vector3(std::abs(x - inner) + 0.3f, 0.3f, 0.8f), PieceKit::dark_wood(), false);
}

TrapMotion *trap(engine::Node3D *root, const Vector3 &at, Kind kind, double phase) {
    auto *motion = root->create_child<TrapMotion>("TrapMotion");
    motion->set_position(at);
    motion->motion_type = kind;
    motion->phase_offset = phase;
    return motion;
}

engine::AnimatableBody3D *moving(engine::Node3D *motion, const Vector3 &at = {}) {
    auto *body = motion->create_child<engine::AnimatableBody3D>("MovingBody");
    body->set_position(at);
    return body;
}

void brass_cap(engine::Node *parent, const Vector3 &at, float radius, float height) {
    WorkshopVisuals::cylinder(parent, "Cap", at, radius, height,
                              WorkshopVisuals::material(WorkshopVisuals::BRASS, 0.8f), 24);
}

// A bar swept round a post standing beside the deck, across the whole width.
engine::Node *sweeper(const std::string &name, double phase) {
    engine::Node3D *root = trap_root(name);
    side_post(frame(root), EDGE + 0.9f, 0.4f);
    TrapMotion *motion = trap(root, Vector3(EDGE + 0.9f, 0.55f, 0), Kind::ROTATE, phase);
    motion->motion_axis = Vector3(0, 1, 0);
    motion->speed = 0.25;
    auto *body = moving(motion);
    part(body, "Bar", Vector3(-2.4f, 0, 0), Vector3(4.8f, 0.36f, 0.36f), PieceKit::danger_paint());
    brass_cap(body, Vector3(0, 0, 0), 0.4f, 0.5f);
    return root;
}

// A wall sliding from side to side across the deck.
engine::Node *slider(const std::string &name, double phase) {
    engine::Node3D *root = trap_root(name);
    gantry(frame(root), 0, 2.2f);
    TrapMotion *motion = trap(root, Vector3(0, 0.6f, 0), Kind::PING_PONG, phase);
    motion->motion_axis = Vector3(1, 0, 0);
    motion->distance = 1.3;
    motion->speed = 0.3;
    auto *body = moving(motion);
    part(body, "Wall", Vector3(), Vector3(1.4f, 1.0f, 0.45f), PieceKit::danger_paint());
    part(body, "Hanger", Vector3(0, 0.95f, 0), Vector3(0.16f, 0.9f, 0.16f), PieceKit::dark_wood(),
         false);
    return root;
}

// A ram in a housing beside the deck that strikes across it and slowly draws back.
engine::Node *piston(const std::string &name, double phase) {
    engine::Node3D *root = trap_root(name);
    engine::StaticBody3D *housing = frame(root);
    part(housing, "Housing", Vector3(EDGE + 1.75f, 0.5f, 0), Vector3(0.9f, 1.4f, 1.9f),
         PieceKit::dark_wood());
    part(housing, "Bracket", Vector3(EDGE + 0.9f, -0.35f, 0), Vector3(2.2f, 0.3f, 1.9f),
         PieceKit::dark_wood(), false);
    TrapMotion *motion = trap(root, Vector3(EDGE + 0.75f, 0.5f, 0), Kind::STRIKE, phase);
    motion->motion_axis = Vector3(-1, 0, 0);
    motion->distance = 2.4;
    motion->attack_time = 0.18;
    motion->return_time = 0.75;
    motion->wait_time = 0.9;
    auto *body = moving(motion);
    part(body, "Ram", Vector3(), Vector3(1.0f, 0.9f, 1.5f), PieceKit::danger_paint());
    part(body, "Rod", Vector3(0.9f, 0, 0), Vector3(0.8f, 0.3f, 0.3f),
         WorkshopVisuals::material(WorkshopVisuals::DARK_IRON, 0.7f), false);
    return root;
}

// A hammer swinging across the deck from a gantry.
engine::Node *pendulum(const std::string &name, double phase) {
    engine::Node3D *root = trap_root(name);
    gantry(frame(root), 0, 4.6f);
    TrapMotion *motion = trap(root, Vector3(0, 4.4f, 0), Kind::TILT, phase);
    motion->motion_axis = Vector3(0, 0, 1);
    motion->angle_degrees = 55.0;
    motion->speed = 0.35;
    auto *body = moving(motion);
    part(body, "Rod", Vector3(0, -1.7f, 0), Vector3(0.18f, 3.4f, 0.18f), PieceKit::dark_wood());
    part(body, "Head", Vector3(0, -3.75f, 0), Vector3(1.3f, 0.9f, 0.9f), PieceKit::danger_paint());
    brass_cap(body, Vector3(0, 0, 0), 0.22f, 0.5f);
    return root;
}

// A heavy block that falls onto the deck, rests there and is winched back up.
engine::Node *dropper(const std::string &name, double phase) {
    engine::Node3D *root = trap_root(name);
    gantry(frame(root), 0, 4.8f);
    TrapMotion *motion = trap(root, Vector3(0, 3.4f, 0), Kind::DROP, phase);
    motion->motion_axis = Vector3(0, -1, 0);
    motion->distance = 2.65;
    motion->attack_time = 0.4;
    motion->wait_time = 0.7;
    motion->return_time = 1.3;
    auto *body = moving(motion);
    part(body, "Block", Vector3(), Vector3(2.0f, 1.4f, 1.8f), PieceKit::danger_paint());
    part(body, "Band", Vector3(0, 0, 0), Vector3(2.04f, 0.3f, 1.84f), PieceKit::dark_wood(), false);
    return root;
}

// A floor panel that flips down on a hinge along one side, holds open and closes again.
engine::Node *flipper(const std::string &name, double phase) {
    engine::Node3D *root = trap_root(name, false);
    PieceKit::deck(root, "DeckIn", Vector3(0, 0, -HALF), Vector3(0, 0, -2.05f), WIDTH);
    PieceKit::deck(root, "DeckOut", Vector3(0, 0, 2.05f), Vector3(0, 0, HALF), WIDTH);
    TrapMotion *motion = trap(root, Vector3(-EDGE, 0, 0), Kind::FLIP_HOLD, phase);
    // Turning about -z takes the free edge (+x) down.
    motion->motion_axis = Vector3(0, 0, -1);
    motion->angle_degrees = 80.0;
    motion->attack_time = 0.3;
    motion->wait_time = 0.9;
    motion->return_time = 0.7;
    auto *body = moving(motion);
    part(body, "Panel", Vector3(EDGE, -PieceKit::DECK_THICKNESS * 0.5f, 0),
         Vector3(WIDTH, PieceKit::DECK_THICKNESS, 4.0f), PieceKit::wood());
    part(body, "Warning", Vector3(EDGE, 0.01f, 0), Vector3(WIDTH - 0.6f, 0.02f, 0.3f),
         PieceKit::danger_paint(), false);
    return root;
}

// The middle of the deck rocks from side to side and a little end to end.
engine::Node *wobbler(const std::string &name, double phase) {
    engine::Node3D *root = trap_root(name, false);
    PieceKit::deck(root, "DeckIn", Vector3(0, 0, -HALF), Vector3(0, 0, -4.05f), WIDTH);
    PieceKit::deck(root, "DeckOut", Vector3(0, 0, 4.05f), Vector3(0, 0, HALF), WIDTH);
    TrapMotion *motion = trap(root, Vector3(), Kind::WOBBLE, phase);
    motion->motion_axis = Vector3(0, 0, 1);
    motion->secondary_axis = Vector3(1, 0, 0);
    motion->angle_degrees = 7.0;
    motion->speed = 0.3;
    auto *body = moving(motion);
    part(body, "Planks", Vector3(0, -PieceKit::DECK_THICKNESS * 0.5f, 0),
         Vector3(WIDTH, PieceKit::DECK_THICKNESS, 8.0f), PieceKit::wood());
    for (float side : {-1.0f, 1.0f})
        part(body, side < 0 ? "GuideLeft" : "GuideRight", Vector3(side * (EDGE - 0.07f), 0.08f, 0),
             Vector3(0.14f, 0.16f, 8.0f), PieceKit::danger_paint());
    WorkshopVisuals::cylinder(body, "Pivot", Vector3(0, -0.9f, 0), 0.35f, 0.9f,
                              PieceKit::dark_wood(), 20);
    return root;
}

// A block circling the middle of the deck on an arm from a hub overhead.
engine::Node *orbiter(const std::string &name, double phase) {
    constexpr float RADIUS = 1.5f;
    constexpr float HUB = 2.4f;
    engine::Node3D *root = trap_root(name);
    gantry(frame(root), 0, HUB + 0.5f);
    TrapMotion *motion = trap(root, Vector3(0, 0.5f, -RADIUS), Kind::ORBIT, phase);
    motion->motion_axis = Vector3(0, 1, 0);
    motion->distance = RADIUS;
    motion->speed = 0.25;
    auto *body = moving(motion);
    part(body, "Block", Vector3(), Vector3(1.0f, 0.9f, 1.0f), PieceKit::danger_paint());
    const auto iron = WorkshopVisuals::material(WorkshopVisuals::DARK_IRON, 0.7f);
    part(body, "Hanger", Vector3(0, HUB * 0.5f, 0), Vector3(0.14f, HUB - 0.4f, 0.14f), iron, false);
    part(body, "Arm", Vector3(0, HUB - 0.5f, RADIUS * 0.5f), Vector3(0.14f, 0.14f, RADIUS), iron,
         false);
    brass_cap(body, Vector3(0, HUB - 0.5f, RADIUS), 0.3f, 0.3f);
    return root;
}

// A spinning bar that also drifts from side to side.
engine::Node *spinner(const std::string &name, double phase) {
    engine::Node3D *root = trap_root(name);
    TrapMotion *motion = trap(root, Vector3(0, 0.55f, 0), Kind::SPIN_PING_PONG, phase);
    motion->motion_axis = Vector3(0, 1, 0);
    motion->secondary_axis = Vector3(1, 0, 0);
    motion->distance = 1.0;
    motion->speed = 0.3;
    auto *body = moving(motion);
    part(body, "Bar", Vector3(), Vector3(2.6f, 0.36f, 0.36f), PieceKit::danger_paint());
    brass_cap(body, Vector3(0, 0.1f, 0), 0.3f, 0.6f);
    return root;
}

// A block punching across the deck from a housing beside it.
engine::Node *hit_arm_piece() {
    engine::Node3D *root = trap_root("arm1");
    engine::StaticBody3D *housing = frame(root);
    part(housing, "Housing", Vector3(-EDGE - 2.0f, 0.5f, 0), Vector3(0.8f, 1.4f, 2.0f),
         PieceKit::dark_wood());
    part(housing, "Bracket", Vector3(-EDGE - 1.1f, -0.35f, 0), Vector3(2.4f, 0.3f, 2.0f),
         PieceKit::dark_wood(), false);
    auto *arm = root->create_child<HitArm>("HitArm");
    arm->hit_distance = 2.6;
    arm->hit_direction = Vector3(1, 0, 0);
    auto *body = arm->create_child<engine::AnimatableBody3D>("HitBody");
    body->set_position(Vector3(-3.2f, 0.5f, 0));
    part(body, "Visual", Vector3(), Vector3(1.2f, 1.0f, 1.6f), PieceKit::danger_paint());
    return root;
}

// A two-bladed propeller turning low over the middle of the deck.
engine::Node *propeller_piece() {
    engine::Node3D *root = trap_root("arm2");
    auto *arm = root->create_child<PropellerArm>("PropellerArm");
    arm->blade_turns_per_second = 0.35;
    auto *propeller = arm->create_child<engine::Node3D>("Propeller");
    propeller->set_position(Vector3(0, 0.45f, 0));
    auto *blades = propeller->create_child<engine::AnimatableBody3D>("BladePivot");
    part(blades, "Visual", Vector3(), Vector3(3.6f, 0.5f, 0.3f), PieceKit::danger_paint());
    brass_cap(blades, Vector3(0, 0.1f, 0), 0.35f, 0.7f);
    return root;
}

using Maker = engine::Node *(*)(const std::string &, double);

}  // namespace

std::vector<CoursePieceDescription> trap_pieces() {
    std::vector<CoursePieceDescription> pieces = {
        {"arm1", [] { return hit_arm_piece(); }},
        {"arm2", [] { return propeller_piece(); }},
    };
    const std::pair<const char *, Maker> kinds[] = {
        {"arm_sweeper", sweeper},   {"arm_slider", slider},   {"arm_piston", piston},
        {"arm_pendulum", pendulum}, {"arm_dropper", dropper}, {"arm_flipper", flipper},
        {"arm_wobbler", wobbler},   {"arm_orbiter", orbiter}, {"arm_spinner", spinner},
    };
    for (const auto &kind : kinds) {
        const std::string base = kind.first;
        const Maker make = kind.second;
        pieces.push_back({base, [base, make] { return make(base, 0.0); }});
        pieces.push_back({base + "_b", [base, make] { return make(base + "_b", 0.5); }});
    }
    return pieces;
}

}  // namespace velmora
