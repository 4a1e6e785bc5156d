// The linked teleporter pair: what is sent and how it comes out, the arrival lock that keeps a
// ball from bouncing back, and which portals pair.
#include "game/modules/teleporter/teleporter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "engine/render/shader_material.h"
#include "engine/render/standard_material.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/teleporter";
constexpr float QUARTER = std::numbers::pi_v<float> / 2;

// Balls float without gravity, so their speed at the face is the speed they were given.
test::ProbeBall *floating_ball(test::ModuleWorld &world, const Vector3 &at,
                               const Vector3 &velocity) {
    test::ProbeBall *ball = world.add_probe_ball(at);
    ball->set_gravity_scale(0.0f);
    ball->set_linear_velocity(velocity);
    return ball;
}

// The portals call back into this object through a captured pointer, so it must stay in place
// while they live; the tests build it as a local and never copy or move it. The two optionals are
// empty until the first send, so a test waits for the count before reading them.
struct PortalPair {
    test::ModuleWorld world;
    Teleporter *a = nullptr;
    Teleporter *b = nullptr;
    int sends = 0;
    std::optional<Vector3> sent_velocity;
    std::optional<Vector3> sent_position;

    // A at the origin facing +z; B 30 m away, turned a quarter about up (facing +x).
    explicit PortalPair(const engine::Basis &b_basis = engine::Basis::from_axis_angle(Vector3::up(),
                                                                                      QUARTER)) {
        // Neither portal gets a link_id, so the two pair by their shared default name.
        a = dynamic_cast<Teleporter *>(world.add_module(SCENE));
        b = dynamic_cast<Teleporter *>(
            world.add_module(SCENE, false, {}, {b_basis, Vector3(30, 0, 0)}));
        // Both portals report to the same counter, so a send in either direction is counted.
        for (Teleporter *portal : {a, b})
            portal->teleported.connect([this](engine::Node3D *body, engine::Node3D *) {
                ++sends;
                auto *rigid = dynamic_cast<engine::RigidBody3D *>(body);
                // Speed and position are copied while the signal is being handled, so they are the
                // values at the exit and not those after some further flight.
                sent_velocity = rigid->linear_velocity();
                sent_position = rigid->global_position();
            });
        world.step();
    }
};

TEST(Teleporter, ABallComesOutOfThePartnerTurnedToItsFaceAtTheSameSpeed) {
    // The velocity is turned half round about up in A's frame and then put into B's. For (2, 0,
    // -5) the half turn gives (-2, 0, 5); B's quarter turn carries +z to +x and +x to -z, which
    // makes (5, 0, 2). The upward part is unchanged, as the third case shows.
    struct Case {
        Vector3 velocity;
        Vector3 expected;  // out of B, which faces +x with its right side toward +z
    } cases[] = {
        {{0, 0, -6}, {6, 0, 0}},
        {{2, 0, -5}, {5, 0, 2}},
        {{-1, 0.5f, -4}, {4, 0.5f, -1}},
    };
    for (const Case &c : cases) {
        PortalPair pair;
        floating_ball(pair.world, {0, 1.0f, 2.5f}, c.velocity);
        // The slowest of these balls covers its 2.5 m in well under a second, so two seconds of
        // steps are ample.
        ASSERT_TRUE(pair.world.tree().step_until([&] { return pair.sends > 0; }, 120));
        EXPECT_NEAR((*pair.sent_velocity - c.expected).length(), 0.0f, 1e-3);
        EXPECT_NEAR(pair.sent_velocity->length(), c.velocity.length(), 1e-3);
        // Read right after the send, before the pulse has had time to fade, and expected on both
        // portals.
        EXPECT_GT(pair.a->pulse(), 0.9f);
        EXPECT_GT(pair.b->pulse(), 0.9f);
    }
}

