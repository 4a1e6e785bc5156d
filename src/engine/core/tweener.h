// One animated step inside a Tween: a property change, an interval or a callback. Tweeners are
// made by the Tween (`tween_property`, `tween_interval`, `tween_callback`) and owned by it.
#pragma once

#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {

class Tween;

class Tweener {
public:
    Signal<> finished;

    virtual ~Tweener() = default;

protected:
    friend class Tween;
    // Called when the tweener's step begins (again, on each loop).
    virtual void _start() {
        _elapsed = 0.0;
        _finished = false;
    }
    // Advances by `delta`; returns true while still running. When it ends, `delta` is left with
    // the time not used, so the next step can start with it.
    virtual bool _step(double &delta) = 0;
    // True when the object it animates was freed: the whole tween stops.
    virtual bool _target_lost() const { return false; }

    Tween *_tween = nullptr;
    double _elapsed = 0.0;
    bool _finished = false;
};

}  // namespace engine
