/*
 * Checks the coroutine tasks that wait on signals, frames, timers and one another. A coroutine
 * runs at once up to its first unfinished wait and is then resumed by an emission or by a step of
 * the tree. Many tests drop the returned Task, and the coroutine goes on without it. The cases
 * also cover how a wait ends early: by a freed node, a freed emitter, a deadline, cancel() or the
 * teardown of the tree. Results are recorded in locals or in the node, so a wrong or second
 * wake-up is visible.
 */
#include "engine/core/task.h"

#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/core/signal.h"
#include "engine/core/timer.h"
#include "engine/core/with_deadline.h"
#include "support/test_tree.h"

namespace {

using engine::Node;
using engine::Signal;
using engine::Task;
using engine::WeakRef;
using velmora::test::TestTree;

// Awaiting scored gives an optional tuple of its arguments; awaiting done, which has none, gives a
// bool. Both are empty or false when the emitter is freed before it emits.
struct Emitter : Node {
    Signal<int, std::string> scored;
    Signal<> done;
};

// A node whose own coroutine records how far it got.
class Waiter : public Node {
public:
    std::vector<std::string> steps;

    // The first step is recorded during the call itself, before anything is emitted. An empty
    // result means that no emission came, and the task then ends with -1.
    Task<int> wait_for(Emitter *emitter) {
        steps.push_back("start");
        auto args = co_await emitter->scored;
        if (!args) co_return -1;
        steps.push_back("got " + std::to_string(std::get<0>(*args)) + std::get<1>(*args));
        co_return std::get<0>(*args);
    }

    // Touches the node after each wait, so it must not be resumed once the node is freed.
    Task<> count_frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await tree()->next_frame();
            steps.push_back("frame " + std::to_string(i));
        }
    }
};

TEST(Task, AwaitingASignalYieldsItsArguments) {
    TestTree t;
    auto *emitter = t.root()->create_child<Emitter>("E");
    auto *waiter = t.root()->create_child<Waiter>("W");
    Task<int> task = waiter->wait_for(emitter);
    EXPECT_FALSE(task.done());
    // Resumes the coroutine inside emit(): the task is done on the next line without a step of the
    // tree.
    emitter->scored.emit(42, "!");
    ASSERT_TRUE(task.done());
    EXPECT_EQ(task.result(), 42);
    EXPECT_EQ(waiter->steps, (std::vector<std::string>{"start", "got 42!"}));
}

TEST(Task, ACoroutineOfAFreedNodeNeverResumes) {
    TestTree t;
    auto *emitter = t.root()->create_child<Emitter>("E");
    auto *waiter = t.root()->create_child<Waiter>("W");
    Task<int> task = waiter->wait_for(emitter);
    Task<> frames = waiter->count_frames(3);
    // Ends two kinds of wait at once, one on a signal and one on a frame. Both coroutines are
    // members of the freed node, and their tasks report cancelled instead of staying unfinished.
    waiter->free();
    emitter->scored.emit(1, "x");  // would write into the freed waiter if it resumed
    // About six frames, more than the three that count_frames asked for, so a surviving frame wait
    // would have had its chance to resume.
    t.advance(0.1);
    EXPECT_TRUE(task.cancelled());
    EXPECT_TRUE(frames.cancelled());
}

TEST(Task, AFinishedTaskIsAwaitedWithoutWaitingAFrame) {
    TestTree t;
    auto immediate = []() -> Task<int> { co_return 5; };
    Task<int> inner = immediate();
    EXPECT_TRUE(inner.done());
    bool finished = false;
    // A lambda's captures live in the lambda object and not in the coroutine frame. It is
    // therefore a named local that is still alive whenever its coroutine runs.
    auto outer = [&](Task<int> awaited) -> Task<> {
        int v = co_await awaited;
        finished = v == 5;
    };
    outer(inner);
    EXPECT_TRUE(finished);  // no step in between
}

