/*
 * Checks the frame loop of the scene tree: the deferred queue, processing and physics steps,
 * pausing, groups, scene changes, notifications and hooks. Each test fills a `TestTree`, runs
 * whole frames with `step` or `advance`, and compares counts or a journal with the expected order.
 * Small node classes record what they were called with or how often. A plain step lasts 1/60 s,
 * which is exactly one physics step, and the expected counts build on that.
 */
#include "engine/core/scene_tree.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_tree.h"

namespace {

using engine::Node;
using velmora::test::TestTree;

TEST(SceneTree, DeferredCallsRunInQueueOrderAndCallsQueuedDuringTheFlushRunInIt) {
    TestTree t;
    std::vector<std::string> order;
    t.tree().call_deferred([&] {
        order.push_back("first");
        t.tree().call_deferred([&] { order.push_back("queued by first"); });
    });
    t.tree().call_deferred([&] { order.push_back("second"); });
    t.step();
    // A call queued during the flush goes to the back, behind those already waiting, but still
    // runs in the same flush.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "queued by first"}));
    EXPECT_EQ(t.tree().deferred().pending(), 0u);
}

TEST(SceneTree, RunawayDeferredChainIsCutAndCarriedOver) {
    TestTree t;
    size_t runs = 0;
    // The call queues itself again each time, so the queue never runs empty. It has to be a named
    // `std::function` to be able to refer to itself.
    std::function<void()> again = [&] {
        ++runs;
        t.tree().call_deferred(again);
    };
    t.tree().call_deferred(again);
    t.tree().deferred().flush();
    // The cap ends the flush after a fixed number of calls; the one queued last stays for the next
    // flush.
    EXPECT_EQ(runs, engine::DeferredQueue::MAX_CALLS_PER_FLUSH);
    EXPECT_TRUE(t.logged(engine::LogLevel::Error, "Deferred queue"));
    // The call carried over refers to `again` and `runs`, which are destroyed before the tree, so
    // it must not be left in the queue.
    t.tree().deferred().clear();
}

// Counts its process and physics calls separately and, when given a journal, notes the order in
// which nodes were processed.
class Counter : public Node {
public:
    int frames = 0;
    int physics = 0;
    std::vector<std::string> *journal = nullptr;

protected:
    void _process(double) override {
        ++frames;
        if (journal) journal->push_back(name());
    }
    void _physics_process(double) override { ++physics; }
};

TEST(SceneTree, QueuedFreeHappensAfterTheFramesDeferredCalls) {
    TestTree t;
    auto *n = t.root()->create_child<Node>("Doomed");
    engine::WeakRef<Node> ref(n);
    bool seen_alive = false;
    n->queue_free();
    // Queued after `queue_free`, this call still finds the node alive and marked, so deferred code
    // may use such a node until the frame ends.
    t.tree().call_deferred([&] { seen_alive = ref && ref->is_queued_for_deletion(); });
    t.step();
    EXPECT_TRUE(seen_alive);
    EXPECT_FALSE(ref);
}

TEST(SceneTree, ProcessRunsByPriorityThenTreeOrder) {
    TestTree t;
    std::vector<std::string> journal;
    auto add = [&](Node *parent, const char *name, int priority) {
        auto *c = parent->create_child<Counter>(name);
        c->journal = &journal;
        c->set_process_priority(priority);
        c->set_process(true);
        return c;
    };
    auto *late = add(t.root(), "Late", 100);
    add(late, "LateChild", 0);
    add(t.root(), "Second", 0);
    add(t.root(), "Early", -5);
    t.step();
    // Lower priorities go first, and a child does not take over its parent's: LateChild at 0 runs
    // before Late at 100. Among equals the tree order decides, so LateChild, which sits under the
    // first child, comes before Second.
    EXPECT_EQ(journal, (std::vector<std::string>{"Early", "LateChild", "Second", "Late"}));
}

TEST(SceneTree, PauseStopsPausableNodesAndKeepsAlwaysNodesRunning) {
    TestTree t;
    auto *pausable = t.root()->create_child<Counter>("Pausable");
    auto *always = t.root()->create_child<Counter>("Always");
    // Keeps the default mode and so follows its parent, which is set to run through a pause.
    auto *inherits = always->create_child<Counter>("Inherits");
    auto *when_paused = t.root()->create_child<Counter>("WhenPaused");
    auto *disabled = t.root()->create_child<Counter>("Disabled");
    always->set_process_mode(Node::ProcessMode::ALWAYS);
    when_paused->set_process_mode(Node::ProcessMode::WHEN_PAUSED);
    disabled->set_process_mode(Node::ProcessMode::DISABLED);
    for (Counter *c : {pausable, always, inherits, when_paused, disabled}) {
        c->set_process(true);
        c->set_physics_process(true);
    }
    t.step();
    t.tree().set_pause(true);
    t.advance(0.5);
    struct Case {
        Counter *node;
        int frames;
    };
    // One step runs unpaused and half a second, 30 steps, paused. Nodes that always run count 1 +
    // 30 = 31, those that run only when paused count 30, and the disabled one stays at 0.
    for (auto [node, frames] : std::initializer_list<Case>{
             {pausable, 1}, {always, 31}, {inherits, 31}, {when_paused, 30}, {disabled, 0}}) {
        EXPECT_EQ(node->frames, frames) << node->name();
        EXPECT_EQ(node->physics, frames) << node->name();
    }
}

TEST(SceneTree, OnePhysicsStepPerSixtiethAndAtMostEightPerFrame) {
    TestTree t;
    auto *c = t.root()->create_child<Counter>("C");
    c->set_physics_process(true);
    for (int i = 0; i < 60; ++i) t.step();
    EXPECT_EQ(c->physics, 60);
    t.step(0.5);  // 30 steps due, 8 run, the rest dropped
    EXPECT_EQ(c->physics, 68);
    t.step();
    // Exactly one more step: the 22 that were dropped must not be caught up on in later frames.
    EXPECT_EQ(c->physics, 69);
    // Two frames of half a step each add up to one physics step, so time left over from a frame is
    // carried into the next.
    t.step(0.5 / 60);
    t.step(0.5 / 60);
    EXPECT_EQ(c->physics, 70);
}

class DeferredSetter : public Node {
public:
    int value = 0;
    std::vector<int> seen_in_steps;

protected:
    void _physics_process(double) override {
        seen_in_steps.push_back(value);
        // Sets the value through the queue and not directly, so that the next step shows whether a
        // flush came in between.
        if (value == 0) call_deferred([this] { value = 1; });
    }
};

TEST(SceneTree, ASetDeferredInAPhysicsCallbackTakesEffectBeforeTheNextStep) {
    TestTree t;
    auto *n = t.root()->create_child<DeferredSetter>("N");
    n->set_physics_process(true);
    t.step(2.0 / 60);  // two steps in one frame
    // If the queue were flushed only at the end of the frame, both steps would see 0.
    EXPECT_EQ(n->seen_in_steps, (std::vector<int>{0, 1}));
}

TEST(SceneTree, GroupsListMembersInTreeOrder) {
    TestTree t;
    auto *b = t.root()->create_child<Node>("B");
    auto *a = t.root()->create_child<Node>("A");
    auto *b1 = b->create_child<Node>("B1");
    a->add_to_group("items");
    b1->add_to_group("items");
    b->add_to_group("items");
    // The members joined in the order A, B1, B; the list follows their places in the tree instead.
    EXPECT_EQ(t.tree().nodes_in_group("items"), (std::vector<Node *>{b, b1, a}));
    t.root()->move_child(a, 0);
    // Moving a node changes the group's order too, so an order worked out earlier must not be
    // kept.
    EXPECT_EQ(t.tree().nodes_in_group("items"), (std::vector<Node *>{a, b, b1}));
    a->queue_free();
    // A node queued for deletion is passed over here, although `call_group` below still reaches it
    // until it is really gone.
    EXPECT_EQ(t.tree().first_node_in_group("items"), b);
    std::vector<std::string> called;
    t.tree().call_group("items", [&](Node &n) { called.push_back(n.name()); });
    EXPECT_EQ(called, (std::vector<std::string>{"A", "B", "B1"}));
    b->remove_from_group("items");
    // Membership belongs to the single node; taking out the parent does not touch its child.
    EXPECT_TRUE(b1->is_in_group("items"));
    t.step();
    EXPECT_EQ(t.tree().nodes_in_group("items"), (std::vector<Node *>{b1}));
}

TEST(SceneTree, ChangeSceneReportsBusyNotFoundAndFailure) {
    TestTree t;
    t.tree().set_scene_loader(nullptr);  // the fixture's loader reads files
    // With no loader set, any change fails straight away.
    EXPECT_EQ(t.tree().change_scene_to_file("assets://Scene/a.scn"), engine::FAILED);
    t.tree().set_scene_loader([](const std::string &path, std::unique_ptr<Node> &scene) {
        if (path != "assets://Scene/a.scn") return engine::ERR_FILE_NOT_FOUND;
        scene = std::make_unique<Node>();
        scene->set_name("A");
        scene->set_scene_file_path(path);
        return engine::OK;
    });
    EXPECT_EQ(t.tree().change_scene_to_file("assets://Scene/none.scn"), engine::ERR_FILE_NOT_FOUND);
    EXPECT_EQ(t.tree().change_scene_to_file("assets://Scene/a.scn"), engine::OK);
    // The change accepted just before is still pending, and only one may wait at a time.
    EXPECT_EQ(t.tree().change_scene_to_file("assets://Scene/a.scn"), engine::ERR_BUSY);
    EXPECT_EQ(t.tree().current_scene(), nullptr);  // deferred to the end of the frame
    int changes = 0;
    t.tree().scene_changed.connect([&] { ++changes; });
    t.step();
    Node *first = t.tree().current_scene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "A");
    EXPECT_EQ(changes, 1);
    // A weak handle, because the reload deletes this node and the plain pointer would dangle.
    engine::WeakRef<Node> old(first);
    EXPECT_EQ(t.tree().reload_current_scene(), engine::OK);
    t.step();
    EXPECT_FALSE(old);
    ASSERT_NE(t.tree().current_scene(), nullptr);
    EXPECT_TRUE(t.tree().is_in_current_scene(t.tree().current_scene()));
    // The new scene replaces the old one under the root and is not added beside it.
    EXPECT_EQ(t.root()->child_count(), 1);
}

