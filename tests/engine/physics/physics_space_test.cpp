/*
 * Drives PhysicsSpace directly through body ids, with no scene nodes. The fixture holds one space
 * and builders for boxes, balls and a floor; tests that compare several setups build a new space
 * for each case. Steps last 1/60 s, so 60 of them make one second, and many limits below follow
 * from that. Step results such as transforms and contacts can be read straight after step(), while
 * area events wait for flush_events().
 */
#include "engine/physics/physics_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/physics/box_shape_3d.h"
#include "engine/physics/sphere_shape_3d.h"

using namespace engine;

namespace {

// gtest builds a new fixture for each test, so no body or pending event carries over.
class PhysicsSpaceTest : public ::testing::Test {
protected:
    // Sizes are full edge lengths, not half extents.
    PhysicsBodyId add_box(PhysicsBodyMode mode, Vector3 size, Transform3D at) {
        PhysicsBodyId id = space.create_body(mode);
        space.body_add_shape(id, std::make_shared<BoxShape3D>(size));
        space.body_set_transform(id, at);
        return id;
    }
    PhysicsBodyId add_ball(Vector3 at, float radius = 0.5f) {
        PhysicsBodyId id = space.create_body(PhysicsBodyMode::Rigid);
        space.body_add_shape(id, std::make_shared<SphereShape3D>(radius));
        space.body_set_transform(id, Transform3D::from_origin(at));
        // Contacts are listed only up to this maximum; with 0 the list stays empty.
        space.body_set_max_contacts_reported(id, 4);
        return id;
    }
    // The centre is half the thickness below zero, so the top face lies at y = 0 and a ball of
    // radius 0.5 rests with its centre at y = 0.5.
    PhysicsBodyId add_floor() {
        return add_box(PhysicsBodyMode::Static, {40, 1, 40},
                       Transform3D::from_origin({0, -0.5f, 0}));
    }
    // Flushes before each step, so the events found by the last step are still pending on return.
    // A test that wants them calls flush_events() itself.
    void run(int steps) {
        for (int i = 0; i < steps; ++i) {
            space.flush_events();
            space.step();
        }
    }

    PhysicsSpace space;
};

}  // namespace

TEST_F(PhysicsSpaceTest, BallOnSlopeRollsDownWithNormalsAwayFromTheSlope) {
    // A slope turned about z: its surface normal leans toward -x.
    Basis tilt = Basis::from_axis_angle({0, 0, 1}, deg_to_rad(20.0f));
    PhysicsBodyId slope =
        add_box(PhysicsBodyMode::Static, {20, 1, 6}, Transform3D(tilt, {0, -0.5f, 0}));
    // The id set here is what contacts give back as collider_id.
    space.body_set_owner(slope, 77, nullptr);
    // The box's own y axis in world space is the normal of its top face, about (-0.34, 0.94, 0).
    Vector3 up = tilt.y;
    // The slope's centre is 0.5 below the origin, so along the normal the ball's centre is 0.55 +
    // 0.47 - 0.5 = 0.52 above the surface. With radius 0.5 it starts about 0.02 clear of it.
    PhysicsBodyId ball = add_ball(up * 0.55f);
    int touching_steps = 0;
    for (int i = 0; i < 90; ++i) {
        space.step();
        for (const PhysicsContact &c : space.body_get_contacts(ball)) {
            ++touching_steps;
            EXPECT_EQ(c.collider, slope);
            EXPECT_EQ(c.collider_id, 77u);
            EXPECT_GT(c.normal.dot(up), 0.99f) << i;
            // The impulse is the push on the ball, so it may be zero but must not pull it toward
            // the slope.
            EXPECT_GE(c.impulse.dot(up), 0.0f);
            EXPECT_TRUE(c.collider_velocity_at_position.is_zero_approx());
        }
    }
    EXPECT_GT(touching_steps, 60);
    // A solid sphere rolling down 20 degrees gains 5/7 of g * sin(20), about 2.4 m/s^2. Over 90
    // steps that is roughly 2.7 m and 3.6 m/s, well beyond the limits below.
    Vector3 v = space.body_get_linear_velocity(ball);
    Vector3 p = space.body_get_transform(ball).origin;
    // Downhill is -x.
    EXPECT_LT(p.x, -1.0f);
    EXPECT_LT(v.x, -1.0f);
    EXPECT_LT(v.y, 0.0f);
    // Rolling, not sliding: it spins about +z as it goes toward -x.
    EXPECT_GT(space.body_get_angular_velocity(ball).z, 1.0f);
    // The slope's contact list has none: it reports no contacts.
    EXPECT_TRUE(space.body_get_contacts(slope).empty());
}

