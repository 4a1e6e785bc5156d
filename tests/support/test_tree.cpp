/*
 * Runs a scene tree in isolation for one test: construction redirects the user folder variable and
 * the log sink before the tree exists, and destruction undoes these steps in reverse. All stepping
 * ends in step(seconds), which moves the manual clock and then iterates the tree by the same
 * amount. A mutex guards the captured log lines, shared by the sink and the readers.
 */
#include "test_tree.h"

#include "engine/resource/resource_loader.h"

#include <cmath>
#include <cstdlib>
#include <system_error>

namespace velmora::test {

namespace {
constexpr const char *USER_DIR_VARIABLE = "VELMORA_USER_DIR";

std::filesystem::path make_temp_dir() {
    std::filesystem::path base = std::filesystem::temp_directory_path();
    std::string pattern = (base / "velmora-test-XXXXXX").string();
    // mkdtemp replaces the X characters inside pattern itself, so afterwards pattern is the path
    // of the new folder.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot create a temporary user folder under " << base;
        return base;
    }
    return pattern;
}
}  // namespace

TestTree::TestTree() : TestTree(nullptr) {}

TestTree::TestTree(std::unique_ptr<engine::Node> root) : _user_dir(make_temp_dir()) {
    if (const char *previous = std::getenv(USER_DIR_VARIABLE)) {
        _had_user_dir = true;
        _previous_user_dir = previous;
    }
    setenv(USER_DIR_VARIABLE, _user_dir.c_str(), 1);
    _previous_sink = engine::set_log_sink([this](engine::LogLevel level, const std::string &line) {
        std::lock_guard lock(_log_mutex);
        _logs.push_back({level, line});
    });
    _tree = std::make_unique<engine::SceneTree>(_clock, std::move(root));
    engine::use_resource_loader_for_scenes(*_tree);
}

TestTree::~TestTree() {
    // The tree goes first, while the sink and user folder still exist for anything its nodes do on
    // the way out.
    _tree.reset();
    engine::set_log_sink(std::move(_previous_sink));
    if (_had_user_dir)
        setenv(USER_DIR_VARIABLE, _previous_user_dir.c_str(), 1);
    else
        unsetenv(USER_DIR_VARIABLE);
    std::error_code ignored;
    std::filesystem::remove_all(_user_dir, ignored);
}

void TestTree::step() {
    step(FRAME);
}

void TestTree::step(double seconds) {
    _clock.advance(seconds);
    _tree->iterate(seconds);
}

void TestTree::advance(double seconds) {
    // The 1e-9 stops rounding from losing a whole frame. For 0.04 s this gives 2 frames, and about
    // 0.0067 s is left for the short one.
    long long frames = static_cast<long long>(std::floor(seconds / FRAME + 1e-9));
    for (long long i = 0; i < frames; ++i) step();
    double rest = seconds - static_cast<double>(frames) * FRAME;
    if (rest > 1e-9) step(rest);
}

::testing::AssertionResult TestTree::step_until(const std::function<bool()> &done, int max_frames) {
    for (int frame = 0; frame < max_frames; ++frame) {
        if (done()) return ::testing::AssertionSuccess();
        step();
    }
    // Checked again after the last step; with max_frames 0 this is the only check.
    if (done()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "condition still false after " << max_frames << " frames";
}

std::vector<LogLine> TestTree::logs() const {
    std::lock_guard lock(_log_mutex);
    return _logs;
}

bool TestTree::logged(engine::LogLevel level, const std::string &part) const {
    std::lock_guard lock(_log_mutex);
    for (const LogLine &line : _logs)
        if (line.level == level && line.text.find(part) != std::string::npos) return true;
    return false;
}

void TestTree::clear_logs() {
    std::lock_guard lock(_log_mutex);
    _logs.clear();
}

}  // namespace velmora::test
