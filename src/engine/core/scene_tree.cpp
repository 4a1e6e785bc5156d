/*
 * Drives the node tree one frame at a time: input, fixed physics steps, process callbacks with
 * timers and tweens, deferred calls, scene change, frees, then drawing. run_frame measures the
 * time and iterate runs these phases in order. Callbacks may free nodes, add timers or request
 * another scene in the middle of a phase, so the loops work on weak handles, snapshots or
 * swapped-out queues, and removals mostly wait for a fixed point in the frame. Nodes report
 * entering and leaving through _node_entered and _node_exiting, which keep the cached node lists
 * and the groups in step with the tree.
 */
#include "engine/core/scene_tree.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/tween.h"
#include "engine/core/input_event.h"
#include "engine/core/worker_pool.h"

namespace engine {

namespace {
SceneTree *main_tree = nullptr;

// Tolerance for the physics accumulator: frames of exactly one step must give exactly one step
// despite rounding in the sums.
constexpr double STEP_EPSILON = 1e-9;

template <class Hooks>
void remove_hook_from(Hooks &hooks, SceneTree::HookId id) {
    std::erase_if(hooks, [id](const auto &hook) { return hook.id == id; });
}

// Runs hooks from a snapshot, so a hook may add or remove hooks.
template <class Hooks, class... A>
void run_hooks(const Hooks &hooks, A... args) {
    // A hook removed by an earlier hook still runs in this pass, and one added here first runs in
    // the next.
    auto snapshot = hooks;
    for (auto &hook : snapshot) hook.fn(args...);
}
}  // namespace

// The tree takes ownership of the root, or makes a plain Node when given none. The clock is only
// borrowed, so it must outlive the tree; the other constructor owns its clock.
SceneTree::SceneTree(Clock &clock, std::unique_ptr<Node> root) : _clock(&clock) {
    _root = root ? root.release() : new Node();
    _init();
}

SceneTree::SceneTree() : _own_clock(std::make_unique<SystemClock>()) {
    _clock = _own_clock.get();
    _root = new Node();
    _init();
}

namespace {
// Trees alive now: the worker pool stops with the last of them.
std::atomic<int> live_trees{0};
}  // namespace

void SceneTree::_init() {
    ++live_trees;
    // The packaged settings are there before any node runs; a package without the file keeps
    // the built-in defaults.
    Error settings_error = _settings.load(ProjectSettings::PACKAGED_PATH);
    if (settings_error != OK && settings_error != ERR_FILE_NOT_FOUND)
        log_error("Unable to read the project settings: %s", error_name(settings_error));
    // Set before the root enters, so enter and ready callbacks already find this tree and its
    // deferred queue. The tree built last becomes the main one.
    main_tree = this;
    DeferredQueue::set_main(&_deferred);
    _root->set_name("root");
    _root->_propagate_enter_tree(this);
    _root->_propagate_ready();
}

SceneTree::~SceneTree() {
    // Tear down while the queue still takes wake-ups, then drop whatever is left unrun: the
    // frames still waiting are destroyed, never resumed into a dying tree.
    if (_pending_scene) {
        // A pending scene has not been added to the root yet, so freeing the root would not reach
        // it.
        delete _pending_scene;
        _pending_scene = nullptr;
    }
    Node *root = _root;
    // Cleared before the free, so code that runs during teardown and calls set_pause,
    // notify_application or _list finds no root to walk.
    _root = nullptr;
    _current_scene = nullptr;
    root->free();
    _timers.clear();
    _tweens.clear();
    for (auto &list : _waiters) list.clear();
    _deferred.clear();
    // Another tree may have become the main one since, and then it keeps its place. An older tree
    // that is still alive is not put back.
    if (main_tree == this) main_tree = nullptr;
    if (DeferredQueue::main() == &_deferred) DeferredQueue::set_main(nullptr);
    // The nodes have joined their own jobs; any job still running finishes before the workers
    // go, so no thread outlives the last tree.
    if (--live_trees == 0) WorkerPool::shared().stop();
}

SceneTree *SceneTree::main() {
    return main_tree;
}

// ---- membership bookkeeping ----

void SceneTree::_node_entered(Node *node) {
    // The cached lists are marked stale and the groups filled before the signal, so its handlers
    // can already find the node by group.
    _mark_lists_dirty();
    for (auto &[group, persistent] : node->_groups) _group_add(group, node);
    node_added.emit(node);
}

void SceneTree::_node_exiting(Node *node) {
    _mark_lists_dirty();
    for (auto &[group, persistent] : node->_groups) _group_remove(group, node);
    // Keeps _current_scene from pointing at a scene that has left the tree by some way other than
    // a scene change.
    if (node == _current_scene) _current_scene = nullptr;
    node_removed.emit(node);
}

SceneTree::NodeList &SceneTree::_list(ListKind kind) {
    NodeList &list = _lists[kind];
    // While a process or physics loop walks a list, the old contents are returned and the dirty
    // flag stays set. Rebuilding then would clear the vector under the loop; the first call after
    // the loop rebuilds it.
    if (!list.dirty || _iterating_lists || !_root) return list;
    list.dirty = false;
    list.nodes.clear();
    std::vector<Node *> order;
    std::vector<Node *> stack{_root};
    while (!stack.empty()) {
        Node *n = stack.back();
        stack.pop_back();
        bool wanted = false;
        switch (kind) {
            case LIST_PROCESS:
                wanted = n->_process_enabled;
                break;
            case LIST_PHYSICS:
                wanted = n->_physics_enabled;
                break;
            case LIST_INPUT:
                wanted = n->_input_switches[0];
                break;
            case LIST_UNHANDLED_INPUT:
                wanted = n->_input_switches[1];
                break;
            case LIST_UNHANDLED_KEY_INPUT:
                wanted = n->_input_switches[2];
                break;
            case LIST_SHORTCUT_INPUT:
                wanted = n->_input_switches[3];
                break;
            default:
                break;
        }
        if (wanted) order.push_back(n);
        // Children are pushed last to first so that the first is popped first, which gives parents
        // before children in tree order. A root with children A and B, where A has a child C, is
        // visited as root, A, C, B.
        for (auto it = n->_children.rbegin(); it != n->_children.rend(); ++it) stack.push_back(*it);
    }
    if (kind == LIST_PROCESS || kind == LIST_PHYSICS) {
        // Lower priorities run first, and the stable sort keeps tree order among equals. With root
        // at 0, A at 5 and B at -1 the order is B, root, A. The input lists stay in plain tree
        // order.
        std::stable_sort(order.begin(), order.end(), [kind](Node *a, Node *b) {
            return kind == LIST_PROCESS ? a->_process_priority < b->_process_priority
                                        : a->_physics_priority < b->_physics_priority;
        });
    }
    list.nodes.reserve(order.size());
    for (Node *n : order) list.nodes.emplace_back(n);
    return list;
}

// ---- main loop ----

void SceneTree::run_frame() {
    std::uint64_t now = _clock->ticks_usec();
    // The first frame has no earlier reading to subtract, so it runs with a delta of zero. Later
    // ones turn microseconds into seconds: 20000 ticks give 0.02.
    double delta = _first_frame ? 0.0 : static_cast<double>(now - _last_frame_usec) / 1e6;
    _first_frame = false;
    _last_frame_usec = now;
    iterate(delta);
}

void SceneTree::iterate(double delta) {
    if (delta < 0.0) delta = 0.0;
    ++_process_frames;

    // 1. platform events, then input dispatch one event at a time
    run_hooks(_frame_start_hooks);
    std::vector<std::shared_ptr<const InputEvent>> events;
    // Taking the whole queue first means an event pushed by a handler waits for the next frame,
    // while one pushed by a frame start hook is still dispatched in this one.
    events.swap(_input_queue);
    for (auto &event : events)
        if (event) dispatch_input(*event);

    // 2. fixed physics steps
    _physics_accumulator += delta * _time_scale;
    int steps = 0;
    // Time is spent in whole steps and the rest carried over. If a step were 0.02 s, a scaled
    // delta of 0.05 would run two steps and leave 0.01 for the next frame.
    while (_physics_accumulator + STEP_EPSILON >= PHYSICS_STEP) {
        if (steps == MAX_PHYSICS_STEPS_PER_FRAME) {
            // At the cap the whole steps still owed are dropped and only the fraction is kept.
            // Otherwise a long stall would leave a backlog that later frames must work off.
            _physics_accumulator = std::fmod(_physics_accumulator, PHYSICS_STEP);
            break;
        }
        _physics_accumulator -= PHYSICS_STEP;
        ++steps;
        _physics_step();
    }
    // The tolerance can start a step slightly early and leave the sum just below zero.
    if (_physics_accumulator < 0.0) _physics_accumulator = 0.0;

    // 3. frame callbacks, timers, tweens, wake-ups
    _process_step(delta * _time_scale, delta);

    // 4. deferred calls, scene change, frees
    _deferred.flush();
    // Runs after the deferred calls, so a change requested by one of them happens in this frame.
    // The second flush runs what the scene swap itself deferred, before the frees and the draw.
    if (_pending_scene) {
        _flush_scene_change();
        _deferred.flush();
    }
    _flush_deletes();

    // 5. draw
    run_hooks(_draw_hooks);
    frame_drawn.emit();
    _resume_waiters(WAIT_DRAWN);
}

void SceneTree::_physics_step() {
    ++_physics_frames;
    run_hooks(_physics_events_hooks);
    physics_frame.emit();
    // Coroutines waiting for a physics frame resume before the nodes' own physics callbacks in the
    // same step.
    _resume_waiters(WAIT_PHYSICS);

    NodeList &list = _list(LIST_PHYSICS);
    // Set only after _list has had its chance to rebuild, and cleared right after the loop. Nodes
    // enabled or added meanwhile join at the next rebuild.
    _iterating_lists = true;
    for (size_t i = 0; i < list.nodes.size(); ++i) {
        Node *node = list.nodes[i].get();
        // Checked again for each node, because an earlier callback may have freed it, moved it out
        // of this tree or switched its processing off.
        if (!node || node->_tree != this || !node->_physics_enabled || !node->can_process() ||
            node->_behaviour_inert)
            continue;
        node->_physics_process(PHYSICS_STEP);
    }
    _iterating_lists = false;

    // The time scale already went into the accumulator and so changes how many steps run, not
    // their length. Both delta arguments are therefore the same here.
    _process_timers(PHYSICS_STEP, PHYSICS_STEP, true);
    _process_tweens(PHYSICS_STEP, true);
    _deferred.flush();
    run_hooks(_physics_step_hooks, PHYSICS_STEP);
}

void SceneTree::_process_step(double delta, double unscaled_delta) {
    _process_delta = delta;
    // Coroutines that started waiting before this phase wake at its end; those that start
    // waiting during it wait for the next frame.
    std::vector<detail::SuspensionPtr> due;
    due.swap(_waiters[WAIT_PROCESS]);

    process_frame.emit();
    NodeList &list = _list(LIST_PROCESS);
    _iterating_lists = true;
    for (size_t i = 0; i < list.nodes.size(); ++i) {
        Node *node = list.nodes[i].get();
        if (!node || node->_tree != this || !node->_process_enabled || !node->can_process() ||
            node->_behaviour_inert)
            continue;
        node->_process(delta);
    }
    _iterating_lists = false;

    _process_timers(delta, unscaled_delta, false);
    _process_tweens(delta, false);
    run_hooks(_process_hooks, delta);
    // Resumed last, so these coroutines see the results of this frame's node callbacks, timers,
    // tweens and process hooks.
    for (auto &suspension : due) suspension->resume();
}

void SceneTree::_process_timers(double delta, double unscaled_delta, bool physics) {
    // Timers made by a timeout handler start counting on the next pass.
    size_t count = _timers.size();
    std::vector<std::shared_ptr<SceneTreeTimer>> fired;
    for (size_t i = 0; i < count && i < _timers.size(); ++i) {
        auto &timer = _timers[i];
        if (timer->_fired || timer->_process_in_physics != physics) continue;
        if (_paused && !timer->_process_always) continue;
        // A timer of 0.05 s under deltas of 0.02 goes to 0.03, 0.01 and -0.01, and so fires on the
        // third pass. The overshoot is not carried anywhere.
        timer->_time_left -= timer->_ignore_time_scale ? unscaled_delta : delta;
        if (timer->_time_left <= STEP_EPSILON) {
            timer->_fired = true;
            fired.push_back(timer);
        }
    }
    // Fired timers leave the list before any handler runs, so a handler can create timers without
    // disturbing the loop above. The shared pointers in `fired` keep them alive until their signal
    // has been sent.
    std::erase_if(_timers, [](const auto &timer) { return timer->_fired; });
    for (auto &timer : fired) timer->timeout.emit();
}

void SceneTree::_process_tweens(double delta, bool physics) {
    Tween::ProcessMode mode = physics ? Tween::TWEEN_PROCESS_PHYSICS : Tween::TWEEN_PROCESS_IDLE;
    for (size_t i = 0; i < _tweens.size(); ++i) {
        // The copy keeps the tween valid if a step creates another one and the vector reallocates.
        // The size is read anew each round, so a new tween of the same mode is stepped in this
        // pass already, unlike a new timer.
        std::shared_ptr<Tween> tween = _tweens[i];
        if (!tween->is_valid() || tween->process_mode() != mode) continue;
        if (!tween->can_process(_paused)) {
            // A bound node that was freed ends its tween even while nothing else runs.
            if (!tween->is_valid()) continue;
            continue;
        }
        tween->step(delta);
    }
    // Finished tweens are removed only after the loop, so the indices stay right while it runs.
    std::erase_if(_tweens, [](const auto &tween) { return !tween->is_valid(); });
}

void SceneTree::_resume_waiters(WaitKind kind) {
    std::vector<detail::SuspensionPtr> due;
    // Swapped out first, so a coroutine that waits again as soon as it resumes is put in the
    // emptied list and wakes next time, not in this loop.
    due.swap(_waiters[kind]);
    for (auto &suspension : due) suspension->resume();
}

void SceneTree::quit(int exit_code) {
    // Only records the request and the code; a frame already in progress still runs to its end.
    _quit_requested = true;
    _exit_code = exit_code;
}

// ---- pause ----

void SceneTree::set_pause(bool paused) {
    // Repeating the current state sends no notification. The flag changes before the notification
    // goes out, so handlers that read it see the new state.
    if (_paused == paused) return;
    _paused = paused;
    if (_root) _root->propagate_notification(paused ? NOTIFICATION_PAUSED : NOTIFICATION_UNPAUSED);
}

// ---- scenes ----

void SceneTree::set_current_scene(Node *scene) {
    _current_scene = scene;
}

Error SceneTree::change_scene_to_file(const std::string &path) {
    // Refused before loading, so no scene is built only to be thrown away.
    if (_pending_scene) return ERR_BUSY;
    if (!_scene_loader) {
        log_error("change_scene_to_file: no scene loader installed");
        return FAILED;
    }
    std::unique_ptr<Node> scene;
    Error error = _scene_loader(path, scene);
    if (error != OK) return error;
    if (!scene) return FAILED;
    return change_scene_to_node(scene.release());
}

// On OK the tree owns the scene until the swap later in the frame adds it to the root. On ERR_BUSY
// a scene outside the tree is deleted, so the caller must not touch it afterwards. A scene refused
// for having a parent is left alone.
Error SceneTree::change_scene_to_node(Node *scene) {
    if (!scene) return ERR_INVALID_PARAMETER;
    if (_pending_scene) {
        if (!scene->is_inside_tree()) delete scene;
        return ERR_BUSY;
    }
    if (scene->parent()) {
        log_error("change_scene_to_node: the new scene already has a parent");
        return ERR_INVALID_PARAMETER;
    }
    _pending_scene = scene;
    return OK;
}

Error SceneTree::reload_current_scene() {
    if (!_current_scene) return ERR_DOES_NOT_EXIST;
    const std::string &path = _current_scene->scene_file_path();
    if (path.empty()) return ERR_FILE_NOT_FOUND;
    return change_scene_to_file(path);
}

void SceneTree::_flush_scene_change() {
    Node *next = _pending_scene;
    // Cleared first, so callbacks during the swap can request another change. That one waits for
    // the next frame, since iterate makes one swap per frame.
    _pending_scene = nullptr;
    if (Node *old = _current_scene) {
        // Cleared before the free, so code run by the old scene's exit does not find it as the
        // current scene. It is freed before the new one is added, so the two are never under the
        // root together.
        _current_scene = nullptr;
        old->free();
    }
    _root->add_child(next);
    _current_scene = next;
    scene_changed.emit();
}

bool SceneTree::is_in_current_scene(const Node *node) const {
    return node && _current_scene &&
           (node == _current_scene || _current_scene->is_ancestor_of(node));
}

// ---- groups ----

void SceneTree::_group_add(const std::string &group, Node *node) {
    Group &g = _groups[group];
    // A node already listed is not added twice, as call_group would otherwise call it twice.
    // Sorting is put off until someone reads the group.
    if (std::find(g.nodes.begin(), g.nodes.end(), node) != g.nodes.end()) return;
    g.nodes.push_back(node);
    g.sorted = false;
}

void SceneTree::_group_remove(const std::string &group, Node *node) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return;
    auto &nodes = it->second.nodes;
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
    // Empty groups are erased because has_group only looks for the key. Removing a node keeps the
    // order of the rest, so the sorted flag can stay.
    if (nodes.empty()) _groups.erase(it);
}

