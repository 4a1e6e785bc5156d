// Physics steps per second for a course-sized world of 331 bodies: 300 static pieces (240 track
// tiles of triangle meshes and 60 boundary walls), 30 kinematic decks moved every step, and one
// rolling ball with contact reporting whose force integration steers it round a loop on the
// course. The bare space is paired with raw Bullet stepping the same shapes with the same
// settings, and the scene tree's physics step with the body nodes is measured on its own.
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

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
#include "paired.h"

namespace {

using namespace engine;

constexpr int GRID_X = 20, GRID_Z = 12;  // 240 tiles
// Two long sides of 20 walls and two short sides of 10 make the 60 boundary walls.
constexpr int SIDE_WALLS = 10;           // per short side; the long sides have one per tile
constexpr int KINEMATIC_BODIES = 30;
// Edge of a square tile in metres. Tiles are centred on multiples of it, so the track spans -2 to
// 78 in x and -2 to 46 in z.
constexpr float PIECE = 4.0f;
constexpr float BALL_RADIUS = 0.5f;
// Rounds of steps each side runs before the other takes its turn.
constexpr int ROUND = 16;

// Works out to (38, 0, 22). A loop of radius 14 round it covers x 24 to 52 and z 8 to 36, well
// inside the walls. BALL_START is computed from this constant, so it has to stay defined first.
const Vector3 COURSE_CENTER((GRID_X - 1) * PIECE / 2, 0, (GRID_Z - 1) * PIECE / 2);
constexpr float LOOP_RADIUS = 14.0f;
constexpr float LOOP_SPEED = 4.0f;

// A track tile of 4 m x 4 m with a shallow wave: 16 x 16 quads, 512 triangles.
std::vector<Vector3> tile_faces() {
    std::vector<Vector3> faces;
    const int n = 16;
    auto height = [](float x, float z) { return 0.05f * std::sin(x * 1.3f) * std::cos(z * 0.7f); };
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Both ends of a quad use the same formula, so one quad's x1 equals the next one's x0
            // exactly and the mesh has no cracks inside a tile. With 16 quads the first spans -2
            // to -1.75.
            float x0 = PIECE * i / n - PIECE / 2, x1 = PIECE * (i + 1) / n - PIECE / 2;
            float z0 = PIECE * j / n - PIECE / 2, z1 = PIECE * (j + 1) / n - PIECE / 2;
            Vector3 a(x0, height(x0, z0), z0), b(x1, height(x1, z0), z0);
            Vector3 c(x1, height(x1, z1), z1), d(x0, height(x0, z1), z1);
            // The vertex order a, c, b and a, d, c gives both triangles a normal that points up by
            // the right-hand rule, towards the side the ball rolls on.
            faces.insert(faces.end(), {a, c, b, a, d, c});
        }
    }
    return faces;
}

// The course's static pieces: tiles, then the walls round its edge.
struct Piece {
    bool tile;
    Vector3 position;
    // Full extents, not half; left at zero for tiles, which take their shape from tile_faces().
    Vector3 wall_size;
};
std::vector<Piece> course_pieces() {
    std::vector<Piece> pieces;
    for (int z = 0; z < GRID_Z; ++z)
        for (int x = 0; x < GRID_X; ++x) pieces.push_back({true, {x * PIECE, 0, z * PIECE}, {}});
    // Outer edges of the track, half a tile beyond the first and last tile centres: x from -2 to
    // 78, z from -2 to 46. The walls are centred on these lines.
    float x_lo = -PIECE / 2, x_hi = (GRID_X - 0.5f) * PIECE;
    float z_lo = -PIECE / 2, z_hi = (GRID_Z - 0.5f) * PIECE;
    for (int x = 0; x < GRID_X; ++x) {
        for (float z : {z_lo, z_hi})
            pieces.push_back({false, {x * PIECE, 0.5f, z}, {PIECE, 1, 0.2f}});
    }
    // The short sides are 48 m long, so each of their walls is 4.8 m, and the first is centred at
    // z = -2 + 2.4 = 0.4.
    float side = (z_hi - z_lo) / SIDE_WALLS;
    for (int j = 0; j < SIDE_WALLS; ++j) {
        for (float x : {x_lo, x_hi})
            pieces.push_back({false, {x, 0.5f, z_lo + side * (j + 0.5f)}, {0.2f, 1, side}});
    }
    return pieces;
}