TEST(Task, ManyCoroutinesAwaitOneTask) {
    TestTree t;
    auto *emitter = t.root()->create_child<Emitter>("E");
    auto source = [](Emitter *e) -> Task<int> {
        auto args = co_await e->scored;
        co_return args ? std::get<0>(*args) : 0;
    };
    // One emission finishes this task, which then hands its value to both followers and to the
    // then() callback. The result is read by each of them, not moved out by the first.
    Task<int> shared = source(emitter);
    std::vector<int> seen;
    auto follower = [&](Task<int> awaited) -> Task<> { seen.push_back(co_await awaited); };
    follower(shared);
    follower(shared);
    int called_back = 0;
    shared.then([&](int v) { called_back = v; });
    emitter->scored.emit(9, "");
    EXPECT_EQ(seen, (std::vector<int>{9, 9}));
    EXPECT_EQ(called_back, 9);
}

TEST(Task, FreedEmitterWakesTheWaitingCoroutineWithAnEmptyResult) {
    TestTree t;
    auto *emitter = t.root()->create_child<Emitter>("E");
    // Three states: no value while the coroutine still waits, false when it woke without an
    // emission, true when the signal was emitted.
    std::optional<bool> outcome;
    auto wait = [&](Emitter *e) -> Task<> {
        bool emitted = co_await e->done;
        outcome = emitted;
    };
    wait(emitter);
    emitter->free();
    EXPECT_FALSE(outcome.has_value());  // never inside the emitter's teardown
    t.step();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(*outcome);
}

TEST(Task, FrameAwaitersResumeInTheirPhases) {
    TestTree t;
    std::vector<std::string> order;
    // Handlers connected to frame_drawn run before the coroutines that await the drawn frame, as
    // the expected order below shows.
    t.tree().frame_drawn.connect([&] { order.push_back("drawn signal"); });
    auto waits = [&](engine::SceneTree &tree) -> Task<> {
        co_await tree.next_physics_frame();
        order.push_back("physics");
        co_await tree.next_frame();
        order.push_back("frame");
        co_await tree.next_drawn_frame();
        order.push_back("drawn");
    };
    // A single step resumes the coroutine three times, because each wait names a later phase of
    // the same frame: physics, then frame, then drawn.
    Task<> task = waits(t.tree());
    t.step();
    EXPECT_EQ(order, (std::vector<std::string>{"physics", "frame", "drawn signal", "drawn"}));
    EXPECT_TRUE(task.done());
}

TEST(Task, NextFrameAwaitedDuringAFrameWaitsForTheFollowingOne) {
    TestTree t;
    auto *waiter = t.root()->create_child<Waiter>("W");
    // The coroutine asks for the next frame while being resumed by the current one. That new wait
    // must not be served in the same pass, or one step would record both frames.
    waiter->count_frames(2);
    t.step();
    EXPECT_EQ(waiter->steps, (std::vector<std::string>{"frame 0"}));
    t.step();
    EXPECT_EQ(waiter->steps, (std::vector<std::string>{"frame 0", "frame 1"}));
}

TEST(Task, WaitSecondsFollowsThePauseOnlyWhenAskedTo) {
    TestTree t;
    std::vector<std::string> woke;
    auto wait = [&](engine::SceneTree &tree, bool always, std::string name) -> Task<> {
        co_await tree.wait_seconds(0.5, always);
        woke.push_back(name);
    };
    wait(t.tree(), engine::Timer::ProcessAlways, "always");
    wait(t.tree(), engine::Timer::Pausable, "pausable");
    // Both waits have already begun when the pause sets in. One second passes under it, enough for
    // the first, while the second keeps its full 0.5 s and needs all of it after the pause.
    t.tree().set_pause(true);
    t.advance(1.0);
    EXPECT_EQ(woke, std::vector<std::string>{"always"});
    t.tree().set_pause(false);
    t.advance(0.5);
    EXPECT_EQ(woke, (std::vector<std::string>{"always", "pausable"}));
}