SceneTree::Group *SceneTree::_sorted_group(const std::string &group) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return nullptr;
    Group &g = it->second;
    if (!g.sorted) {
        std::stable_sort(g.nodes.begin(), g.nodes.end(),
                         [](Node *a, Node *b) { return a->is_before(b); });
        g.sorted = true;
    }
    return &g;
}

std::vector<Node *> SceneTree::nodes_in_group(const std::string &group) {
    Group *g = _sorted_group(group);
    // Returns a copy, so callers may change the group's membership while they walk the result.
    // Nodes queued for deletion are still in it; first_node_in_group skips them.
    return g ? g->nodes : std::vector<Node *>();
}

Node *SceneTree::first_node_in_group(const std::string &group) {
    Group *g = _sorted_group(group);
    if (!g) return nullptr;
    for (Node *n : g->nodes)
        if (!n->is_queued_for_deletion()) return n;
    return nullptr;
}

bool SceneTree::has_group(const std::string &group) const {
    return _groups.count(group) > 0;
}

void SceneTree::call_group(const std::string &group, const std::function<void(Node &)> &fn) {
    // The members are fixed before the first call. One that an earlier call freed or took out of
    // the group is skipped, and one that joined meanwhile is not called.
    std::vector<WeakRef<Node>> members;
    for (Node *n : nodes_in_group(group)) members.emplace_back(n);
    for (auto &ref : members)
        if (Node *n = ref.get(); n && n->is_in_group(group)) fn(*n);
}

