/*
 * Checks when timers fire under pause, time scale and physics stepping, both for the one-shot
 * timers made by the scene tree and for Timer nodes. Each test connects a counter to the timeout
 * signal and moves time by hand through the test tree, so nothing depends on real time. The spans
 * are chosen to stop just short of a timeout and then pass it.
 */
#include "engine/core/timer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "support/test_tree.h"

namespace {

using engine::Node;
using velmora::test::TestTree;

TEST(SceneTreeTimer, OneThatRunsWhilePausedFiresAndOneThatDoesNotHolds) {
    TestTree t;
    int always = 0, pausable = 0;
    // The test keeps no pointer to the timer, so the tree has to hold it until it fires.
    t.tree().create_timer(1.46, true)->timeout.connect([&] { ++always; });
    t.tree().create_timer(1.46, false)->timeout.connect([&] { ++pausable; });
    t.tree().set_pause(true);
    // Stops 0.01 s short of the 1.46 s; the next 0.05 s brings the total to 1.50 and passes it.
    t.advance(1.45);
    EXPECT_EQ(always, 0);
    t.advance(0.05);
    EXPECT_EQ(always, 1);
    t.advance(5.0);
    EXPECT_EQ(always, 1);  // one-shot
    EXPECT_EQ(pausable, 0);
    t.tree().set_pause(false);
    // The pausable timer counted nothing during the 6.5 s of pause, so it still needs its whole
    // 1.46 s.
    t.advance(1.46);
    EXPECT_EQ(pausable, 1);
}

TEST(SceneTreeTimer, TimeScaleIsIgnoredOnlyWhenAskedTo) {
    TestTree t;
    t.tree().set_time_scale(0.5);
    int scaled = 0, real = 0;
    // At scale 0.5 one second of the tree counts as half a second here, so this timer needs two.
    // The last argument, true on the next line, makes a timer count unscaled time.
    t.tree().create_timer(1.0, true, false, false)->timeout.connect([&] { ++scaled; });
    t.tree().create_timer(1.0, true, false, true)->timeout.connect([&] { ++real; });
    t.advance(1.0);
    EXPECT_EQ(real, 1);
    EXPECT_EQ(scaled, 0);
    t.advance(1.0);
    EXPECT_EQ(scaled, 1);
}

TEST(SceneTreeTimer, AReplacedRequestDoesNothing) {
    TestTree t;
    std::vector<int> fired;
    engine::Connection pending;
    // Cutting the old connection replaces the request: the old timer may still run out, but nobody
    // listens. The first call disconnects an empty Connection, which must do no harm. The id is
    // captured by value because the handler runs after request() has returned.
    auto request = [&](int id) {
        pending.disconnect();
        pending = t.tree().create_timer(0.16)->timeout.connect([&fired, id] {
            fired.push_back(id);
        });
    };
    request(1);
    t.advance(0.1);
    request(2);
    // Reaches 0.4 s in all. The first timer would have run out at 0.16 s and the second does at
    // 0.26 s, so without the disconnect both ids would be recorded.
    t.advance(0.3);
    EXPECT_EQ(fired, std::vector<int>{2});
}

TEST(SceneTreeTimer, PhysicsTimersCountInPhysicsSteps) {
    TestTree t;
    int fired = 0;
    // The third argument makes the timer count physics steps: 0.05 s is three steps of 1/60 s.
    t.tree().create_timer(0.05, true, true)->timeout.connect([&] { ++fired; });
    t.step(0.0);  // frames without a physics step do not count
    t.step(0.0);
    EXPECT_EQ(fired, 0);
    t.advance(3.0 / 60);
    EXPECT_EQ(fired, 1);
}

TEST(Timer, RepeatsWhilePausedWhenItsModeIsAlways) {
    TestTree t;
    auto *timer = t.root()->create_child<engine::Timer>("Save");
    timer->set_process_mode(Node::ProcessMode::ALWAYS);
    timer->set_wait_time(30.0);
    int ticks = 0;
    timer->timeout.connect([&] { ++ticks; });
    timer->start();
    t.tree().set_pause(true);
    t.advance(95.0);
    // 95 s hold three full periods of 30 s and 5 s of a fourth, which leaves 25 s on the timer.
    // Time beyond a timeout must carry over for this to come out so closely.
    EXPECT_EQ(ticks, 3);
    EXPECT_NEAR(timer->time_left(), 25.0, 1e-6);
}

TEST(Timer, PausableTimerHoldsUnderPause) {
    TestTree t;
    auto *timer = t.root()->create_child<engine::Timer>("T");
    timer->set_one_shot(true);
    timer->start(1.0);
    t.tree().set_pause(true);
    t.advance(2.0);
    // Held is not stopped: under pause the timer still counts as running and keeps its full
    // second.
    EXPECT_FALSE(timer->is_stopped());
    EXPECT_NEAR(timer->time_left(), 1.0, 1e-9);
}

TEST(Timer, OneShotStopsAndRestarts) {
    TestTree t;
    auto *timer = t.root()->create_child<engine::Timer>("T");
    timer->set_one_shot(true);
    timer->set_wait_time(15.0);
    int fired = 0;
    timer->timeout.connect([&] { ++fired; });
    timer->start();
    t.advance(10.0);
    timer->stop();
    EXPECT_TRUE(timer->is_stopped());
    t.advance(10.0);
    EXPECT_EQ(fired, 0);
    // Starting after stop() begins a full 15 s again and does not continue with the 5 s that were
    // left. That is why 14.9 s later it has still not fired.
    timer->start();
    t.advance(14.9);
    EXPECT_EQ(fired, 0);
    t.advance(0.2);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(timer->is_stopped());
    t.advance(30.0);
    EXPECT_EQ(fired, 1);
}

TEST(Timer, AutostartBeginsOnReady) {
    TestTree t;
    auto *timer = new engine::Timer();
    timer->set_autostart(true);
    timer->set_wait_time(0.5);
    int fired = 0;
    timer->timeout.connect([&] { ++fired; });
    // Entering the tree starts the timer, as start() is never called, so autostart and the wait
    // time are set before this. It repeats by default and fires at 0.5 s and at 1.0 s.
    t.root()->add_child(timer);
    t.advance(1.0);
    EXPECT_EQ(fired, 2);
}

}  // namespace