// Where kinematic deck `k` is at physics step `step`: above the track, swinging sideways.
Vector3 deck_position(int k, int step) {
    // Integer division puts ten decks in each of three rows: deck 25 is column 5, row 2, so its
    // base is x = 40, z = 36. Decks are 0.6 thick, so their underside is at 1.2, just above the
    // top of a ball on the track at about 1.05.
    Vector3 base((k % 10) * 2 * PIECE, 1.5f, (k / 10) * 4 * PIECE + PIECE);
    // Depends on nothing but k and step, so every course that counts steps alike moves its decks
    // alike. Adding k shifts the phase, so the decks don't swing in unison.
    return base + Vector3(std::sin(step / 60.0f + k) * 1.5f, 0, 0);
}

// At (52, 0.6, 22), already on the loop's radius. The centre is 0.1 above the ball's radius, so
// the ball begins just clear of the wavy track and drops onto it.
const Vector3 BALL_START = COURSE_CENTER + Vector3(LOOP_RADIUS, 0.6f, 0);

// The force that keeps a ball on the loop round the course's centre, at the loop's speed.
Vector3 steering(const Vector3 &position, const Vector3 &velocity) {
    Vector3 r = position - COURSE_CENTER;
    r.y = 0;
    // The floor keeps the division below finite when the ball is at the centre.
    float distance = std::max(r.length(), 0.01f);
    Vector3 out = r / distance;
    Vector3 along(-out.z, 0, out.x);
    // Speed along the tangent plus a pull back to the radius that grows with the error. A ball at
    // rest 15 m out along +x wants (-1, 0, 4), which becomes a force of (-3, 0, 12). The y
    // component stays zero, leaving height to gravity and contacts.
    Vector3 wanted = along * LOOP_SPEED + out * (LOOP_RADIUS - distance);
    Vector3 flat(velocity.x, 0, velocity.z);
    return (wanted - flat) * 3.0f;
}

// Tells whether a run is still valid at its end. The upper limits lie 2 m past the walls, the
// height limits catch a ball that fell through or was thrown up, and a NaN coordinate fails the
// comparisons too.
bool on_course(const Vector3 &p) {
    return p.y > 0 && p.y < 2 && p.x > -PIECE / 2 && p.x < GRID_X * PIECE && p.z > -PIECE / 2 &&
           p.z < GRID_Z * PIECE;
}

// The course on the project's physics space.
struct SpaceCourse {
    PhysicsSpace space;
    std::vector<PhysicsBodyId> decks;
    PhysicsBodyId ball = 0;
    int step = 0;
    int touching_steps = 0;