TEST_F(PhysicsSpaceTest, KinematicDeckMovedWithSyncCarriesWhatRestsOnIt) {
    // The deck's top face is at y = 0. Crate and ball start resting on it, 3 apart in z so that
    // they don't meet.
    PhysicsBodyId deck =
        add_box(PhysicsBodyMode::Kinematic, {6, 0.5f, 6}, Transform3D::from_origin({0, -0.25f, 0}));
    PhysicsBodyId crate = add_box(PhysicsBodyMode::Rigid, {0.5f, 0.5f, 0.5f},
                                  Transform3D::from_origin({0, 0.25f, 1.5f}));
    space.body_set_max_contacts_reported(crate, 4);
    PhysicsBodyId ball = add_ball({0, 0.5f, -1.5f});
    // A ball whose spin dies down, as a rolling game ball's does, ends up riding the deck; an
    // undamped ideal sphere would keep rolling backwards at 5/7 of the deck's speed.
    space.body_set_damping(ball, 0.0f, 0.9f);
    run(30);  // settle
    ASSERT_NEAR(space.body_get_transform(ball).origin.y, 0.5f, 0.05f);
    const float speed = 1.2f;
    for (int i = 1; i <= 120; ++i) {
        // Gives the deck a target that the next step reaches, so it must be set before each step.
        // The target moves 1.2 / 60 = 0.02 m a time and ends at 2.4 m after 120 steps.
        space.body_move_kinematic(deck, Transform3D::from_origin({speed * i / 60.0f, -0.25f, 0}));
        space.step();
    }
    float deck_x = space.body_get_transform(deck).origin.x;
    EXPECT_NEAR(deck_x, speed * 2.0f, 1e-4f);
    // It slips only while friction brings it up to the deck's speed.
    EXPECT_NEAR(space.body_get_transform(crate).origin.x, deck_x, 0.1f);
    EXPECT_NEAR(space.body_get_linear_velocity(crate).x, speed, 0.05f);
    Vector3 ball_p = space.body_get_transform(ball).origin;
    EXPECT_GT(ball_p.x, deck_x * 0.5f);
    // The ball may lag behind while its spin settles, so its limits are loose: over 0.9 m/s here
    // and over 1.2 m of travel above.
    EXPECT_GT(space.body_get_linear_velocity(ball).x, speed * 0.75f);
    EXPECT_NEAR(ball_p.y, 0.5f, 0.05f);
    // The contact reports the deck's surface speed.
    auto contacts = space.body_get_contacts(crate);
    ASSERT_FALSE(contacts.empty());
    EXPECT_EQ(contacts[0].collider, deck);
    EXPECT_NEAR(contacts[0].collider_velocity_at_position.x, speed, 0.01f);
    // Once the deck stops, it has no velocity any more.
    space.step();
    // Fetched again because the earlier list describes the step before the deck stopped.
    contacts = space.body_get_contacts(crate);
    ASSERT_FALSE(contacts.empty());
    EXPECT_TRUE(contacts[0].collider_velocity_at_position.is_zero_approx());
}

// The counterpart of the test above: body_set_transform places the deck without giving it a
// velocity, so friction has nothing to pass on.
TEST_F(PhysicsSpaceTest, KinematicDeckPlacedWithoutSyncMovesAtOnceAndCarriesNothing) {
    PhysicsBodyId deck =
        add_box(PhysicsBodyMode::Kinematic, {4, 0.5f, 4}, Transform3D::from_origin({0, -0.25f, 0}));
    PhysicsBodyId ball = add_ball({0, 0.5f, 0});
    run(30);
    // The deck now spans x from -1 to 3 and is still under the ball, which can therefore stay at x
    // = 0 without falling.
    space.body_set_transform(deck, Transform3D::from_origin({1, -0.25f, 0}));
    // Read before any step: the new place must show at once.
    EXPECT_EQ(space.body_get_transform(deck).origin, Vector3(1, -0.25f, 0));
    run(5);
    EXPECT_NEAR(space.body_get_transform(ball).origin.x, 0.0f, 0.02f);
}