void SceneTree::notify_group(const std::string &group, int what) {
    call_group(group, [what](Node &n) { n.notification(what); });
}

// ---- frees ----

void SceneTree::queue_delete(Node *node) {
    if (!node) return;
    node->_queued_for_deletion = true;
    // Queueing a node twice does no harm: once the first entry has freed it, the second handle
    // reads null.
    _delete_queue.emplace_back(node);
}

void SceneTree::_flush_deletes() {
    // An exit callback may queue more frees; they run in this pass too.
    while (!_delete_queue.empty()) {
        std::vector<WeakRef<Node>> batch;
        // Swapped out because freeing a node may append to the queue, which could move its storage
        // during the loop. Entries freed along with an earlier one read null and are skipped.
        batch.swap(_delete_queue);
        for (auto &ref : batch)
            if (Node *node = ref.get()) node->free();
    }
}

// ---- timers, tweens, waits ----

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always,
                                                        bool process_in_physics,
                                                        bool ignore_time_scale) {
    auto timer = std::make_shared<SceneTreeTimer>(seconds, process_always, process_in_physics,
                                                  ignore_time_scale);
    // The tree holds a share until the timer fires, so the caller may drop the returned pointer
    // and the timer still runs.
    _timers.push_back(timer);
    return timer;
}

