// A scriptable stand-in for the native services plugin, registered under `VelmoraServices`:
//
//   velmora::test::FakePlatformScope fake;
//   velmora::test::FakeNativeServices services(tree);     // frames and clock of this tree
//   fake.platform.set_feature(engine::FEATURE_ANDROID, true);
//   fake.platform.register_singleton("VelmoraServices", &services);
//   services.on_call("request_sign_in", [&](const auto &) {
//       services.emit_after_frames("sign_in_result", {true, ""}, 3);   // answers late
//       return engine::Variant();
//   });
//
// It declares every method and signal the plugin has, answering each method plainly (false, "",
// zero, an empty JSON record) until scripted. A test can take any method or signal away, offer a
// method list that differs from what it exposes, answer inside the call, later (frames or
// milliseconds of the tree's clock), from another thread, never, or with anything at all, and
// read back every call with its arguments.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/platform/native_plugin.h"

namespace velmora::test {

class FakeNativeServices : public engine::NativePlugin {
public:
    static constexpr const char *NAME = "VelmoraServices";

    struct Call {
        std::string method;
        Args args;
    };
    using Answer = std::function<engine::Variant(const Args &)>;

    explicit FakeNativeServices(engine::SceneTree &tree);
    ~FakeNativeServices() override;

    // Every method and signal the real plugin declares.
    static const std::vector<std::string> &all_methods();
    static const std::vector<std::string> &all_signals();

    // ---- the interface ----
    bool has_method(const std::string &name) const override;
    std::optional<std::vector<std::string>> implemented_methods() const override {
        return _offered;
    }
    bool has_signal(const std::string &name) const override;
    engine::Variant call(const std::string &name, const Args &args = {}) override;

    // ---- scripting ----
    void lack_method(const std::string &name) { _methods.erase(name); }
    void lack_signal(const std::string &name) { _signals.erase(name); }
    void add_method(const std::string &name) { _methods.insert(name); }
    void add_signal(const std::string &name) { _signals.insert(name); }
    // The answer to the method-list query; nullopt: the plugin does not offer that query.
    void offer_methods(std::optional<std::vector<std::string>> names) { _offered = std::move(names); }
    // A fixed answer, or a handler that decides (it may emit, even inside the call).
    void set_answer(const std::string &method, engine::Variant value);
    void on_call(const std::string &method, Answer answer);

    // Emissions; handlers always run queued on the main loop.
    void emit(const std::string &signal, Args args = {}) { emit_signal(signal, std::move(args)); }
    void emit_after_frames(const std::string &signal, Args args, int frames);
    void emit_after_ms(const std::string &signal, Args args, std::int64_t ms);
    // Emits from a thread of its own and joins it before returning.
    void emit_from_thread(const std::string &signal, Args args);
    // Scheduled emissions not yet made.
    int pending_emissions() const { return int(_scheduled.size()); }
    void drop_pending_emissions() { _scheduled.clear(); }

    // ---- what was called ----
    const std::vector<Call> &calls() const { return _calls; }
    std::vector<Call> calls_of(const std::string &method) const;
    int call_count(const std::string &method) const { return int(calls_of(method).size()); }
    bool was_called(const std::string &method) const { return call_count(method) > 0; }
    void clear_calls() { _calls.clear(); }

private:
    struct Scheduled {
        std::string signal;
        Args args;
        std::uint64_t frame = 0;     // emit once this process frame is reached
        std::uint64_t usec = 0;      // or this clock time
        bool by_frame = true;
    };
    void _tick();

    engine::SceneTree &_tree;
    engine::SceneTree::HookId _hook = 0;
    std::set<std::string> _methods;
    std::set<std::string> _signals;
    std::optional<std::vector<std::string>> _offered;
    std::map<std::string, Answer> _answers;
    std::vector<Call> _calls;
    std::vector<Scheduled> _scheduled;
};

}  // namespace velmora::test
