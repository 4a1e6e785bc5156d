/*
 * Runs a tween as a list of steps, each holding tweeners that advance together, and computes the
 * easing curves they use. The builder calls fill `_steps` through `_append()`, and nothing starts
 * until the first `step()`. From then on `step()` spends each frame's time on the current step and
 * carries what is left into the next one, looping or ending after the last. Handlers and callbacks
 * may kill the tween in the middle of this, so `_dead` is checked again after they run.
 */
#include "engine/core/tween.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace engine {

namespace {
constexpr double PI = std::numbers::pi;

// The other easings are built from these curves by mirroring and halving. Expects `p` in 0..1,
// which `tween_ease()` ensures by clamping.
double ease_in(TweenTransition trans, double p) {
    switch (trans) {
        case TweenTransition::TRANS_LINEAR:
            return p;
        case TweenTransition::TRANS_SINE:
            return 1.0 - std::cos(p * PI / 2.0);
        case TweenTransition::TRANS_QUINT:
            return std::pow(p, 5);
        case TweenTransition::TRANS_QUART:
            return std::pow(p, 4);
        case TweenTransition::TRANS_QUAD:
            return p * p;
        case TweenTransition::TRANS_EXPO:
            // Without the special case the curve would start at 2^-10, about 0.001, instead of 0.
            return p <= 0.0 ? 0.0 : std::pow(2.0, 10.0 * (p - 1.0));
        case TweenTransition::TRANS_ELASTIC: {
            if (p <= 0.0) return 0.0;
            if (p >= 1.0) return 1.0;
            const double period = 0.3, s = period / 4.0;
            double t = p - 1.0;
            return -(std::pow(2.0, 10.0 * t) * std::sin((t - s) * (2.0 * PI) / period));
        }
        case TweenTransition::TRANS_CUBIC:
            return p * p * p;
        case TweenTransition::TRANS_CIRC:
            // The `max` keeps a rounding error near 1 from giving the root a negative argument.
            return 1.0 - std::sqrt(std::max(0.0, 1.0 - p * p));
        case TweenTransition::TRANS_BOUNCE: {
            // In is the mirrored out curve.
            double q = 1.0 - p;
            double out;
            if (q < 1.0 / 2.75) {
                out = 7.5625 * q * q;
            } else if (q < 2.0 / 2.75) {
                q -= 1.5 / 2.75;
                out = 7.5625 * q * q + 0.75;
            } else if (q < 2.5 / 2.75) {
                q -= 2.25 / 2.75;
                out = 7.5625 * q * q + 0.9375;
            } else {
                q -= 2.625 / 2.75;
                out = 7.5625 * q * q + 0.984375;
            }
            return 1.0 - out;
        }
        case TweenTransition::TRANS_BACK: {
            const double s = 1.70158;
            // Dips to about -0.1 near p = 0.42 before rising to 1.
            return p * p * ((s + 1.0) * p - s);
        }
    }
    return p;
}

// The in curve turned by half a turn: quad at 0.25 gives 1 - 0.75^2 = 0.4375.
double ease_out(TweenTransition trans, double p) {
    return 1.0 - ease_in(trans, 1.0 - p);
}
}  // namespace

double tween_ease(TweenTransition trans, TweenEase ease, double p) {
    p = std::clamp(p, 0.0, 1.0);
    switch (ease) {
        case TweenEase::EASE_IN:
            return ease_in(trans, p);
        case TweenEase::EASE_OUT:
            return ease_out(trans, p);
        case TweenEase::EASE_IN_OUT:
            if (trans == TweenTransition::TRANS_BACK) {
                // The in-out back curve overshoots by the wider constant of the classic form.
                const double s = 1.70158 * 1.525;
                double t = p * 2.0;
                if (t < 1.0) return 0.5 * (t * t * ((s + 1.0) * t - s));
                // The second half runs over -1..0; at p = 0.5 both halves give 0.5, so the curve
                // has no jump.
                t -= 2.0;
                return 0.5 * (t * t * ((s + 1.0) * t + s) + 2.0);
            }
            if (trans == TweenTransition::TRANS_ELASTIC) {
                if (p <= 0.0) return 0.0;
                if (p >= 1.0) return 1.0;
                const double period = 0.3 * 1.5, s = period / 4.0;
                double t = p * 2.0 - 1.0;
                if (t < 0.0)
                    return -0.5 * std::pow(2.0, 10.0 * t) * std::sin((t - s) * (2.0 * PI) / period);
                return std::pow(2.0, -10.0 * t) * std::sin((t - s) * (2.0 * PI) / period) * 0.5 +
                       1.0;
            }
            // Each half is a whole curve at half size. Quad at p = 0.75 takes the out curve at
            // 0.5, which is 0.75, and returns 0.5 + 0.375 = 0.875.
            return p < 0.5 ? 0.5 * ease_in(trans, p * 2.0)
                           : 0.5 + 0.5 * ease_out(trans, p * 2.0 - 1.0);
        case TweenEase::EASE_OUT_IN:
            return p < 0.5 ? 0.5 * ease_out(trans, p * 2.0)
                           : 0.5 + 0.5 * ease_in(trans, p * 2.0 - 1.0);
    }
    return p;
}

Tween::~Tween() = default;

