// A call made at its point in a Tween's sequence (after an optional delay).
#pragma once

#include <functional>

#include "engine/core/tweener.h"

namespace engine {

class CallbackTweener final : public Tweener {
public:
    CallbackTweener(std::function<void()> callback, WeakRef<Object> target, bool has_target)
        : _callback(std::move(callback)), _target(std::move(target)), _has_target(has_target) {}

    CallbackTweener *set_delay(double delay) {
        _delay = delay;
        return this;
    }

protected:
    bool _step(double &delta) override {
        if (_finished) return false;
        _elapsed += delta;
        if (_elapsed < _delay) {
            // The wait used up the whole step, so no time is left over.
            delta = 0.0;
            return true;
        }
        // Hands back the unused time: a delay of 0.5 reached at 0.625 leaves 0.125.
        delta = _elapsed - _delay;
        // Set before the callback runs, so a nested step cannot call it twice.
        _finished = true;
        if (_callback) _callback();
        finished.emit();
        return false;
    }
    // `_has_target` tells a callback that never had a target from one whose target was freed.
    bool _target_lost() const override { return _has_target && !_target; }

private:
    std::function<void()> _callback;
    WeakRef<Object> _target;
    bool _has_target;
    double _delay = 0.0;
};

}  // namespace engine
