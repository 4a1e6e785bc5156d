/*
 * Checks where moving traps place their bodies at given times, for TrapMotion's kinds and for the
 * hit and propeller arms. Most cases set the motion's fields, put it in a tree, then call
 * _apply_motion with a time of their choice, so poses are read without stepping physics. The Trap
 * fixture does this through setup() and at(), and positions are measured from its base pose of (1,
 * 2, 3). One case steps the tree instead, to cover the motion's own clock.
 */
#include "game/modules/motion/trap_motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "game/modules/motion/hit_arm.h"
#include "game/modules/motion/propeller_arm.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

using engine::Vector3;
using Kind = TrapMotion::MotionType;

// A trap in a tree with its moving body at (1, 2, 3); set up when `setup` runs.
struct Trap {
    test::TestTree t;
    TrapMotion *motion = new TrapMotion();
    engine::AnimatableBody3D *body = nullptr;

    Trap() {
        body = motion->create_child<engine::AnimatableBody3D>("MovingBody");
        body->set_position({1, 2, 3});
    }
    // A trap never set up is not in the tree, which would free it.
    ~Trap() {
        // This body runs before the member t is destroyed, so motion is still alive to be asked
        // for its parent. Once setup() has run, the tree owns it and deleting it here would free
        // it twice.
        if (!motion->parent()) delete motion;
    }
    void setup() { t.root()->add_child(motion); }
    Vector3 at(double time) {
        motion->_apply_motion(time);
        return body->position();
    }
};

TEST(TrapMotion, EveryKindStartsFromTheBasePoseAtTimeZero) {
    // Kinds are walked by number, so one numbered after SPIN_PING_PONG would not be covered until
    // this bound moves.
    for (int kind = 0; kind <= static_cast<int>(Kind::SPIN_PING_PONG); ++kind) {
        Trap trap;
        trap.motion->motion_type = static_cast<Kind>(kind);
        trap.motion->motion_axis = {0.3f, 1, 0.2f};
        trap.setup();
        trap.motion->_apply_motion(0.0);
        EXPECT_LT(trap.body->position().distance_to({1, 2, 3}), 1e-5) << kind;
        const engine::Basis b = trap.body->transform().basis;
        EXPECT_LT((b.x - Vector3(1, 0, 0)).length() + (b.y - Vector3(0, 1, 0)).length(), 1e-5)
            << kind;
    }
}

TEST(TrapMotion, StrikeRunsOnItsOwnCycleWhateverTheSpeed) {
    Trap trap;
    trap.motion->motion_type = Kind::STRIKE;
    trap.motion->motion_axis = {1, 0, 0};
    trap.motion->speed = 5.0;
    trap.setup();
    // The attack takes 0.18 s and the return 0.75 s, which leaves 0.45 s of rest in the 1.38 s
    // cycle. A speed of 5 shortens none of them.
    EXPECT_NEAR(trap.motion->cycle_length(), 1.38, 1e-12);
    EXPECT_NEAR(trap.at(0.18).x, 1 + 2.0f, 1e-5);     // fully out after the attack
    EXPECT_NEAR(trap.at(0.18 + 0.75).x, 1.0f, 1e-5);  // back after the return
    EXPECT_NEAR(trap.at(1.2).x, 1.0f, 1e-5);          // resting
    EXPECT_NEAR(trap.at(1.38 + 0.18).x, 3.0f, 1e-4);  // and again
    trap.motion->phase_offset = 0.5;                  // 0.69 s into the cycle
    EXPECT_NEAR(trap.at(0.0).x, trap.at(1.38 + 0.0).x, 1e-5);
    Trap shifted;
    shifted.motion->motion_type = Kind::STRIKE;
    shifted.motion->motion_axis = {1, 0, 0};
    shifted.setup();
    // 0.69 s is 0.51 s into the 0.75 s return, so the body is on its way back and a phase that was
    // ignored would show. The second trap keeps the default speed, which must make no difference.
    EXPECT_NEAR(trap.at(0.0).x, shifted.at(0.69).x, 1e-5);
}