TEST_F(PhysicsSpaceTest, FastSmallBallWithContinuousDetectionStopsAtAThinWall) {
    struct Case {
        bool ccd;
        bool passes;
    };
    // The run without continuous detection is the control. If that ball were stopped too, the
    // other run would prove nothing.
    for (auto [ccd, passes] : {Case{true, false}, Case{false, true}}) {
        PhysicsSpace fresh;
        // Without gravity the ball keeps to the x axis and meets the wall squarely.
        fresh.set_gravity({});
        PhysicsBodyId wall = fresh.create_body(PhysicsBodyMode::Static);
        fresh.body_add_shape(wall, std::make_shared<BoxShape3D>(Vector3(0.2f, 4, 4)));
        fresh.body_set_transform(wall, Transform3D::from_origin({3, 0, 0}));
        PhysicsBodyId ball = fresh.create_body(PhysicsBodyMode::Rigid);
        fresh.body_add_shape(ball, std::make_shared<SphereShape3D>(0.1f));
        fresh.body_set_transform(ball, Transform3D::from_origin({0, 0, 0}));
        fresh.body_set_continuous_cd(ball, ccd);
        // At 40 m/s the ball moves about 0.67 m a step, from x = 2.67 to x = 3.33. The wall fills
        // 2.9 to 3.1 and the ball's radius is 0.1, so it touches the wall at neither place.
        fresh.body_set_linear_velocity(ball, {40, 0, 0});
        for (int i = 0; i < 30; ++i) fresh.step();
        float x = fresh.body_get_transform(ball).origin.x;
        if (passes) {
            // Without it the case is real: the ball jumps the wall between two steps.
            EXPECT_GT(x, 3.1f) << "ccd " << ccd;
        } else {
            EXPECT_LT(x, 2.9f + 1e-3f) << "ccd " << ccd;
        }
    }
}

// The ball crosses a trigger that spans x from 2.5 to 3.5. With radius 0.5 it overlaps from about
// x = 2 to x = 4, so a final x above 4.5 shows that it has really left.
TEST_F(PhysicsSpaceTest, TriggerReportsOneEnterAndOneExitOutsideTheStep) {
    add_floor();
    PhysicsBodyId area = space.create_body(PhysicsBodyMode::Area);
    space.body_add_shape(area, std::make_shared<BoxShape3D>(Vector3(1, 2, 4)));
    space.body_set_transform(area, Transform3D::from_origin({3, 1, 0}));
    PhysicsBodyId ball = add_ball({0, 0.5f, 0});
    space.body_set_owner(ball, 5, nullptr);
    std::vector<PhysicsAreaEvent> seen;
    space.area_set_event_callback(area, [&](const PhysicsAreaEvent &e) {
        // Guards the rule that handlers run outside the step, where they are free to change the
        // space.
        EXPECT_FALSE(space.is_stepping());
        seen.push_back(e);
    });
    space.body_set_linear_velocity(ball, {4, 0, 0});
    bool inside_seen = false;
    for (int i = 0; i < 120; ++i) {
        // The count is taken around step() alone, so an event can be added only by the flush at
        // the end of the round.
        size_t before = seen.size();
        space.step();
        EXPECT_EQ(seen.size(), before) << "delivered inside the step";
        if (space.area_overlaps(area, ball)) inside_seen = true;
        space.flush_events();
    }
    EXPECT_TRUE(inside_seen);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].entered);
    EXPECT_EQ(seen[0].other, ball);
    // The event carries the id given to body_set_owner above, next to the body id.
    EXPECT_EQ(seen[0].other_id, 5u);
    EXPECT_FALSE(seen[1].entered);
    EXPECT_GT(space.body_get_transform(ball).origin.x, 4.5f);
}