class Listener : public Node {
public:
    std::vector<int> heard;

protected:
    void _notification(int what) override { heard.push_back(what); }
};

TEST(SceneTree, ApplicationNotificationsReachEveryNode) {
    TestTree t;
    auto *top = t.root()->create_child<Listener>("Top");
    auto *deep = top->create_child<Node>("Mid")->create_child<Listener>("Deep");
    // Entering the tree may already have sent notifications; clearing leaves only those sent
    // below.
    top->heard.clear();
    deep->heard.clear();
    for (int what :
         {engine::NOTIFICATION_APPLICATION_FOCUS_OUT, engine::NOTIFICATION_APPLICATION_PAUSED,
          engine::NOTIFICATION_WM_CLOSE_REQUEST, engine::NOTIFICATION_TRANSLATION_CHANGED,
          engine::NOTIFICATION_WM_SIZE_CHANGED}) {
        t.tree().notify_application(what);
        EXPECT_EQ(top->heard.back(), what);
        // Mid, between the two, is a plain node, so the notification has to travel down the whole
        // tree and not just to the root's children.
        EXPECT_EQ(deep->heard.back(), what);
    }
}

TEST(SceneTree, FrameCountersAndHooksRunInLoopOrder) {
    TestTree t;
    std::vector<std::string> order;
    t.tree().add_frame_start_hook([&] { order.push_back("start"); });
    t.tree().add_physics_events_hook([&] { order.push_back("physics events"); });
    t.tree().add_physics_step_hook([&](double step) {
        EXPECT_DOUBLE_EQ(step, engine::SceneTree::PHYSICS_STEP);
        order.push_back("physics step");
    });
    t.tree().add_process_hook([&](double) { order.push_back("process"); });
    auto draw = t.tree().add_draw_hook([&] { order.push_back("draw"); });
    t.tree().frame_drawn.connect([&] { order.push_back("drawn"); });
    t.step();
    // One frame of 1/60 s holds a single physics step, so each hook appears once.
    EXPECT_EQ(order, (std::vector<std::string>{"start", "physics events", "physics step", "process",
                                               "draw", "drawn"}));
    t.tree().remove_hook(draw);
    order.clear();
    t.step();
    // With the draw hook gone five entries remain; `frame_drawn` is still sent without it.
    EXPECT_EQ(order.size(), 5u);
    EXPECT_EQ(t.tree().process_frames(), 2u);
    EXPECT_EQ(t.tree().physics_frames(), 2u);
}

}  // namespace
