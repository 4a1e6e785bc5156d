// A pause of fixed length inside a Tween's sequence.
#pragma once

#include "engine/core/tweener.h"

namespace engine {

// Uses up each step whole until the elapsed time reaches `_duration`, then emits `finished` and
// hands the overshoot back through `delta`, so 0.3 s stepped into a 0.2 s pause leaves 0.1 s.
class IntervalTweener final : public Tweener {
public:
    explicit IntervalTweener(double duration) : _duration(duration) {}

protected:
    bool _step(double &delta) override {
        if (_finished) return false;
        _elapsed += delta;
        if (_elapsed < _duration) {
            delta = 0.0;
            return true;
        }
        delta = _elapsed - _duration;
        _finished = true;
        finished.emit();
        return false;
    }

private:
    double _duration;
};

}  // namespace engine
