// The scene tree and its main loop. One iteration (`iterate`), in this order:
//   1. dispatch the queued input events one by one (never merged), after the frame-start hooks
//      (platform event polling) have queued them;
//   2. for each due fixed physics step (1/60 s, at most 8 per frame, the rest dropped): the
//      physics-events hooks (trigger enter/exit of the last solver step), `physics_frame` and
//      coroutines waiting for it, `_physics_process` in priority then tree order, physics
//      timers and tweens, a deferred flush, then the physics-step hooks (step the worlds);
//   3. `process_frame`, `_process` in priority then tree order, frame timers, tweens, the
//      process hooks, then coroutines waiting for the next frame;
//   4. the deferred flush, a pending scene change, then the nodes queued for freeing;
//   5. the draw hooks (draw or record every viewport), `frame_drawn`, then coroutines waiting for
//      a drawn frame.
//
// Input stages per event: `_input` on nodes in reverse tree order (a later overlay before its
// host), the GUI stage hook, `_shortcut_input`, `_unhandled_key_input` (key events) and
// `_unhandled_input`, each in reverse tree order, stopping once the event is marked handled.
//
// The tree that was constructed last (and not yet destroyed) runs the main loop: its deferred
// queue is the one `call_deferred` uses.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/deferred_queue.h"
#include "engine/core/error.h"
#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/project_settings.h"
#include "engine/core/scene_tree_timer.h"
#include "engine/core/service_registry.h"
#include "engine/core/signal.h"
#include "engine/core/suspension.h"
#include "engine/core/task.h"

namespace engine {

class InputEvent;
class Tween;

class SceneTree : public Object {
public:
    static constexpr int PHYSICS_TICKS_PER_SECOND = 60;
    static constexpr double PHYSICS_STEP = 1.0 / PHYSICS_TICKS_PER_SECOND;
    static constexpr int MAX_PHYSICS_STEPS_PER_FRAME = 8;

    Signal<> process_frame;
    Signal<> physics_frame;
    // After every viewport was drawn (or recorded, headless).
    Signal<> frame_drawn;
    // After a change or reload of the current scene took effect.
    Signal<> scene_changed;
    Signal<Node *> node_added;
    Signal<Node *> node_removed;

    // Makes a scene load for `change_scene_to_file` and `reload_current_scene`: fills `scene`
    // with a new instance of the file, or returns why not (ERR_FILE_NOT_FOUND, ...).
    using SceneLoader = std::function<Error(const std::string &path, std::unique_ptr<Node> &scene)>;
    using HookId = std::uint64_t;

    // `clock` must outlive the tree. A null root gets a plain Node named "root".
    explicit SceneTree(Clock &clock, std::unique_ptr<Node> root = nullptr);
    // Uses the system clock.
    SceneTree();
    ~SceneTree() override;

    // The tree that runs the main loop (see above), or null.
    static SceneTree *main();

    Clock &clock() const { return *_clock; }
    Node *root() const { return _root; }
    ServiceRegistry &services() { return _services; }
    const ServiceRegistry &services() const { return _services; }
    ProjectSettings &settings() { return _settings; }
    const ProjectSettings &settings() const { return _settings; }
    DeferredQueue &deferred() { return _deferred; }

    // ---- main loop ----

    // One iteration with a frame of `delta` seconds.
    void iterate(double delta);
    // One iteration with the time the clock moved since the last one.
    void run_frame();
    void quit(int exit_code = 0);
    bool quit_requested() const { return _quit_requested; }
    int exit_code() const { return _exit_code; }

    std::uint64_t process_frames() const { return _process_frames; }
    std::uint64_t physics_frames() const { return _physics_frames; }
    // The (time-scaled) length of the current frame, as `_process` receives it.
    double process_delta() const { return _process_delta; }
    void set_time_scale(double scale) { _time_scale = scale < 0.0 ? 0.0 : scale; }
    double time_scale() const { return _time_scale; }

    // ---- pause ----

    void set_pause(bool paused);
    bool is_paused() const { return _paused; }

    // ---- current scene ----