// Takes ownership of `tweener`. The first tweener opens a step whatever the flags say, and
// `chain()` wins over both parallel settings. The two one-time flags are used up here, so they
// affect one tweener only.
void Tween::_append(Tweener *tweener) {
    tweener->_tween = this;
    std::unique_ptr<Tweener> owned(tweener);
    bool join = !_steps.empty() && !_chain_next && (_parallel_default || _parallel_next);
    _parallel_next = false;
    _chain_next = false;
    if (join) {
        _steps.back().push_back(std::move(owned));
    } else {
        _steps.emplace_back();
        _steps.back().push_back(std::move(owned));
    }
    // `_start_step()` has already run for the current step, so a tweener joining it late must be
    // started here.
    if (_started && _current_step == static_cast<int>(_steps.size()) - 1) tweener->_start();
}

IntervalTweener *Tween::tween_interval(double duration) {
    auto *tweener = new IntervalTweener(duration);
    _append(tweener);
    return tweener;
}

CallbackTweener *Tween::tween_callback(std::function<void()> callback, const Object *target) {
    auto *tweener = new CallbackTweener(
        std::move(callback), WeakRef<Object>(const_cast<Object *>(target)), target != nullptr);
    _append(tweener);
    return tweener;
}

Tween *Tween::set_parallel(bool parallel) {
    _parallel_default = parallel;
    return this;
}
Tween *Tween::parallel() {
    _parallel_next = true;
    return this;
}
Tween *Tween::chain() {
    _chain_next = true;
    return this;
}
Tween *Tween::set_loops(int loops) {
    // A negative count becomes 0 and so repeats for ever.
    _loops = std::max(0, loops);
    return this;
}
Tween *Tween::set_trans(TweenTransition trans) {
    _default_trans = trans;
    return this;
}
Tween *Tween::set_ease(TweenEase ease) {
    _default_ease = ease;
    return this;
}
Tween *Tween::set_speed_scale(double scale) {
    _speed_scale = scale;
    return this;
}
Tween *Tween::set_pause_mode(PauseMode mode) {
    _pause_mode = mode;
    return this;
}
Tween *Tween::set_process_mode(ProcessMode mode) {
    _process_mode = mode;
    return this;
}
Tween *Tween::bind_node(Node *node) {
    _bound = WeakRef<Node>(node);
    // Keeps "never bound" apart from "bound to a node since freed", as `_bound` reads as null in
    // both cases.
    _has_bound = node != nullptr;
    return this;
}

// Does not emit `finished`, so that signal means the tween ran to its end.
void Tween::kill() {
    _running = false;
    _dead = true;
}

void Tween::stop() {
    // Makes the next `step()` that runs start the first step again.
    _started = false;
    _running = false;
    _current_step = 0;
    _loops_done = 0;
    _total_time = 0.0;
}

void Tween::pause() {
    _running = false;
}

void Tween::play() {
    if (_dead) return;
    _running = true;
}

// A bound tween waits while its node is outside the tree, even in PROCESS mode. With no node,
// BOUND behaves like STOP.
bool Tween::can_process(bool tree_paused) const {
    if (_has_bound) {
        Node *node = _bound.get();
        if (!node) return true;  // step() notices and ends the tween
        if (!node->is_inside_tree()) return false;
        if (_pause_mode == TWEEN_PAUSE_BOUND) return node->can_process();
    }
    if (_pause_mode == TWEEN_PAUSE_PROCESS) return true;
    return !tree_paused;
}

void Tween::_start_step() {
    if (_current_step < static_cast<int>(_steps.size()))
        for (auto &tweener : _steps[_current_step]) tweener->_start();
}

bool Tween::custom_step(double delta) {
    return step(delta);
}

// Checks for a freed node before the paused state, so a paused tween still ends with its node. A
// paused tween returns true because it is alive and may be played again.
bool Tween::step(double delta) {
    if (_dead) return false;
    if (_has_bound && !_bound) {
        kill();
        return false;
    }
    if (!_running) return true;
    if (!_started) {
        if (_steps.empty()) {
            log_error("Tween started with nothing to animate; killed");
            kill();
            return false;
        }
        _current_step = 0;
        _loops_done = 0;
        _total_time = 0.0;
        _start_step();
        _started = true;
    }
    double rem = delta * _speed_scale;
    _total_time += rem;
    // A tween whose steps take no time could loop for ever within one frame.
    int guard = 0;
    // The first pass runs even with no time to spend, so steps that take no time still happen on a
    // zero delta.
    while (_running && !_dead && (rem > 0.0 || guard == 0)) {
        if (++guard > 100000) {
            log_error("Tween loops without taking time; killed");
            kill();
            return false;
        }
        bool active = false;
        double step_rem = rem;
        for (auto &tweener : _steps[_current_step]) {
            // Checked before each `_step()`, since an earlier tweener in this step may have freed
            // the target.
            if (tweener->_target_lost()) {
                kill();
                return false;
            }
            double tweener_delta = rem;
            // `_step()` stands on the left of `||` so that it is called even when another tweener
            // is already active.
            active = tweener->_step(tweener_delta) || active;
            // The slowest tweener decides what is left. With 0.1 and 0.3 still to run and a delta
            // of 0.5, the leftovers are 0.4 and 0.2, and the next step gets 0.2.
            step_rem = std::min(step_rem, tweener_delta);
            if (_dead) return false;
        }
        rem = step_rem;
        if (active) break;
        int finished_step = _current_step;
        step_finished.emit(finished_step);
        if (_dead) return false;
        ++_current_step;
        if (_current_step >= static_cast<int>(_steps.size())) {
            ++_loops_done;
            if (_loops != 0 && _loops_done >= _loops) {
                _running = false;
                // Set before the signal, so a handler already sees `is_valid()` as false.
                _dead = true;
                finished.emit();
                return false;
            }
            loop_finished.emit(_loops_done);
            _current_step = 0;
        }
        _start_step();
    }
    return true;
}

}  // namespace engine