    SpaceCourse() {
        // One mesh shape is shared by all 240 tiles, as one box is by all decks below;
        // BulletCourse shares its mesh tree and deck box in the same way.
        auto tile = std::make_shared<ConcavePolygonShape3D>(tile_faces());
        for (const Piece &p : course_pieces()) {
            PhysicsBodyId body = space.create_body(PhysicsBodyMode::Static);
            if (p.tile)
                space.body_add_shape(body, tile);
            else
                space.body_add_shape(body, std::make_shared<BoxShape3D>(p.wall_size));
            space.body_set_transform(body, Transform3D::from_origin(p.position));
        }
        auto deck = std::make_shared<BoxShape3D>(Vector3(4, 0.6f, 4));
        for (int k = 0; k < KINEMATIC_BODIES; ++k) {
            PhysicsBodyId body = space.create_body(PhysicsBodyMode::Kinematic);
            space.body_add_shape(body, deck);
            space.body_set_transform(body, Transform3D::from_origin(deck_position(k, 0)));
            // The index in this list is the k given to deck_position(), so the order of creation
            // matters to advance().
            decks.push_back(body);
        }
        ball = space.create_body(PhysicsBodyMode::Rigid);
        space.body_add_shape(ball, std::make_shared<SphereShape3D>(BALL_RADIUS));
        space.body_set_transform(ball, Transform3D::from_origin(BALL_START));
        space.body_set_max_contacts_reported(ball, 8);
        space.body_set_continuous_cd(ball, true);
        // A sleeping ball would make later steps cheaper and the measurement meaningless.
        space.body_set_can_sleep(ball, false);
        // The callback holds `this`, so the course must stay at the address where it was built.
        // Without a contact it returns early: the ball is neither steered nor counted while in the
        // air, the same rule BulletCourse applies through ball_touches().
        space.body_set_force_integration_callback(ball, [this](PhysicsDirectBodyState3D &s) {
            if (s.get_contact_count() == 0) return;
            ++touching_steps;
            s.apply_central_force(steering(s.get_transform().origin, s.get_linear_velocity()));
        });
    }

    void advance() {
        // Counted up before the decks move, because step 0 is where the constructor placed them.
        // BulletCourse and DeckMover do the same, which keeps the decks in the same places at the
        // same step.
        ++step;
        for (int k = 0; k < KINEMATIC_BODIES; ++k)
            space.body_move_kinematic(decks[k], Transform3D::from_origin(deck_position(k, step)));
        space.flush_events();
        space.step();
    }

    Vector3 ball_position() const { return space.body_get_transform(ball).origin; }
};

// The same course in Bullet alone, with the shapes the space builds for it (a tile's mesh in a
// compound, as for any mesh body) and the space's settings.
struct BulletCourse {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btTriangleMesh triangles;
    std::unique_ptr<btBvhTriangleMeshShape> tree;
    // Bullet is handed plain pointers, so ownership stays in these vectors. The elements are
    // separate allocations, so the pointers remain valid while the vectors grow.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    std::vector<btRigidBody *> decks;
    btRigidBody *ball = nullptr;
    int step = 0;
    int touching_steps = 0;

    static btVector3 bt(const Vector3 &v) { return {v.x, v.y, v.z}; }

    // Zero mass makes a body Bullet treats as static, with zero inertia; the ball is the one body
    // given a mass. There is no motion state, so the start transform comes from the construction
    // info.
    btRigidBody *add(btCollisionShape *shape, const Vector3 &at, int flags, float mass = 0) {
        btVector3 inertia(0, 0, 0);
        if (mass > 0) shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_friction = 1.0f;
        info.m_restitution = 0.0f;
        info.m_startWorldTransform = btTransform(btMatrix3x3::getIdentity(), bt(at));
        auto body = std::make_unique<btRigidBody>(info);
        // Flags are added to those the constructor set, and before addRigidBody(), which reads
        // them to choose the collision group.
        body->setCollisionFlags(body->getCollisionFlags() | flags);
        world.addRigidBody(body.get());
        bodies.push_back(std::move(body));
        return bodies.back().get();
    }