    Node *current_scene() const { return _current_scene; }
    // Makes `scene` (a child of the root) the current scene without replacing anything.
    void set_current_scene(Node *scene);
    // Loads `path` now and swaps scenes at the end of the frame. ERR_BUSY while another change
    // is pending; the loader's error (ERR_FILE_NOT_FOUND, ...) when it cannot load; FAILED
    // without a loader. The current scene stays on every error.
    Error change_scene_to_file(const std::string &path);
    // Swaps to `scene` (taking ownership) at the end of the frame; ERR_BUSY while another change
    // is pending (the instance is then freed), ERR_INVALID_PARAMETER for null.
    Error change_scene_to_node(Node *scene);
    // Loads the current scene's file again and swaps to it.
    Error reload_current_scene();
    bool is_scene_change_pending() const { return _pending_scene != nullptr; }
    void set_scene_loader(SceneLoader loader) { _scene_loader = std::move(loader); }
    // True for the current scene and every node below it.
    bool is_in_current_scene(const Node *node) const;

    // ---- groups ----

    // Members inside the tree, in tree order.
    std::vector<Node *> nodes_in_group(const std::string &group);
    // The first member in tree order that is not queued for deletion, or null.
    Node *first_node_in_group(const std::string &group);
    bool has_group(const std::string &group) const;
    // Calls `fn` on each member (in tree order); members freed during the calls are skipped.
    void call_group(const std::string &group, const std::function<void(Node &)> &fn);
    template <class T>
    void call_group(const std::string &group, const std::function<void(T &)> &fn) {
        call_group(group, [&fn](Node &node) {
            if (auto *t = dynamic_cast<T *>(&node)) fn(*t);
        });
    }
    void notify_group(const std::string &group, int what);

    // ---- deferred calls and frees ----

    void call_deferred(std::function<void()> call) { _deferred.push(std::move(call)); }
    // Frees `node` after the frame's last deferred flush. Used by Node::queue_free.
    void queue_delete(Node *node);

    // ---- timers and tweens ----

    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = true,
                                                 bool process_in_physics = false,
                                                 bool ignore_time_scale = false);
    // Awaitable: resumes after `seconds` on a new tree timer (`Timer::ProcessAlways` or
    // `Timer::Pausable` read as `process_always`).
    Signal<>::Awaiter wait_seconds(double seconds, bool process_always = true);
    std::shared_ptr<Tween> create_tween();

    // ---- awaiting frames ----

    class FrameAwaiter;
    FrameAwaiter next_frame();
    FrameAwaiter next_physics_frame();
    FrameAwaiter next_drawn_frame();
    // Resumes after `frames` process frames (at once for 0 or less).
    Task<> wait_frames(int frames);

    // ---- input ----

    // Queues an event for the next iteration's dispatch.
    void push_input(std::shared_ptr<const InputEvent> event);
    // Runs the input stages for one event now.
    void dispatch_input(const InputEvent &event);
    // Stops the current event from reaching later stages and nodes.
    void set_input_as_handled() { _input_handled = true; }
    bool is_input_handled() const { return _input_handled; }
    // The GUI stage between `_input` and the shortcut stage (the interface's event routing).
    // It marks the event handled through the tree when a control takes it.
    void set_gui_input_stage(std::function<void(const InputEvent &)> stage) {
        _gui_stage = std::move(stage);
    }

    // ---- hooks for the other engine areas ----

    // Start of each iteration, before input dispatch: platform event polling.
    HookId add_frame_start_hook(std::function<void()> hook);
    // Start of each physics step: delivery of the last solver step's events.
    HookId add_physics_events_hook(std::function<void()> hook);
    // End of each physics step: step the physics worlds by `step` seconds.
    HookId add_physics_step_hook(std::function<void(double step)> hook);
    // Frame phase, after the tweens: animation players, audio mixing.
    HookId add_process_hook(std::function<void(double delta)> hook);
    // Draw phase: draw (or record) every viewport.
    HookId add_draw_hook(std::function<void()> hook);
    // Each input event as it is dispatched, before the first stage: input state (held keys,
    // action strengths) follows the events in dispatch order.
    HookId add_input_hook(std::function<void(const InputEvent &)> hook);
    void remove_hook(HookId id);