Signal<>::Awaiter SceneTree::wait_seconds(double seconds, bool process_always) {
    // The temporary pointer is gone when this returns; the share in _timers keeps the signal alive
    // while the coroutine waits.
    return create_timer(seconds, process_always)->timeout.next();
}

std::shared_ptr<Tween> SceneTree::create_tween() {
    auto tween = std::make_shared<Tween>();
    _tweens.push_back(tween);
    return tween;
}

SceneTree::FrameAwaiter SceneTree::next_frame() {
    return FrameAwaiter(this, WAIT_PROCESS);
}
SceneTree::FrameAwaiter SceneTree::next_physics_frame() {
    return FrameAwaiter(this, WAIT_PHYSICS);
}
SceneTree::FrameAwaiter SceneTree::next_drawn_frame() {
    return FrameAwaiter(this, WAIT_DRAWN);
}

Task<> SceneTree::wait_frames(int frames) {
    // Each round waits for one more process step, so 3 means three steps. Zero or a negative count
    // waits for none.
    for (int i = 0; i < frames; ++i) co_await next_frame();
}

// ---- input ----

void SceneTree::push_input(std::shared_ptr<const InputEvent> event) {
    // Held until the next iterate takes the queue; null events are skipped there.
    _input_queue.push_back(std::move(event));
}

