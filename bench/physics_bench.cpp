// Physics steps per second for a course-sized world: 300 static track pieces (triangle meshes
// and boxes), 30 kinematic decks moved every step with sync to physics, and one rolling ball
// with contact reporting and its own force integration. Measured on the bare space and through
// the scene tree's physics step with the body nodes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/concave_polygon_shape_3d.h"
#include "engine/physics/physics_space.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/physics/static_body_3d.h"

namespace {

using namespace engine;

constexpr int STATIC_PIECES = 300;
constexpr int KINEMATIC_BODIES = 30;
constexpr int GRID = 20;  // pieces per row
constexpr float PIECE = 4.0f;

// A track tile of 4 m x 4 m with a shallow wave: 16 x 16 quads, 512 triangles.
std::shared_ptr<ConcavePolygonShape3D> track_tile() {
    std::vector<Vector3> faces;
    const int n = 16;
    auto height = [](float x, float z) { return 0.05f * std::sin(x * 1.3f) * std::cos(z * 0.7f); };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            float x0 = PIECE * i / n - PIECE / 2, x1 = PIECE * (i + 1) / n - PIECE / 2;
            float z0 = PIECE * j / n - PIECE / 2, z1 = PIECE * (j + 1) / n - PIECE / 2;
            Vector3 a(x0, height(x0, z0), z0), b(x1, height(x1, z0), z0);
            Vector3 c(x1, height(x1, z1), z1), d(x0, height(x0, z1), z1);
            faces.insert(faces.end(), {a, c, b, a, d, c});
        }
    }
    return std::make_shared<ConcavePolygonShape3D>(std::move(faces));
}

Vector3 piece_position(int i) {
    return {(i % GRID) * PIECE, 0.0f, (i / GRID) * PIECE};
}

// Where kinematic deck `k` is at physics step `step`.
Vector3 deck_position(int k, int step) {
    Vector3 base = piece_position(k * 10) + Vector3(0, 1.5f, 0);
    return base + Vector3(std::sin(step / 60.0f + k) * 1.5f, 0, 0);
}

void BM_PhysicsStepSpace(benchmark::State &state) {
    PhysicsSpace space;
    auto tile = track_tile();
    auto wall = std::make_shared<BoxShape3D>(Vector3(PIECE, 1, 0.2f));
    for (int i = 0; i < STATIC_PIECES; ++i) {
        PhysicsBodyId body = space.create_body(PhysicsBodyMode::Static);
        space.body_add_shape(body, i % 3 ? std::shared_ptr<Shape3D>(tile) : wall,
                             Transform3D::from_origin(i % 3 ? Vector3() : Vector3(0, 0.5f, 2)));
        space.body_set_transform(body, Transform3D::from_origin(piece_position(i)));
    }
    auto deck = std::make_shared<BoxShape3D>(Vector3(2, 0.3f, 2));
    std::vector<PhysicsBodyId> decks;
    for (int k = 0; k < KINEMATIC_BODIES; ++k) {
        PhysicsBodyId body = space.create_body(PhysicsBodyMode::Kinematic);
        space.body_add_shape(body, deck);
        space.body_set_transform(body, Transform3D::from_origin(deck_position(k, 0)));
        decks.push_back(body);
    }
    PhysicsBodyId ball = space.create_body(PhysicsBodyMode::Rigid);
    space.body_add_shape(ball, std::make_shared<SphereShape3D>(0.5f));
    space.body_set_transform(ball, Transform3D::from_origin({2, 0.6f, 2}));
    space.body_set_max_contacts_reported(ball, 8);
    space.body_set_continuous_cd(ball, true);
    space.body_set_can_sleep(ball, false);
    space.body_set_linear_velocity(ball, {3, 0, 2});
    space.body_set_force_integration_callback(ball, [](PhysicsDirectBodyState3D &s) {
        if (s.get_contact_count() > 0) s.apply_central_force({2, 0, 1});
    });
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (int k = 0; k < KINEMATIC_BODIES; ++k)
            space.body_move_kinematic(decks[k], Transform3D::from_origin(deck_position(k, step)));
        space.flush_events();
        space.step();
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsStepSpace)->Unit(benchmark::kMicrosecond);

class DeckMover : public Node {
public:
    std::vector<AnimatableBody3D *> decks;

protected:
    void _ready() override { set_physics_process(true); }
    void _physics_process(double) override {
        ++_step;
        for (size_t k = 0; k < decks.size(); ++k)
            decks[k]->set_position(deck_position(static_cast<int>(k), _step));
    }

private:
    int _step = 0;
};

void BM_PhysicsStepTree(benchmark::State &state) {
    ManualClock clock;
    SceneTree tree(clock);
    Node *course = tree.root()->create_child<Node>("Course");
    auto tile = track_tile();
    auto wall = std::make_shared<BoxShape3D>(Vector3(PIECE, 1, 0.2f));
    for (int i = 0; i < STATIC_PIECES; ++i) {
        auto *piece = new StaticBody3D();
        piece->set_position(piece_position(i));
        auto *shape = new CollisionShape3D(i % 3 ? std::shared_ptr<Shape3D>(tile) : wall);
        if (i % 3 == 0) shape->set_position({0, 0.5f, 2});
        piece->add_child(shape);
        course->add_child(piece);
    }
    auto *mover = course->create_child<DeckMover>("Mover");
    auto deck = std::make_shared<BoxShape3D>(Vector3(2, 0.3f, 2));
    for (int k = 0; k < KINEMATIC_BODIES; ++k) {
        auto *body = new AnimatableBody3D();
        body->set_position(deck_position(k, 0));
        body->add_child(new CollisionShape3D(deck));
        course->add_child(body);
        mover->decks.push_back(body);
    }
    auto *ball = new RigidBody3D();
    ball->set_position({2, 0.6f, 2});
    ball->set_max_contacts_reported(8);
    ball->set_use_continuous_collision_detection(true);
    ball->set_can_sleep(false);
    ball->set_linear_velocity({3, 0, 2});
    ball->add_child(new CollisionShape3D(std::make_shared<SphereShape3D>(0.5f)));
    course->add_child(ball);
    for (auto _ : state) {
        clock.advance(SceneTree::PHYSICS_STEP);
        tree.iterate(SceneTree::PHYSICS_STEP);
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsStepTree)->Unit(benchmark::kMicrosecond);

}  // namespace
