// The fixture every engine and game test drives the loop with: a fresh temporary user folder
// (VELMORA_USER_DIR points at it for the life of the fixture), a manual clock, a scene tree on
// that clock, frame stepping and a capture of the developer log.
//
//   TEST(Hud, ShowsBestTime) {
//       TestTree t;
//       auto *hud = t.root()->add_child(new Hud());
//       t.step();                                   // one 1/60 s frame with one physics step
//       t.advance(2.0);                             // 120 more frames
//       ASSERT_TRUE(t.step_until([&] { return hud->is_shown(); }, 600));
//       EXPECT_FALSE(t.logged(engine::LogLevel::Error));
//   }
//
// Or derive a test fixture from `TreeTest` and call the same members directly. Nothing here
// sleeps or reads real time: the tree's clock only moves when a step moves it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"

namespace velmora::test {

struct LogLine {
    engine::LogLevel level;
    std::string text;
};

class TestTree {
public:
    static constexpr double FRAME = engine::SceneTree::PHYSICS_STEP;

    TestTree();
    // With the given root instead of a plain node (a window root, for page tests).
    explicit TestTree(std::unique_ptr<engine::Node> root);
    ~TestTree();
    TestTree(const TestTree &) = delete;
    TestTree &operator=(const TestTree &) = delete;

    engine::ManualClock &clock() { return _clock; }
    engine::SceneTree &tree() { return *_tree; }
    engine::Node *root() { return _tree->root(); }
    // The temporary per-user folder (removed with the fixture).
    const std::filesystem::path &user_dir() const { return _user_dir; }

    // One 1/60 s frame: exactly one physics step.
    void step();
    // One frame of `seconds` (the physics steps that fall due in it).
    void step(double seconds);
    // Whole 1/60 s frames for `seconds` (a remainder below one frame is stepped as one short
    // frame).
    void advance(double seconds);
    // Steps frames until `done` holds, checking before each frame; fails with a message after
    // `max_frames` frames.
    ::testing::AssertionResult step_until(const std::function<bool()> &done, int max_frames);

    // The log lines written since the fixture started (or since `clear_logs`).
    std::vector<LogLine> logs() const;
    // Whether a line of `level` containing `part` (any line of the level, when empty) was logged.
    bool logged(engine::LogLevel level, const std::string &part = {}) const;
    void clear_logs();

private:
    std::filesystem::path _user_dir;
    std::string _previous_user_dir;
    bool _had_user_dir = false;
    engine::ManualClock _clock;
    std::unique_ptr<engine::SceneTree> _tree;
    mutable std::mutex _log_mutex;
    std::vector<LogLine> _logs;
    engine::LogSink _previous_sink;
};

// GoogleTest fixture form: `class MyTest : public velmora::test::TreeTest {};`
class TreeTest : public ::testing::Test, public TestTree {};

}  // namespace velmora::test