    // ---- notifications ----

    // Delivers an application notification (focus, background, close request, resized,
    // translation changed) to every node, parents first.
    void notify_application(int what);

private:
    friend class Node;
    enum ListKind {
        LIST_PROCESS,
        LIST_PHYSICS,
        LIST_INPUT,
        LIST_UNHANDLED_INPUT,
        LIST_UNHANDLED_KEY_INPUT,
        LIST_SHORTCUT_INPUT,
        LIST_COUNT
    };
    enum WaitKind { WAIT_PROCESS, WAIT_PHYSICS, WAIT_DRAWN, WAIT_COUNT };
    struct NodeList {
        std::vector<WeakRef<Node>> nodes;
        bool dirty = true;
    };
    struct Group {
        std::vector<Node *> nodes;
        bool sorted = true;
    };
    template <class F>
    struct Hook {
        HookId id;
        F fn;
    };

    void _init();
    void _node_entered(Node *node);
    void _node_exiting(Node *node);
    void _mark_lists_dirty() {
        for (auto &list : _lists) list.dirty = true;
    }
    void _mark_list_dirty(ListKind kind) { _lists[kind].dirty = true; }
    NodeList &_list(ListKind kind);
    void _physics_step();
    void _process_step(double delta, double unscaled_delta);
    void _process_timers(double delta, double unscaled_delta, bool physics);
    void _process_tweens(double delta, bool physics);
    void _flush_scene_change();
    void _flush_deletes();
    void _resume_waiters(WaitKind kind);
    void _input_stage(ListKind kind, const InputEvent &event);
    void _group_add(const std::string &group, Node *node);
    void _group_remove(const std::string &group, Node *node);
    Group *_sorted_group(const std::string &group);

    Clock *_clock;
    std::unique_ptr<SystemClock> _own_clock;
    DeferredQueue _deferred;
    ServiceRegistry _services;
    ProjectSettings _settings;
    Node *_root = nullptr;
    Node *_current_scene = nullptr;
    Node *_pending_scene = nullptr;
    SceneLoader _scene_loader;

    bool _paused = false;
    bool _quit_requested = false;
    int _exit_code = 0;
    double _time_scale = 1.0;
    double _physics_accumulator = 0.0;
    double _process_delta = 0.0;
    std::uint64_t _process_frames = 0;
    std::uint64_t _physics_frames = 0;
    std::uint64_t _last_frame_usec = 0;
    bool _first_frame = true;
    bool _iterating_lists = false;

    NodeList _lists[LIST_COUNT];
    std::unordered_map<std::string, Group> _groups;
    std::vector<WeakRef<Node>> _delete_queue;
    std::vector<std::shared_ptr<SceneTreeTimer>> _timers;
    std::vector<std::shared_ptr<Tween>> _tweens;
    std::vector<detail::SuspensionPtr> _waiters[WAIT_COUNT];

    std::vector<std::shared_ptr<const InputEvent>> _input_queue;
    bool _input_handled = false;
    std::function<void(const InputEvent &)> _gui_stage;

    HookId _next_hook_id = 1;
    std::vector<Hook<std::function<void()>>> _frame_start_hooks;
    std::vector<Hook<std::function<void()>>> _physics_events_hooks;
    std::vector<Hook<std::function<void(double)>>> _physics_step_hooks;
    std::vector<Hook<std::function<void(double)>>> _process_hooks;
    std::vector<Hook<std::function<void()>>> _draw_hooks;
    std::vector<Hook<std::function<void(const InputEvent &)>>> _input_hooks;
};

class SceneTree::FrameAwaiter {
public:
    FrameAwaiter(SceneTree *tree, int kind) : _tree(tree), _kind(kind) {}
    bool await_ready() const { return _tree == nullptr; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> handle) {
        SceneTree *tree = _tree;
        int kind = _kind;
        if (auto suspension = detail::suspend(handle))
            tree->_waiters[kind].push_back(std::move(suspension));
    }
    void await_resume() const {}

private:
    SceneTree *_tree;
    int _kind;
};

}  // namespace engine