TEST(Task, WithDeadlineEndsTheWaitOnTime) {
    TestTree t;
    auto *emitter = t.root()->create_child<Emitter>("E");
    // The outer optional tells whether the coroutine has resumed at all, the inner one whether the
    // signal came in time. A timeout is thus an outer value holding an empty inner one.
    std::optional<std::optional<std::tuple<int, std::string>>> outcome;
    double ended_at = -1.0;
    auto wait = [&](engine::SceneTree &tree) -> Task<> {
        outcome = co_await engine::with_deadline(tree, emitter->scored.next(), 2.0);
        ended_at = tree.clock().seconds();
    };
    wait(t.tree());
    t.advance(1.9);
    EXPECT_FALSE(outcome.has_value());
    t.advance(0.2);
    ASSERT_TRUE(outcome.has_value());
    EXPECT_FALSE(outcome->has_value());
    // Time moves in frames, so the wait may end up to one frame of 1/60 s away from the 2.0 s
    // deadline.
    EXPECT_NEAR(ended_at, 2.0, 1.0 / 60 + 1e-9);
    emitter->scored.emit(1, "late");  // the cancelled inner wait must not resume anything
    // The expired wait must also have left the signal, not merely ignore it.
    EXPECT_EQ(emitter->scored.connection_count(), 0);
}

TEST(Task, WithDeadlinePassesAResultThatComesInTime) {
    TestTree t;
    auto *emitter = t.root()->create_child<Emitter>("E");
    std::optional<std::tuple<int, std::string>> got;
    int resumed = 0;
    auto wait = [&](engine::SceneTree &tree) -> Task<> {
        got = co_await engine::with_deadline(tree, emitter->scored.next(), 2.0);
        ++resumed;
    };
    wait(t.tree());
    t.advance(1.0);
    // Emitted at 1.0 s, within the deadline of 2.0 s, and resumes the coroutine directly. The
    // later advance to 3.0 s crosses the deadline, where a timer still attached would resume it
    // again.
    emitter->scored.emit(3, "ok");
    ASSERT_EQ(resumed, 1);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(std::get<0>(*got), 3);
    t.advance(2.0);  // the deadline passes without a second wake-up
    EXPECT_EQ(resumed, 1);
}

TEST(Task, WithDeadlineOnATaskOfVoidTellsWhetherItFinished) {
    TestTree t;
    std::vector<bool> results;
    auto slow = [](engine::SceneTree &tree, double seconds) -> Task<> {
        co_await tree.wait_seconds(seconds);
    };
    auto wait = [&](engine::SceneTree &tree, double seconds) -> Task<> {
        // A Task without a value gives a bool here. The 0.5 s task finishes and gives true; the
        // 3.0 s one is cut off at 1.0 s and gives false. At 1.5 s both answers are in, in the
        // order they were reached.
        results.push_back(co_await engine::with_deadline(tree, slow(tree, seconds), 1.0));
    };
    wait(t.tree(), 0.5);
    wait(t.tree(), 3.0);
    t.advance(1.5);
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
}

TEST(Task, CancelDestroysTheWaitingFrameAndItsAwaiters) {
    TestTree t;
    auto *emitter = t.root()->create_child<Emitter>("E");
    bool inner_resumed = false, outer_resumed = false;
    auto inner = [&](Emitter *e) -> Task<int> {
        co_await e->done;
        inner_resumed = true;
        co_return 1;
    };
    Task<int> task = inner(emitter);
    auto outer = [&](Task<int> awaited) -> Task<> {
        co_await awaited;
        outer_resumed = true;
    };
    Task<> follower = outer(task);
    // Cancelling reaches the follower too: it awaits a value that will never exist, so it is
    // cancelled rather than resumed. The emission afterwards shows that the signal no longer leads
    // to either of them.
    task.cancel();
    emitter->done.emit();
    EXPECT_FALSE(inner_resumed);
    EXPECT_FALSE(outer_resumed);
    EXPECT_TRUE(task.cancelled());
    EXPECT_TRUE(follower.cancelled());
}

TEST(Task, TreeTeardownDestroysFramesStillWaiting) {
    // Lives outside the inner block so that it can still be read after the tree is gone.
    std::vector<std::string> *steps = new std::vector<std::string>();
    {
        TestTree t;
        auto forever = [steps](engine::SceneTree &tree) -> Task<> {
            co_await tree.wait_seconds(1000.0);
            steps->push_back("woke");
        };
        // The wait of 1000 s cannot end by itself, so the frame is still suspended when the tree
        // goes. Teardown has to destroy it without resuming it, since the lambda holding its
        // capture is destroyed before the tree.
        forever(t.tree());
        t.step();
    }  // the leak checker of the sanitizer build fails the run if the frame is left behind
    EXPECT_TRUE(steps->empty());
    delete steps;
}

}  // namespace
