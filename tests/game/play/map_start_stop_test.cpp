// The portals' rules that need no course: the role from the name and the swept crossing test.
#include <gtest/gtest.h>

#include "game/play/map_start_stop.h"

namespace velmora {
namespace {

using engine::Vector3;

// Checks two static functions of MapStartStop against tables of cases, without building a tree or
// a portal. Letter case does not matter to the role, and "map_start_stop2" shows that a finish
// word decides even beside "start".
TEST(MapStartStop, TheRoleFollowsTheName) {
    struct Case {
        const char *name;
        bool finish;
    };
    for (const Case c : {Case{"MapStop", true}, Case{"GoalGate", true}, Case{"FINISH_2", true},
                         Case{"finishline", true}, Case{"MapStart", false},
                         Case{"map_start_stop2", true}, Case{"Portal", false}, Case{"", false}})
        EXPECT_EQ(MapStartStop::is_finish_name(c.name), c.finish) << c.name;
}

TEST(MapStartStop, TheCrossingTestTakesTheClosestPointOfTheSegmentOnTheHorizontalPlane) {
    struct Case {
        const char *why;
        Vector3 previous, current;
        bool passes;
    };
    const Case cases[] = {
        {"straight over the centre, no sample inside", {0, 0, 1.2f}, {0, 0, -1.2f}, true},
        {"diagonal past the centre at 0.49",
         {-2, 0, 2.0f - 0.49f * 1.4142f},
         {2, 0, -2.0f - 0.49f * 1.4142f},
         true},
        {"parallel at 0.6", {0.6f, 0, 1}, {0.6f, 0, -1}, false},
        {"stopping just short", {0, 0, 2}, {0, 0, 0.51f}, false},
        {"ending inside", {0, 0, 2}, {0, 0, 0.5f}, true},
        {"height does not count", {0, 5, 0.3f}, {0, -5, 0.3f}, true},
        {"standing still inside", {0.2f, 0, 0.2f}, {0.2f, 0, 0.2f}, true},
        {"standing still outside", {0.6f, 0, 0}, {0.6f, 0, 0}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MapStartStop::crossing_passes(c.previous, c.current), c.passes) << c.why;
}

}  // namespace
}  // namespace velmora
