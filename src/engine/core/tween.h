// Animates values over time in steps: tweeners added one after another run in sequence; those
// added after `parallel()` (or all, with `set_parallel()`) run together with the previous one.
//
//   auto tween = create_tween();                      // bound to this node
//   tween->tween_property<float>(this, [this] { return _alpha; },
//                                [this](float a) { set_alpha(a); }, 1.0f, 0.25)
//        ->set_trans(Tween::TRANS_CUBIC)->set_ease(Tween::EASE_OUT);
//   tween->tween_callback([this] { _on_shown(); });
//   co_await tween->finished;
//
// The tree steps every live tween each frame (or physics step) after the nodes' callbacks. A
// tween bound to a node follows the node's pause mode and stops when the node is freed,
// leaving the values where they are; an unbound one stops while the tree is paused unless set
// to PROCESS. A tween with nothing to do when it first runs is killed.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/callback_tweener.h"
#include "engine/core/interval_tweener.h"
#include "engine/core/object.h"
#include "engine/core/property_tweener.h"
#include "engine/core/signal.h"
#include "engine/core/tween_types.h"

namespace engine {

class Node;

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using enum TweenTransition;
    using enum TweenEase;
    enum PauseMode { TWEEN_PAUSE_BOUND, TWEEN_PAUSE_STOP, TWEEN_PAUSE_PROCESS };
    enum ProcessMode { TWEEN_PROCESS_IDLE, TWEEN_PROCESS_PHYSICS };

    Signal<> finished;
    Signal<int> step_finished;
    Signal<int> loop_finished;

    Tween() = default;
    ~Tween();
    Tween(const Tween &) = delete;
    Tween &operator=(const Tween &) = delete;

    // Animates a value read by `getter` towards `final_value`. `target` (may be null) is the
    // object whose freeing stops the tween.
    template <class V>
    PropertyTweener<V> *tween_property(const Object *target, std::function<V()> getter,
                                       std::function<void(const V &)> setter, V final_value,
                                       double duration) {
        auto *tweener =
            new PropertyTweener<V>(WeakRef<Object>(const_cast<Object *>(target)), target != nullptr,
                                   std::move(getter), std::move(setter), final_value, duration);
        _append(tweener);
        return tweener;
    }
    // Calls `method` with values from `from` to `to`.
    template <class V>
    PropertyTweener<V> *tween_method(const Object *target, std::function<void(const V &)> method,
                                     V from, V to, double duration) {
        auto *tweener = tween_property<V>(target, nullptr, std::move(method), to, duration);
        tweener->from(from);
        return tweener;
    }
    IntervalTweener *tween_interval(double duration);
    CallbackTweener *tween_callback(std::function<void()> callback, const Object *target = nullptr);

    // All following tweeners run together (or, with false, in sequence again).
    Tween *set_parallel(bool parallel = true);
    // Only the next tweener runs together with the previous one.
    Tween *parallel();
    // The next tweener starts a new step even in parallel mode.
    Tween *chain();
    // 0 repeats for ever.
    Tween *set_loops(int loops = 0);
    // Defaults for tweeners that do not set their own curve.
    Tween *set_trans(TweenTransition trans);
    Tween *set_ease(TweenEase ease);
    Tween *set_speed_scale(double scale);
    Tween *set_pause_mode(PauseMode mode);
    Tween *set_process_mode(ProcessMode mode);
    Tween *bind_node(Node *node);

    // Stops for good; values stay where they are.
    void kill();
    // Stops and rewinds to the start; `play` starts it over.
    void stop();
    void pause();
    void play();
    bool is_running() const { return _running && !_dead; }
    // False once finished or killed.
    bool is_valid() const { return !_dead; }
    double total_elapsed_time() const { return _total_time; }
    int loops_done() const { return _loops_done; }

    // Advances by `delta` now, outside the tree; returns false once the tween has ended.
    bool custom_step(double delta);

    TweenTransition default_trans() const { return _default_trans; }
    TweenEase default_ease() const { return _default_ease; }

    // Used by the tree.
    bool can_process(bool tree_paused) const;
    ProcessMode process_mode() const { return _process_mode; }
    bool step(double delta);

private:
    void _append(Tweener *tweener);
    void _start_step();

    std::vector<std::vector<std::unique_ptr<Tweener>>> _steps;
    bool _parallel_default = false;
    bool _parallel_next = false;
    bool _chain_next = false;
    int _loops = 1;
    int _loops_done = 0;
    int _current_step = 0;
    double _speed_scale = 1.0;
    double _total_time = 0.0;
    TweenTransition _default_trans = TRANS_LINEAR;
    TweenEase _default_ease = EASE_IN_OUT;
    PauseMode _pause_mode = TWEEN_PAUSE_BOUND;
    ProcessMode _process_mode = TWEEN_PROCESS_IDLE;
    WeakRef<Node> _bound;
    bool _has_bound = false;
    bool _started = false;
    bool _running = true;
    bool _dead = false;
};

template <class V>
void PropertyTweener<V>::_start() {
    Tweener::_start();
    _begun = false;
}

template <class V>
bool PropertyTweener<V>::_step(double &delta) {
    if (_finished) return false;
    _elapsed += delta;
    if (_elapsed < _delay) {
        delta = 0.0;
        return true;
    }
    if (!_begun) {
        _begun = true;
        if (!_trans_set && _tween) _trans = _tween->default_trans();
        if (!_ease_set && _tween) _ease = _tween->default_ease();
        _initial = _has_from ? _from : (_getter ? _getter() : _from);
        _end = _relative ? _initial + _final : _final;
    }
    double time = _elapsed - _delay;
    if (time < _duration) {
        double p = _duration > 0.0 ? time / _duration : 1.0;
        if (_setter) _setter(detail::tween_lerp(_initial, _end, tween_ease(_trans, _ease, p)));
        delta = 0.0;
        return true;
    }
    if (_setter) _setter(_end);
    delta = time - _duration;
    _finished = true;
    finished.emit();
    return false;
}

}  // namespace engine