TEST_F(PhysicsSpaceTest, MonitoringOffAnnouncesExitAndBackOnReannounces) {
    PhysicsBodyId area = space.create_body(PhysicsBodyMode::Area);
    space.body_add_shape(area, std::make_shared<BoxShape3D>(Vector3(4, 4, 4)));
    PhysicsBodyId block = add_box(PhysicsBodyMode::Static, {1, 1, 1}, {});
    std::vector<bool> entered;
    space.area_set_event_callback(area, [&](const PhysicsAreaEvent &e) {
        EXPECT_EQ(e.other, block);
        entered.push_back(e.entered);
    });
    run(2);
    // Needed because run() leaves the events of its last step undelivered.
    space.flush_events();
    EXPECT_EQ(entered, std::vector<bool>{true});
    // The block stays where it is throughout: both the exit and the later entry come from
    // switching monitoring.
    space.area_set_monitoring(area, false);
    run(3);
    space.flush_events();
    EXPECT_EQ(entered, (std::vector<bool>{true, false}));
    EXPECT_TRUE(space.area_get_overlapping(area).empty());
    space.area_set_monitoring(area, true);
    run(1);
    space.flush_events();
    EXPECT_EQ(entered, (std::vector<bool>{true, false, true}));
    // A freed body leaves.
    space.free_body(block);
    space.flush_events();
    EXPECT_EQ(entered, (std::vector<bool>{true, false, true, false}));
}

// To be seen, an object must share a layer bit with the area's mask, and an area must also be
// monitorable. The body left on its default layer fails the first test and hidden_area at first
// fails the second.
TEST_F(PhysicsSpaceTest, AreaMasksAndMonitorableDecideWhatIsSeen) {
    PhysicsBodyId area = space.create_body(PhysicsBodyMode::Area);
    space.body_add_shape(area, std::make_shared<BoxShape3D>(Vector3(4, 4, 4)));
    space.body_set_collision_mask(area, 0b10);
    PhysicsBodyId on_layer_1 = add_box(PhysicsBodyMode::Static, {1, 1, 1}, {});
    PhysicsBodyId on_layer_2 = add_box(PhysicsBodyMode::Static, {1, 1, 1}, {});
    space.body_set_collision_layer(on_layer_2, 0b10);
    PhysicsBodyId hidden_area = space.create_body(PhysicsBodyMode::Area);
    space.body_add_shape(hidden_area, std::make_shared<BoxShape3D>(Vector3(1, 1, 1)));
    space.body_set_collision_layer(hidden_area, 0b10);
    space.area_set_monitorable(hidden_area, false);
    run(1);
    EXPECT_EQ(space.area_get_overlapping(area), std::vector<PhysicsBodyId>{on_layer_2});
    (void)on_layer_1;
    space.area_set_monitorable(hidden_area, true);
    run(1);
    // The vectors are compared in order, so the body created earlier has to come first.
    EXPECT_EQ(space.area_get_overlapping(area),
              (std::vector<PhysicsBodyId>{on_layer_2, hidden_area}));
}

// Along the ray lie the area's face at x = -5.5, the box's at -1 and the far wall's at 9.5. Each
// query removes or adds one of them and checks which becomes the nearest hit.
TEST_F(PhysicsSpaceTest, RaysHonourMaskExcludeAreasAndInsideStarts) {
    PhysicsBodyId box = add_box(PhysicsBodyMode::Static, {2, 2, 2}, {});
    PhysicsBodyId far_wall =
        add_box(PhysicsBodyMode::Static, {1, 10, 10}, Transform3D::from_origin({10, 0, 0}));
    PhysicsBodyId area = space.create_body(PhysicsBodyMode::Area);
    space.body_add_shape(area, std::make_shared<BoxShape3D>(Vector3(1, 1, 1)));
    space.body_set_transform(area, Transform3D::from_origin({-5, 0, 0}));
    space.area_set_monitoring(area, false);

    PhysicsRayQuery q;
    q.from = {-10, 0, 0};
    q.to = {20, 0, 0};
    // The area lies in front of the box but is passed over, as areas have to be asked for.
    PhysicsRayResult r = space.intersect_ray(q);
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.collider, box);
    EXPECT_TRUE(r.position.is_equal_approx({-1, 0, 0}, 1e-3f));
    EXPECT_TRUE(r.normal.is_equal_approx({-1, 0, 0}, 1e-3f));

    // An area not monitoring is still hit when areas are asked for.
    q.collide_with_areas = true;
    r = space.intersect_ray(q);
    EXPECT_EQ(r.collider, area);
    EXPECT_TRUE(r.position.is_equal_approx({-5.5f, 0, 0}, 1e-3f));
    q.collide_with_areas = false;

    q.exclude = {box};
    EXPECT_EQ(space.intersect_ray(q).collider, far_wall);
    q.exclude.clear();
    // The box's layer 0b100 and the ray's mask 0b1 share no bit, so the ray goes on to the wall.
    space.body_set_collision_layer(box, 0b100);
    q.collision_mask = 0b1;
    EXPECT_EQ(space.intersect_ray(q).collider, far_wall);
    // Put back so that the queries below can meet the box again.
    space.body_set_collision_layer(box, 1);

    // From inside the box.
    PhysicsRayQuery inside;
    inside.from = {0.2f, 0.3f, 0};
    inside.to = {20, 0.3f, 0};
    r = space.intersect_ray(inside);
    EXPECT_EQ(r.collider, far_wall) << "an inside start passes through without hit_from_inside";
    inside.hit_from_inside = true;
    r = space.intersect_ray(inside);
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.collider, box);
    // A start inside has no surface point to report, so the hit is the start itself with a zero
    // normal.
    EXPECT_EQ(r.position, inside.from);
    EXPECT_EQ(r.normal, Vector3());
}