void SceneTree::_input_stage(ListKind kind, const InputEvent &event) {
    // Reverse tree order: the node drawn last (an overlay) sees the event first. Walk a copy,
    // since handlers may open and close overlays.
    std::vector<WeakRef<Node>> nodes = _list(kind).nodes;
    for (auto it = nodes.rbegin(); it != nodes.rend() && !_input_handled; ++it) {
        Node *node = it->get();
        if (!node || node->_tree != this || !node->can_process() || node->_behaviour_inert)
            continue;
        // The switch is read again because the list is a copy and an earlier handler may have
        // turned this node's input off. The indices must match those used in _list, or nodes would
        // be listed for one stage and tested for another.
        switch (kind) {
            case LIST_INPUT:
                if (node->_input_switches[0]) node->_input(event);
                break;
            case LIST_SHORTCUT_INPUT:
                if (node->_input_switches[3]) node->_shortcut_input(event);
                break;
            case LIST_UNHANDLED_KEY_INPUT:
                if (node->_input_switches[2]) node->_unhandled_key_input(event);
                break;
            case LIST_UNHANDLED_INPUT:
                if (node->_input_switches[1]) node->_unhandled_input(event);
                break;
            default:
                break;
        }
    }
}

void SceneTree::dispatch_input(const InputEvent &event) {
    if (!_input_hooks.empty()) {
        auto snapshot = _input_hooks;
        for (auto &hook : snapshot) hook.fn(event);
    }
    // Reset after the input hooks, so a hook cannot stop an event by marking it handled. From here
    // on the first stage that handles it ends the chain.
    _input_handled = false;
    _input_stage(LIST_INPUT, event);
    if (!_input_handled && _gui_stage) _gui_stage(event);
    InputEvent::Kind kind = event.kind();
    if (!_input_handled &&
        (kind == InputEvent::Kind::Key || kind == InputEvent::Kind::JoypadButton))
        _input_stage(LIST_SHORTCUT_INPUT, event);
    // A key event can pass through both the shortcut and the unhandled key stage, a joypad button
    // only through the shortcut one. Other kinds go from the GUI stage straight to the last.
    if (!_input_handled && kind == InputEvent::Kind::Key)
        _input_stage(LIST_UNHANDLED_KEY_INPUT, event);
    if (!_input_handled) _input_stage(LIST_UNHANDLED_INPUT, event);
}