TEST(Teleporter, TheExitHeightIsClampedAndScaledAndTheExitDistanceFollowsTheDepthScale) {
    // At scale one the entry height is held between 0.6 and 2.4. A scale of two doubles both
    // results: height 1 becomes 2, and the distance 1.5 becomes 3. Shrinking does not go below the
    // minimum: a height of 0.3 under half scale still comes out at 0.6, and half the depth still
    // gives 1.5.
    struct Case {
        float entry_height;
        Vector3 scale;
        float height;
        float distance;
    } cases[] = {
        {1.0f, {1, 1, 1}, 1.0f, 1.5f},    {0.25f, {1, 1, 1}, 0.6f, 1.5f},
        {2.9f, {1, 1, 1}, 2.4f, 1.5f},    {1.0f, {2, 2, 2}, 2.0f, 3.0f},
        {0.3f, {1, 0.5f, 1}, 0.6f, 1.5f}, {1.0f, {1, 1, 0.5f}, 1.0f, 1.5f},
    };
    for (const Case &c : cases) {
        // The scale stands on the right, so it acts along the portal's own axes before the turn.
        // Its z part therefore stretches the way B faces, which is x in the world.
        PortalPair pair(engine::Basis::from_axis_angle(Vector3::up(), QUARTER) *
                        engine::Basis::from_scale(c.scale));
        floating_ball(pair.world, {0, c.entry_height, 2.5f}, {0, 0, -5});
        ASSERT_TRUE(pair.world.tree().step_until([&] { return pair.sends > 0; }, 120))
            << c.entry_height;
        EXPECT_NEAR(pair.sent_position->y, c.height, 1e-3) << c.entry_height;
        // B stands at x = 30 and faces +x, so the rest is the distance in front of its face.
        EXPECT_NEAR(pair.sent_position->x - 30.0f, c.distance, 1e-3) << c.entry_height;
    }
}

TEST(Teleporter, ABallFromBehindDriftingInOrNotLiveIsNotSent) {
    struct Case {
        const char *what;
        Vector3 at;
        Vector3 velocity;
        // The flags default to false, so a row names them only where it needs them.
        bool frozen = false;
        bool finishing = false;
    } cases[] = {
        {"through the back", {0, 1, -2.5f}, {0, 0, 5}},
        {"drifting at 0.05 m/s", {0, 1, 1.47f}, {0, 0, -0.05f}},
        {"frozen", {0, 1, 1.3f}, {0, 0, -3}, true},
        {"finishing", {0, 1, 2.5f}, {0, 0, -5}, false, true},
    };
    for (const Case &c : cases) {
        PortalPair pair;
        test::ProbeBall *ball = floating_ball(pair.world, c.at, c.velocity);
        ball->_finishing = c.finishing;
        if (c.frozen) ball->set_freeze_enabled(true);
        // In two seconds the fast balls travel 10 m, right through the portal. The drifting one
        // moves 0.1 m, from z = 1.47 to 1.37.
        pair.world.advance(2.0);
        EXPECT_EQ(pair.sends, 0) << c.what;
    }
}

TEST(Teleporter, AnArrivingBallCannotGoBackUntilItHasLeftBothPortalsAndTheGrace) {
    PortalPair pair;
    test::ProbeBall *ball = floating_ball(pair.world, {0, 1.0f, 2.5f}, {0, 0, -6});
    ASSERT_TRUE(pair.world.tree().step_until([&] { return pair.sends == 1; }, 120));
    // The lock is kept in two places, as metadata on the ball naming the arrival portal and in
    // that portal's own record. Both must be set here and both must be gone later.
    EXPECT_EQ(ball->get_meta(Teleporter::BODY_LOCK).as_object(), pair.b);
    EXPECT_TRUE(pair.b->holds_lock(ball));
    // It reverses at once, straight back into the arrival face, and passes through.
    ball->set_linear_velocity({-6, 0, 0});
    // The ball came out at about x = 31.5 and flies 9 m back, to about 22.5, so it crosses B's
    // face and leaves on the far side.
    pair.world.advance(1.5);
    EXPECT_EQ(pair.sends, 1);
    EXPECT_LT(ball->global_position().x, 27.0f);
    // Out of both triggers and past the grace, it is free and can be sent again.
    EXPECT_FALSE(ball->has_meta(Teleporter::BODY_LOCK));
    EXPECT_FALSE(pair.b->holds_lock(ball));
    // The same approach and speed as the blocked return; with the lock gone it now leads to a
    // send.
    ball->set_global_position({32.5f, 1.0f, 0});
    ball->set_linear_velocity({-6, 0, 0});
    ASSERT_TRUE(pair.world.tree().step_until([&] { return pair.sends == 2; }, 120));
    EXPECT_NEAR(pair.sent_position->z, 1.5f, 1e-3);  // out of A's front
}