TEST_F(PhysicsSpaceTest, SphereCastTowardAWallStopsShortOfContact) {
    PhysicsBodyId wall =
        add_box(PhysicsBodyMode::Static, {1, 10, 10}, Transform3D::from_origin({5, 0, 0}));
    PhysicsShapeQuery q;
    q.shape = std::make_shared<SphereShape3D>(0.5f);
    q.transform = Transform3D::from_origin({0, 0, 0});
    q.motion = {10, 0, 0};
    PhysicsMotionResult m = space.cast_motion(q);
    // The sphere touches the wall face (x = 4.5) when its centre reaches x = 4.
    EXPECT_LT(m.safe_fraction, m.unsafe_fraction);
    // Fractions are parts of the whole motion: contact after 4 of the 10 units gives 0.4.
    EXPECT_NEAR(m.unsafe_fraction, 0.4f, 0.002f);
    EXPECT_LT(m.safe_fraction, 0.4f);
    // Keeps the result useful: the sphere may stop at most 0.1 short of the wall.
    EXPECT_GT(m.safe_fraction, 0.39f);
    PhysicsShapeQuery at_safe = q;
    // The sweep starts at the origin, so the scaled motion is itself the position to test. Nothing
    // may overlap there.
    at_safe.transform.origin = q.motion * m.safe_fraction;
    EXPECT_TRUE(space.intersect_shape(at_safe).empty());

    // Free sweeps, excluded walls and starts inside.
    q.motion = {0, 3, 0};
    m = space.cast_motion(q);
    // Both fractions at 1 mean that the whole motion is free.
    EXPECT_EQ(m.safe_fraction, 1.0f);
    EXPECT_EQ(m.unsafe_fraction, 1.0f);
    q.motion = {10, 0, 0};
    q.exclude = {wall};
    EXPECT_EQ(space.cast_motion(q).safe_fraction, 1.0f);
    q.exclude.clear();
    // The wall fills x from 4.5 to 5.5, so this start is already inside it and no part of the
    // motion is allowed.
    q.transform.origin = {4.8f, 0, 0};
    m = space.cast_motion(q);
    EXPECT_EQ(m.safe_fraction, 0.0f);
    EXPECT_EQ(m.unsafe_fraction, 0.0f);
}