TEST(TrapMotion, CyclesOfTheTimedKindsFollowTheirTimes) {
    Trap flip;
    flip.motion->motion_type = Kind::FLIP_HOLD;
    EXPECT_NEAR(flip.motion->cycle_length(), 1.83, 1e-12);
    Trap zero;
    zero.motion->motion_type = Kind::DROP;
    // With no time in any part, the cycle length stops at 0.01 s instead of reaching zero.
    zero.motion->attack_time = zero.motion->return_time = zero.motion->wait_time = 0.0;
    EXPECT_DOUBLE_EQ(zero.motion->cycle_length(), 0.01);
    // A drop falls with a quadratic ease-in and holds at the far end.
    Trap drop;
    drop.motion->motion_type = Kind::DROP;
    drop.motion->motion_axis = {0, -1, 0};
    drop.setup();
    // 0.09 s is half the attack, so the body has covered 0.5 * 0.5 = 0.25 of its 2 units and
    // stands at y = 1.5; a steady fall would give 1.0.
    EXPECT_NEAR(drop.at(0.09).y, 2.0f - 2.0f * 0.25f, 1e-5);
    EXPECT_NEAR(drop.at(0.18 + 0.3).y, 0.0f, 1e-5);
}

TEST(TrapMotion, ZeroAxesFallBackToTheirDefaults) {
    Trap wobble;
    wobble.motion->motion_type = Kind::WOBBLE;
    wobble.motion->motion_axis = {};
    wobble.motion->secondary_axis = {};
    wobble.setup();
    wobble.motion->_apply_motion(0.3);
    const double phase = 0.3 * 1.0;
    const double theta = 35.0 * std::numbers::pi / 180.0;
    // The swing about y is applied first, then the smaller one about -z, and swapping the factors
    // gives another pose. At 0.3 s the angles are about 33.3 and 18.9 degrees, so both show in the
    // x column compared below.
    const engine::Basis expected =
        engine::Basis::from_axis_angle(
            {0, 0, -1}, float(0.55 * theta * std::sin(2 * std::numbers::pi * phase * 0.73))) *
        engine::Basis::from_axis_angle({0, 1, 0},
                                       float(theta * std::sin(2 * std::numbers::pi * phase)));
    EXPECT_LT((wobble.body->transform().basis.x - expected.x).length(), 1e-5);

    Trap spin;
    spin.motion->motion_type = Kind::SPIN_PING_PONG;
    spin.motion->secondary_axis = {};
    spin.setup();
    EXPECT_NEAR(spin.at(0.5).x, 1.0f + 2.0f, 1e-5);  // sin(π/2) along (1, 0, 0)
}

TEST(TrapMotion, OrbitCirclesItsCentreWithANearVerticalAxisReferencedToX) {
    Trap orbit;
    orbit.motion->motion_type = Kind::ORBIT;
    orbit.motion->motion_axis = {0.1f, 1, 0};  // within 18° of vertical
    orbit.setup();
    const Vector3 a = Vector3(0.1f, 1, 0).normalized();
    // The base pose lies on the circle, not at its centre. Here u comes out as (0, 0, -1), so the
    // centre is (1, 2, 5) and half a turn later the body is at (1, 2, 7). That last check is
    // needed, as a body that never moved would also keep its distance of 2.
    const Vector3 u = a.cross({1, 0, 0}).normalized();
    const Vector3 centre = Vector3(1, 2, 3) - u * 2.0f;
    for (double t : {0.1, 0.37, 0.8}) EXPECT_NEAR(orbit.at(t).distance_to(centre), 2.0f, 1e-4);
    EXPECT_NEAR(orbit.at(0.5).distance_to(Vector3(1, 2, 3) - u * 4.0f), 0.0f, 1e-4);
}