TEST(Teleporter, ALockNamingAnExistingPortalKeepsEveryPortalFromSendingAndGoesWithIt) {
    PortalPair pair;
    // A ball locked to A rolls into a portal of another pair.
    for (float z : {30.0f, 60.0f})
        pair.world.add_module(SCENE, false, {{"link_id", engine::Variant("portal-b")}},
                              {{}, Vector3(0, 0, z)});
    // It comes from the front towards the portal at z = 30, whose partner is at z = 60, so without
    // the lock it would be sent.
    test::ProbeBall *ball = floating_ball(pair.world, {0, 1.0f, 32.5f}, {0, 0, -5});
    ball->set_meta(Teleporter::BODY_LOCK, engine::Variant(pair.a));
    pair.world.advance(1.0);
    // The counter does not listen to these two portals, so the position has to tell: 32.5 less 5 m
    // of flight is 27.5, while a sent ball would be near the partner.
    EXPECT_NEAR(ball->global_position().z, 27.5f, 0.1f);  // straight through, not sent
    // A removed arrival portal takes its lock off the ball first.
    PortalPair other;
    test::ProbeBall *sent = floating_ball(other.world, {0, 1.0f, 2.5f}, {0, 0, -6});
    ASSERT_TRUE(other.world.tree().step_until([&] { return other.sends == 1; }, 120));
    // Stopped where it came out, the ball cannot lose its lock by flying away from the portals.
    sent->set_linear_velocity({});
    other.b->queue_free();
    // The removal is only queued until a step has run.
    other.world.step();
    EXPECT_FALSE(sent->has_meta(Teleporter::BODY_LOCK));
}

TEST(Teleporter, OnlyExactlyTwoLivePortalsOfOneNamePairAndTheGlowShowsIt) {
    // Orange is the glow of a portal without a partner.
    const auto orange = [](const Teleporter *p) {
        return std::fabs(p->glow_material()->emission.r - 1.0f) < 1e-6 &&
               std::fabs(p->glow_material()->emission.g - 0.45f) < 1e-6;
    };
    test::ModuleWorld world;
    auto *a = dynamic_cast<Teleporter *>(world.add_module(SCENE));
    world.step();
    EXPECT_TRUE(orange(a));
    EXPECT_EQ(a->_partner(), nullptr);
    auto *b = dynamic_cast<Teleporter *>(world.add_module(SCENE, false, {}, {{}, {10, 0, 0}}));
    // The glow is given 0.3 s to follow a change. The partner is looked up at the moment of
    // asking, so the checks further down read it straight after a setter.
    world.advance(0.3);
    EXPECT_EQ(a->_partner(), b);
    EXPECT_FALSE(orange(a));
    EXPECT_FALSE(orange(b));
    auto shader = a->surface_material();
    ASSERT_NE(shader, nullptr);
    ASSERT_NE(shader->get_shader(), nullptr);
    EXPECT_NE(shader->get_shader()->find_uniform("charge"), nullptr);

    auto *c = dynamic_cast<Teleporter *>(world.add_module(SCENE, false, {}, {{}, {20, 0, 0}}));
    world.advance(0.3);
    // A third portal of the same name does not leave the first two paired; none of them has a
    // partner.
    EXPECT_EQ(a->_partner(), nullptr);
    EXPECT_TRUE(orange(a));
    c->set_enabled(false);  // a disabled portal is nobody's partner
    EXPECT_EQ(a->_partner(), b);
    c->set_enabled(true);
    c->set_preview_mode(true);  // nor is one in preview, which shows the paired colour
    EXPECT_EQ(a->_partner(), b);
    EXPECT_EQ(c->_partner(), nullptr);
    EXPECT_FALSE(orange(c));
    b->set_link_id("Portal-A");  // letter case counts
    world.advance(0.3);
    EXPECT_TRUE(orange(a));
    // The first portal still has its default name, so this restores the match. The third is in
    // preview and does not get in the way.
    b->set_link_id("portal-a");
    world.advance(0.3);
    EXPECT_FALSE(orange(a));
    b->queue_free();
    world.advance(0.3);
    EXPECT_TRUE(orange(a));
}

TEST(Teleporter, ADegeneratePlacementOnEitherSideSendsNothing) {
    for (bool arrival : {false, true}) {
        PortalPair pair;
        Teleporter *flat = arrival ? pair.b : pair.a;
        engine::Transform3D t = flat->global_transform();
        // A zero z scale flattens the portal: its basis has no inverse and its facing direction no
        // length, so no exit can be worked out from it.
        t.basis = t.basis * engine::Basis::from_scale({1, 1, 0});
        flat->set_global_transform(t);
        // The approach that does lead to a send in the tests above, so the flattened portal is the
        // only reason for none here.
        floating_ball(pair.world, {0, 1.0f, 2.5f}, {0, 0, -6});
        pair.world.advance(1.5);
        EXPECT_EQ(pair.sends, 0) << (arrival ? "arrival" : "departure");
    }
}

}  // namespace
}  // namespace velmora