TEST_F(PhysicsSpaceTest, ShapeIntersectionReportsKindsWithMaskExcludeAndLimit) {
    PhysicsBodyId floor = add_floor();
    PhysicsBodyId crate =
        add_box(PhysicsBodyMode::Kinematic, {1, 1, 1}, Transform3D::from_origin({0, 0.5f, 0}));
    PhysicsBodyId ball = add_ball({1, 0.5f, 0});
    PhysicsShapeQuery q;
    q.shape = std::make_shared<BoxShape3D>(Vector3(3, 3, 3));
    // The query box covers x and y from -1 to 2 and z from -1.5 to 1.5, which takes in the floor's
    // top, the crate and the ball. The results are checked by index, in order of creation.
    q.transform = Transform3D::from_origin({0.5f, 0.5f, 0});
    auto results = space.intersect_shape(q);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].collider, floor);
    EXPECT_EQ(results[0].mode, PhysicsBodyMode::Static);
    EXPECT_EQ(results[1].collider, crate);
    EXPECT_EQ(results[1].mode, PhysicsBodyMode::Kinematic);
    EXPECT_EQ(results[2].collider, ball);
    EXPECT_EQ(results[2].mode, PhysicsBodyMode::Rigid);
    q.exclude = {floor};
    // The limit counts what is left after exclusion, so the one result is the crate and not the
    // floor.
    q.max_results = 1;
    results = space.intersect_shape(q);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].collider, crate);
    // Raised again so that the mask alone explains the single result below.
    q.max_results = 64;
    space.body_set_collision_layer(ball, 0b10);
    q.collision_mask = 0b10;
    results = space.intersect_shape(q);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].collider, ball);
    // Margin 0: a box resting beside another, not overlapping, is not reported.
    PhysicsShapeQuery apart;
    apart.shape = std::make_shared<BoxShape3D>(Vector3(1, 1, 1));
    apart.transform = Transform3D::from_origin({0, 0.5f, 2});
    // The box's bottom face lies exactly on the floor's top, so the floor is left out of this
    // check.
    apart.exclude = {floor};
    EXPECT_TRUE(space.intersect_shape(apart).empty());
}

TEST_F(PhysicsSpaceTest, ForceIntegrationSeesTheStepAndContactsAndMayReplaceGravity) {
    add_floor();
    PhysicsBodyId ball = add_ball({0, 0.5f, 0});
    // Lets the ball settle, so that even the first callback already sees a contact.
    run(20);
    int calls = 0;
    int contact_calls = 0;
    space.body_set_force_integration_callback(ball, [&](PhysicsDirectBodyState3D &state) {
        ++calls;
        EXPECT_FLOAT_EQ(state.get_step(), 1.0f / 60.0f);
        EXPECT_TRUE(state.get_total_gravity().is_equal_approx({0, -9.8f, 0}));
        if (state.get_contact_count() > 0) {
            ++contact_calls;
            EXPECT_GT(state.get_contact_local_normal(0).y, 0.99f);
        }
        // A steady push along +x of 2 m/s^2.
        state.apply_central_force(Vector3(2, 0, 0) * state.get_mass());
    });
    run(60);
    EXPECT_EQ(calls, 60);
    EXPECT_EQ(contact_calls, 60);
    // The push alone would give 2 m/s after one second. Rolling takes up part of it, so the limit
    // is lower.
    EXPECT_GT(space.body_get_linear_velocity(ball).x, 0.5f);

    // With its own integration off the body no longer falls.
    PhysicsBodyId floating = add_ball({10, 5, 0});
    space.body_set_custom_integrator(floating, true);
    // The empty callback adds no force, so with the custom integrator on nothing moves the ball,
    // not even gravity.
    space.body_set_force_integration_callback(floating, [](PhysicsDirectBodyState3D &) {});
    run(30);
    EXPECT_NEAR(space.body_get_transform(floating).origin.y, 5.0f, 1e-4f);
    space.body_set_custom_integrator(floating, false);
    run(30);
    // Half a second of free fall is about 1.2 m, which takes the ball from 5 to below 4.
    EXPECT_LT(space.body_get_transform(floating).origin.y, 4.0f);
}

TEST_F(PhysicsSpaceTest, ContactsAreCappedAtTheReportedMaximum) {
    add_floor();
    PhysicsBodyId crate =
        add_box(PhysicsBodyMode::Rigid, {1, 1, 1}, Transform3D::from_origin({0, 0.5f, 0}));
    space.body_set_max_contacts_reported(crate, 2);
    run(20);
    auto contacts = space.body_get_contacts(crate);
    // A box lying flat can touch at more than two points, so exactly 2 shows the cap at work.
    EXPECT_EQ(contacts.size(), 2u);
    space.body_set_max_contacts_reported(crate, 0);
    // The contact list is filled by the step, so the new maximum is checked after one more.
    run(1);
    EXPECT_TRUE(space.body_get_contacts(crate).empty());
}