// ---- hooks ----

SceneTree::HookId SceneTree::add_frame_start_hook(std::function<void()> hook) {
    // All hook lists draw ids from one counter, so an id names a single hook whatever its kind.
    // Hooks of a kind run in the order they were added.
    _frame_start_hooks.push_back({_next_hook_id, std::move(hook)});
    return _next_hook_id++;
}
SceneTree::HookId SceneTree::add_physics_events_hook(std::function<void()> hook) {
    _physics_events_hooks.push_back({_next_hook_id, std::move(hook)});
    return _next_hook_id++;
}
SceneTree::HookId SceneTree::add_physics_step_hook(std::function<void(double)> hook) {
    _physics_step_hooks.push_back({_next_hook_id, std::move(hook)});
    return _next_hook_id++;
}
SceneTree::HookId SceneTree::add_process_hook(std::function<void(double)> hook) {
    _process_hooks.push_back({_next_hook_id, std::move(hook)});
    return _next_hook_id++;
}
SceneTree::HookId SceneTree::add_draw_hook(std::function<void()> hook) {
    _draw_hooks.push_back({_next_hook_id, std::move(hook)});
    return _next_hook_id++;
}
SceneTree::HookId SceneTree::add_input_hook(std::function<void(const InputEvent &)> hook) {
    _input_hooks.push_back({_next_hook_id, std::move(hook)});
    return _next_hook_id++;
}
void SceneTree::remove_hook(HookId id) {
    // The id does not tell which list holds the hook, so each is searched; an unknown id changes
    // nothing.
    remove_hook_from(_input_hooks, id);
    remove_hook_from(_frame_start_hooks, id);
    remove_hook_from(_physics_events_hooks, id);
    remove_hook_from(_physics_step_hooks, id);
    remove_hook_from(_process_hooks, id);
    remove_hook_from(_draw_hooks, id);
}

void SceneTree::notify_application(int what) {
    if (_root) _root->propagate_notification(what);
}

}  // namespace engine