    BulletCourse() {
        world.setGravity(btVector3(0, -PhysicsSpace::DEFAULT_GRAVITY, 0));
        // Bullet then refreshes bounding boxes for active bodies only, so the 300 static pieces
        // cost nothing there on each step.
        world.setForceUpdateAllAabbs(false);
        std::vector<Vector3> faces = tile_faces();
        for (size_t i = 0; i + 2 < faces.size(); i += 3)
            triangles.addTriangle(bt(faces[i]), bt(faces[i + 1]), bt(faces[i + 2]), false);
        // The tree reads its vertices from `triangles`, which has to live as long as it does. It
        // is built once; each tile below only wraps it at scale 1.
        tree = std::make_unique<btBvhTriangleMeshShape>(&triangles, true, true);
        for (const Piece &p : course_pieces()) {
            btCollisionShape *shape;
            if (p.tile) {
                shapes.push_back(
                    std::make_unique<btScaledBvhTriangleMeshShape>(tree.get(), btVector3(1, 1, 1)));
                auto compound = std::make_unique<btCompoundShape>(true, 1);
                // At this point the back of the list is still the scaled mesh. Pushing the
                // compound afterwards makes the compound the back, which is what the body gets.
                // The compound doesn't own its child, so both go in the list.
                compound->addChildShape(btTransform::getIdentity(), shapes.back().get());
                shapes.push_back(std::move(compound));
            } else {
                // Bullet boxes take half extents: a 4 x 1 x 0.2 wall becomes 2 x 0.5 x 0.1.
                shapes.push_back(std::make_unique<btBoxShape>(bt(p.wall_size * 0.5f)));
            }
            shape = shapes.back().get();
            add(shape, p.position, btCollisionObject::CF_STATIC_OBJECT);
        }
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(2, 0.3f, 2)));
        btCollisionShape *deck = shapes.back().get();
        for (int k = 0; k < KINEMATIC_BODIES; ++k) {
            btRigidBody *body =
                add(deck, deck_position(k, 0), btCollisionObject::CF_KINEMATIC_OBJECT);
            // Has to come after add(): the world puts a zero-mass body to sleep when it is added,
            // and a sleeping deck would not have its bounds and velocity updated as it moves.
            body->setActivationState(DISABLE_DEACTIVATION);
            decks.push_back(body);
        }
        shapes.push_back(std::make_unique<btSphereShape>(BALL_RADIUS));
        ball = add(shapes.back().get(), BALL_START, 0, 1.0f);
        ball->setActivationState(DISABLE_DEACTIVATION);
        // Continuous detection starts when the ball would move more than 0.25 m in one step, and
        // sweeps a sphere of radius 0.45, slightly smaller than the ball.
        ball->setCcdMotionThreshold(BALL_RADIUS * 0.5f);
        ball->setCcdSweptSphereRadius(BALL_RADIUS * 0.9f);
    }

    bool ball_touches() {
        // Reads the contacts left by the previous step, so the first call finds none. Bullet also
        // keeps points that are slightly apart, hence the distance test.
        for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
            btPersistentManifold *manifold = dispatcher.getManifoldByIndexInternal(m);
            if (manifold->getBody0() != ball && manifold->getBody1() != ball) continue;
            for (int p = 0; p < manifold->getNumContacts(); ++p) {
                if (manifold->getContactPoint(p).getDistance() <= 0.005f) return true;
            }
        }
        return false;
    }

    void advance() {
        ++step;
        for (int k = 0; k < KINEMATIC_BODIES; ++k) {
            btTransform to(btMatrix3x3::getIdentity(), bt(deck_position(k, step)));
            decks[k]->setWorldTransform(to);
        }
        if (ball_touches()) {
            ++touching_steps;
            const btVector3 &p = ball->getCenterOfMassPosition();
            const btVector3 &v = ball->getLinearVelocity();
            ball->applyCentralForce(bt(steering({p.x(), p.y(), p.z()}, {v.x(), v.y(), v.z()})));
        }
        // Zero substeps makes Bullet take exactly one step of the given length, with no
        // accumulated remainder. It clears forces afterwards, so the steering is applied anew
        // before each step.
        world.stepSimulation(PhysicsSpace::STEP, 0, PhysicsSpace::STEP);
    }

    Vector3 ball_position() const {
        const btVector3 &p = ball->getCenterOfMassPosition();
        return {p.x(), p.y(), p.z()};
    }
};