TEST_F(PhysicsSpaceTest, BounceOfOneBodyIsEnoughAndFrictionTakesTheSmaller) {
    add_floor();
    PhysicsBodyId dull = add_ball({-3, 2, 0});
    PhysicsBodyId lively = add_ball({3, 2, 0});
    // Only this ball gets a bounce; the floor has none set. From a drop of 1.5 m a bounce of 0.8
    // returns 0.64 of the height, to a centre at about 1.46.
    space.body_set_bounce(lively, 0.8f);
    float dull_peak = 0, lively_peak = 0;
    bool lively_landed = false;
    for (int i = 0; i < 120; ++i) {
        space.step();
        float y = space.body_get_transform(lively).origin.y;
        // Peaks count only after landing; otherwise the starting height of 2 would be the peak.
        if (y < 0.55f) lively_landed = true;
        if (lively_landed) lively_peak = std::max(lively_peak, y);
        // The dull ball lands after about 33 steps. Starting past step 60 leaves out its fall and
        // any first small hop.
        if (i > 60) dull_peak = std::max(dull_peak, space.body_get_transform(dull).origin.y);
    }
    EXPECT_GT(lively_peak, 1.3f);
    EXPECT_LT(dull_peak, 0.56f);

    // A frictionless block slides on; a rough one stops.
    struct Case {
        float friction;
        bool slides;
    };
    // Only the block's friction is set. At 0 it must win over the floor's value; at 1 the floor's
    // value can be the smaller and still has to stop the block.
    for (auto [friction, slides] : {Case{0.0f, true}, Case{1.0f, false}}) {
        PhysicsSpace s;
        PhysicsBodyId f = s.create_body(PhysicsBodyMode::Static);
        s.body_add_shape(f, std::make_shared<BoxShape3D>(Vector3(100, 1, 10)));
        s.body_set_transform(f, Transform3D::from_origin({0, -0.5f, 0}));
        PhysicsBodyId block = s.create_body(PhysicsBodyMode::Rigid);
        s.body_add_shape(block, std::make_shared<BoxShape3D>(Vector3(1, 1, 1)));
        s.body_set_transform(block, Transform3D::from_origin({0, 0.5f, 0}));
        s.body_set_friction(block, friction);
        // The block settles on the floor before it gets its push.
        for (int i = 0; i < 10; ++i) s.step();
        s.body_set_linear_velocity(block, {3, 0, 0});
        for (int i = 0; i < 60; ++i) s.step();
        float speed = s.body_get_linear_velocity(block).x;
        if (slides) {
            EXPECT_GT(speed, 2.9f);
        } else {
            // Losing 3 m/s within a second takes a friction of about 0.3 or more.
            EXPECT_LT(speed, 0.1f);
        }
    }
}

TEST_F(PhysicsSpaceTest, FreezeModesHoldTheBodyAndMovesApply) {
    PhysicsBodyId ball = add_ball({0, 5, 0});
    run(10);
    // Taken in mid-fall, so a body that kept any motion after the switch would show it at once.
    float y = space.body_get_transform(ball).origin.y;
    space.body_set_mode(ball, PhysicsBodyMode::Static);
    run(20);
    EXPECT_FLOAT_EQ(space.body_get_transform(ball).origin.y, y);
    space.body_set_transform(ball, Transform3D::from_origin({2, 3, 0}));
    EXPECT_EQ(space.body_get_transform(ball).origin, Vector3(2, 3, 0));
    space.body_set_mode(ball, PhysicsBodyMode::Kinematic);
    // In this mode the move is a target, so one step is needed before it can be read, unlike
    // body_set_transform above.
    space.body_move_kinematic(ball, Transform3D::from_origin({2, 4, 0}));
    run(1);
    EXPECT_EQ(space.body_get_transform(ball).origin, Vector3(2, 4, 0));
    space.body_set_mode(ball, PhysicsBodyMode::Rigid);
    // Back in rigid mode the ball must fall again from the height of 4 where it was left.
    run(10);
    EXPECT_LT(space.body_get_transform(ball).origin.y, 4.0f);
}

TEST_F(PhysicsSpaceTest, SleepingBallWakesWhenItsFloorGoes) {
    PhysicsBodyId floor = add_floor();
    PhysicsBodyId ball = add_ball({0, 0.5f, 0});
    run(240);
    // Asserted first, because waking means nothing for a ball that had not fallen asleep.
    ASSERT_TRUE(space.body_is_sleeping(ball));
    space.free_body(floor);
    run(30);
    EXPECT_FALSE(space.body_is_sleeping(ball));
    // Half a second of fall is over 1.2 m, which takes the centre from 0.5 to well below zero.
    EXPECT_LT(space.body_get_transform(ball).origin.y, 0.0f);
}

