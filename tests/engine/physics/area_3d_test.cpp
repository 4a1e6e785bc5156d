/*
 * Checks when Area3D announces bodies and areas that enter or leave it, as nodes in a running
 * tree. The fixture connects an area's four signals to one log, `seen`, so a test compares both
 * the events and their order. An overlap is found by one step and announced by the next, which is
 * why the tests step at least twice before they expect an entry.
 */
#include "engine/physics/area_3d.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/physics_world_3d.h"
#include "engine/physics/static_body_3d.h"
#include "physics_nodes.h"
#include "support/test_tree.h"

using namespace engine;
using velmora::test::add_ball;
using velmora::test::add_body;
using velmora::test::box;
using velmora::test::TestBall;

namespace {

// An area at the origin that logs what it announces.
class AreaTest : public velmora::test::TreeTest {
protected:
    // Leaving bodies are announced to the handlers below, which need `seen`.
    void TearDown() override {
        for (Node *n : root()->children()) n->free();
    }
    // Entries read as area name, sign, other's name: "Sensor+Ball" for an entry, "Sensor-Ball" for
    // an exit. The name therefore has to be set before anything is announced.
    Area3D *add_area(const char *name = "Sensor", Vector3 at = {}) {
        auto *area = add_body<Area3D>(root(), box({2, 2, 2}), Transform3D::from_origin(at), name);
        area->body_entered.connect([this, area](Node3D *b) { log(area, "+" + b->name()); });
        area->body_exited.connect([this, area](Node3D *b) { log(area, "-" + b->name()); });
        area->area_entered.connect([this, area](Area3D *a) { log(area, "+" + a->name()); });
        area->area_exited.connect([this, area](Area3D *a) { log(area, "-" + a->name()); });
        return area;
    }
    TestBall *add_resting_ball(const char *name, Vector3 at) {
        TestBall *ball = add_ball(root(), at);
        ball->set_name(name);
        // Frozen, so gravity doesn't carry the ball out of the area during the test.
        ball->set_freeze_enabled(true);
        return ball;
    }
    void log(Area3D *area, const std::string &what) { seen.push_back(area->name() + what); }

    std::vector<std::string> seen;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(AreaTest, BodyWhoseNodeLeavesIsAnnouncedAtOnceWhileWhole) {
    Area3D *area = add_area();
    TestBall *ball = add_resting_ball("Ball", {0, 0, 0});
    step();
    step();
    ASSERT_EQ(seen, Log{"Sensor+Ball"});
    EXPECT_EQ(area->get_overlapping_bodies(), std::vector<Node3D *>{ball});
    // The exit must come while the ball can still give its name, because the handler calls
    // b->name().
    ball->queue_free();
    step();  // freed at the end of this frame
    EXPECT_EQ(seen, (Log{"Sensor+Ball", "Sensor-Ball"}));
    EXPECT_FALSE(area->has_overlapping_bodies());
    advance(0.25);
    EXPECT_EQ(seen.size(), 2u) << "the space's own exit event is not announced again";
}

TEST_F(AreaTest, BodyFreedBeforeItsEntryIsDeliveredIsNeverAnnounced) {
    add_area();
    TestBall *ball = add_resting_ball("Ball", {0, 0, 0});
    step();  // the solver step finds the overlap; delivery waits for the next step
    ball->free();
    advance(0.25);
    EXPECT_TRUE(seen.empty());
}

TEST_F(AreaTest, MonitoringOffAnnouncesExitsAndBackOnAnnouncesWhatIsStillInside) {
    Area3D *area = add_area();
    add_resting_ball("Ball", {0, 0, 0});
    advance(0.1);
    ASSERT_EQ(seen, Log{"Sensor+Ball"});
    // The ball has not moved: the exit comes from the switch alone.
    area->set_monitoring(false);
    step();
    EXPECT_EQ(seen, (Log{"Sensor+Ball", "Sensor-Ball"}));
    advance(0.1);
    EXPECT_EQ(seen.size(), 2u);
    area->set_monitoring(true);
    advance(0.1);
    EXPECT_EQ(seen, (Log{"Sensor+Ball", "Sensor-Ball", "Sensor+Ball"}))
        << "a ball resting inside is seen again without leaving first";
}

TEST_F(AreaTest, AreasSeeMonitorableAreasAndMasksChooseBodies) {
    Area3D *a = add_area("A");
    // The boxes are 2 wide and centred at x 0 and 1, so they overlap from 0 to 1.
    Area3D *b = add_area("B", {1, 0, 0});
    b->set_monitoring(false);
    advance(0.1);
    EXPECT_EQ(seen, Log{"A+B"}) << "B does not monitor, A does";
    EXPECT_TRUE(a->overlaps_area(b));
    EXPECT_EQ(a->get_overlapping_areas(), std::vector<Area3D *>{b});
    EXPECT_FALSE(a->has_overlapping_bodies());
    b->set_monitorable(false);
    advance(0.1);
    EXPECT_EQ(seen, (Log{"A+B", "A-B"}));

    seen.clear();
    TestBall *ball = add_resting_ball("Ball", {0, 0, 0});
    // Layer numbers start at 1, so layer n is bit n-1: clearing layer 1 and setting layer 3 leaves
    // 0b100.
    ball->set_collision_layer_value(1, false);
    ball->set_collision_layer_value(3, true);
    EXPECT_EQ(ball->collision_layer(), 0b100u);
    advance(0.1);
    EXPECT_TRUE(seen.empty()) << "layer 3 is not in A's mask";
    // The ball is already inside, so widening the mask must be enough to announce it.
    a->set_collision_mask_value(3, true);
    advance(0.1);
    EXPECT_EQ(seen, Log{"A+Ball"});
}

TEST_F(AreaTest, FreeingAnAreaOrItsWorldWhileItHoldsBodiesIsQuiet) {
    Node *scene = root()->create_child<Node>("Scene");
    auto *area = add_body<Area3D>(scene, box({2, 2, 2}), {}, "Sensor");
    area->body_exited.connect([this](Node3D *) { seen.push_back("exit"); });
    TestBall *ball = add_ball(scene, {0, 0, 0});
    ball->set_freeze_enabled(true);
    advance(0.1);
    ASSERT_TRUE(area->has_overlapping_bodies());
    // The area leaves while it still holds the ball, yet no exit may reach the handler.
    area->free();
    advance(0.1);
    EXPECT_TRUE(seen.empty());
    // Fills the scene with an overlapping pair again for the second half, where area and ball go
    // together with their parent.
    add_body<Area3D>(scene, box({2, 2, 2}), {}, "Second");
    advance(0.1);
    scene->free();  // both leave in one go
    advance(0.1);
    EXPECT_TRUE(seen.empty());
}