// One iteration is a round of steps on each side; times are per step.
void BM_PhysicsStepSpaceVsBullet(benchmark::State &state) {
    SpaceCourse course;
    BulletCourse raw;
    velmora_bench::Paired paired;
    for (auto _ : state) {
        // The benchmark's own time is the project's alone, per step: a round of 3.2 ms is reported
        // as 200 us. Paired keeps whole-round totals, which is why report() is told there are
        // ROUND pieces per iteration.
        state.SetIterationTime(paired.project([&] {
            for (int i = 0; i < ROUND; ++i) course.advance();
        }) / ROUND);
        paired.baseline([&] {
            for (int i = 0; i < ROUND; ++i) raw.advance();
        });
    }
    // If either ball got away, the two sides no longer did the same work, so no ratio is reported.
    if (!on_course(course.ball_position()) || !on_course(raw.ball_position())) {
        state.SkipWithError("the ball left the course");
        return;
    }
    paired.report(state, "rate_vs_bullet", true, ROUND);
    state.counters["ball_touching"] =
        static_cast<double>(course.touching_steps) / std::max(1, course.step);
}
BENCHMARK(BM_PhysicsStepSpaceVsBullet)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Repetitions(5);

class DeckMover : public Node {
public:
    std::vector<AnimatableBody3D *> decks;

protected:
    void _ready() override { set_physics_process(true); }
    // Moves the decks through the nodes' positions, using the same step count as the bare courses.
    void _physics_process(double) override {
        ++_step;
        for (size_t k = 0; k < decks.size(); ++k)
            decks[k]->set_position(deck_position(static_cast<int>(k), _step));
    }

private:
    int _step = 0;
};

// The ball of the tree bench: the same steering as on the bare space.
class SteeredBall : public RigidBody3D {
protected:
    void _integrate_forces(PhysicsDirectBodyState3D &s) override {
        if (s.get_contact_count() > 0)
            s.apply_central_force(steering(s.get_transform().origin, s.get_linear_velocity()));
    }
};

void BM_PhysicsStepTree(benchmark::State &state) {
    ManualClock clock;
    SceneTree tree(clock);
    Node *course = tree.root()->create_child<Node>("Course");
    auto tile = std::make_shared<ConcavePolygonShape3D>(tile_faces());
    for (const Piece &p : course_pieces()) {
        auto *piece = new StaticBody3D();
        piece->set_position(p.position);
        // The two shape pointers have no common type, so one is converted to the base for the
        // conditional to compile.
        piece->add_child(new CollisionShape3D(p.tile ? std::shared_ptr<Shape3D>(tile)
                                                     : std::make_shared<BoxShape3D>(p.wall_size)));
        course->add_child(piece);
    }
    auto *mover = course->create_child<DeckMover>("Mover");
    auto deck = std::make_shared<BoxShape3D>(Vector3(4, 0.6f, 4));
    for (int k = 0; k < KINEMATIC_BODIES; ++k) {
        auto *body = new AnimatableBody3D();
        body->set_position(deck_position(k, 0));
        body->add_child(new CollisionShape3D(deck));
        course->add_child(body);
        mover->decks.push_back(body);
    }
    auto *ball = new SteeredBall();
    ball->set_position(BALL_START);
    ball->set_max_contacts_reported(8);
    ball->set_use_continuous_collision_detection(true);
    ball->set_can_sleep(false);
    ball->add_child(new CollisionShape3D(std::make_shared<SphereShape3D>(BALL_RADIUS)));
    course->add_child(ball);
    for (auto _ : state) {
        // Clock and tree advance by the same single physics step, so the rate below can count
        // iterations as steps.
        clock.advance(SceneTree::PHYSICS_STEP);
        tree.iterate(SceneTree::PHYSICS_STEP);
    }
    if (!on_course(ball->global_transform().origin)) {
        state.SkipWithError("the ball left the course");
        return;
    }
    state.counters["steps_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PhysicsStepTree)->Unit(benchmark::kMicrosecond);

}  // namespace