TEST(TrapMotion, NestedShapesMoveWithTheBodyExceptDirectAndDisabledOnes) {
    Trap trap;
    trap.motion->build_collision_proxies_from_children = true;
    auto box = std::make_shared<engine::BoxShape3D>();
    auto *direct = trap.body->create_child<engine::CollisionShape3D>("Direct");
    direct->set_shape(box);
    auto *nested_body = trap.body->create_child<engine::StaticBody3D>("Blade");
    nested_body->set_position({0, 1, 0});
    auto *nested = nested_body->create_child<engine::CollisionShape3D>("Shape");
    nested->set_shape(box);
    auto *off = nested_body->create_child<engine::CollisionShape3D>("Off");
    off->set_shape(box);
    off->set_disabled(true);
    trap.setup();
    EXPECT_FALSE(direct->is_disabled());
    EXPECT_TRUE(nested->is_disabled());
    EXPECT_EQ(nested_body->collision_layer(), 0u);
    EXPECT_EQ(nested_body->collision_mask(), 0u);
    auto *proxy =
        dynamic_cast<engine::CollisionShape3D *>(trap.body->get_node("RuntimeCollision00"));
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->shape(), box);
    EXPECT_NEAR(proxy->position().y, 1.0f, 1e-5);
    // Proxies are numbered from 00, so a missing 01 shows that neither the direct shape nor the
    // disabled one got a proxy.
    EXPECT_EQ(trap.body->get_node("RuntimeCollision01"), nullptr);
}

TEST(TrapMotion, RunsOnItsOwnClockInThePhysicsStep) {
    Trap trap;
    trap.motion->motion_type = Kind::PING_PONG;
    trap.motion->motion_axis = {0, 0, 1};
    trap.motion->speed = 0.25;
    trap.setup();
    trap.t.advance(1.0);  // a quarter cycle: fully out
    // The sine is flat at its peak: being one step early or late moves the body by only about
    // 0.0007, which the tolerance takes in.
    EXPECT_NEAR(trap.body->position().z, 3.0f + 2.0f, 1e-3);
}

TEST(HitArm, PunchesOutFastReturnsSmoothlyAndWaits) {
    test::TestTree t;
    auto *arm = new HitArm();
    auto *body = arm->create_child<engine::AnimatableBody3D>("HitBody");
    arm->hit_direction = {};
    t.root()->add_child(arm);
    arm->_apply_motion(0.1);
    EXPECT_NEAR(body->position().x, -3.0f, 1e-5);  // zero direction: (-1, 0, 0)
    // Half way through the 0.1 s punch the arm is already at 1 - 0.5³ = 0.875 of its reach, or
    // 2.625. The last check falls 0.1 s into the second cycle of 1.05 s.
    EXPECT_NEAR(arm->offset_at(0.05), 3.0 * (1 - 0.125), 1e-9);
    EXPECT_NEAR(arm->offset_at(0.4), 3.0 * (1 - 0.5), 1e-9);
    EXPECT_DOUBLE_EQ(arm->offset_at(0.8), 0.0);
    EXPECT_NEAR(arm->offset_at(1.05 + 0.1), 3.0, 1e-9);
}

TEST(PropellerArm, TurnsItsBladeAboutTheVerticalAxis) {
    test::TestTree t;
    auto *arm = new PropellerArm();
    auto *pivot =
        arm->create_child<engine::Node3D>("Propeller")->create_child<engine::Node3D>("BladePivot");
    pivot->set_position({0, 1, 0});
    t.root()->add_child(arm);
    arm->_apply_motion(1.0 / 16.0);  // a quarter turn at 4 turns a second
    // A positive quarter turn about y carries +x to -z, so the sign checks the direction of the
    // spin too.
    EXPECT_NEAR(pivot->transform().basis.xform({1, 0, 0}).z, -1.0f, 1e-5);
    EXPECT_NEAR(pivot->position().y, 1.0f, 1e-6);
}

}  // namespace
}  // namespace velmora