TEST_F(PhysicsSpaceTest, LayersAndMasksDecideWhoCollides) {
    struct Case {
        std::uint32_t floor_layer, floor_mask, ball_layer, ball_mask;
        bool lands;
    };
    // Two bodies collide if either one's mask holds the other's layer; one side is enough. In {2,
    // 0, 1, 2} the ball's mask 2 meets the floor's layer 2, and in {2, 4, 4, 0} the floor's mask 4
    // meets the ball's layer 4. In {2, 2, 4, 4} each mask matches only its own body's layer, so
    // the ball falls through.
    for (auto c : {Case{1, 1, 1, 1, true}, Case{2, 0, 1, 1, false}, Case{2, 0, 1, 2, true},
                   Case{2, 4, 4, 0, true}, Case{2, 2, 4, 4, false}}) {
        PhysicsSpace s;
        PhysicsBodyId f = s.create_body(PhysicsBodyMode::Static);
        s.body_add_shape(f, std::make_shared<BoxShape3D>(Vector3(10, 1, 10)));
        s.body_set_transform(f, Transform3D::from_origin({0, -0.5f, 0}));
        s.body_set_collision_layer(f, c.floor_layer);
        s.body_set_collision_mask(f, c.floor_mask);
        PhysicsBodyId ball = s.create_body(PhysicsBodyMode::Rigid);
        s.body_add_shape(ball, std::make_shared<SphereShape3D>(0.5f));
        s.body_set_transform(ball, Transform3D::from_origin({0, 1, 0}));
        s.body_set_collision_layer(ball, c.ball_layer);
        s.body_set_collision_mask(ball, c.ball_mask);
        for (int i = 0; i < 60; ++i) s.step();
        // A ball that lands rests at 0.5. One that falls through for a second ends near -4, so 0.4
        // tells them apart.
        bool landed = s.body_get_transform(ball).origin.y > 0.4f;
        EXPECT_EQ(landed, c.lands)
            << c.floor_layer << " " << c.floor_mask << " " << c.ball_layer << " " << c.ball_mask;
    }
}

TEST_F(PhysicsSpaceTest, ABallStoppedAtAWallWithinOneStepReportsTheBlow) {
    // Whatever gap the last step leaves before the wall, the step that stops the ball reports
    // its contact with the impulse that stopped it.
    for (float gap : {0.002f, 0.0167f, 0.06f, 0.1f}) {
        PhysicsSpace fresh;
        PhysicsBodyId wall = fresh.create_body(PhysicsBodyMode::Static);
        fresh.body_add_shape(wall, std::make_shared<BoxShape3D>(Vector3(1, 4, 4)));
        fresh.body_set_transform(wall, Transform3D::from_origin({0.5f, 0, 0}));
        PhysicsBodyId ball = fresh.create_body(PhysicsBodyMode::Rigid);
        fresh.body_add_shape(ball, std::make_shared<SphereShape3D>(0.5f));
        // The wall's face is at x = 0, so with radius 0.5 the space left between them is exactly
        // gap.
        fresh.body_set_transform(ball, Transform3D::from_origin({-0.5f - gap, 0, 0}));
        fresh.body_set_max_contacts_reported(ball, 4);
        fresh.body_set_gravity_scale(ball, 0.0f);
        fresh.body_set_linear_velocity(ball, {8.0f, 0, 0});
        float strongest = 0.0f;
        for (int i = 0; i < 3; ++i) {
            fresh.step();
            for (const PhysicsContact &c : fresh.body_get_contacts(ball)) {
                EXPECT_EQ(c.collider, wall);
                // Keeps the largest impulse, since the steps after the blow may report weaker
                // contacts or none.
                strongest = std::max(strongest, c.impulse.length());
            }
        }
        // Closing the gap within one step uses up gap * 60 of the speed, and the rest is what the
        // wall has to stop. For a gap of 0.1 that is 8 - 6 = 2, less a tolerance of 0.1, read as
        // an impulse for a mass of 1.
        EXPECT_GT(strongest, 8.0f - 0.1f - gap * 60.0f) << gap;
    }
}
