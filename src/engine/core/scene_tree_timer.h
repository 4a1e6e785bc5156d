// A one-shot timer owned by the tree (`SceneTree::create_timer`): emits `timeout` once after its
// time runs out and is then dropped by the tree. Disconnect from `timeout` to make a pending
// request do nothing.
#pragma once

#include "engine/core/signal.h"

namespace engine {

class SceneTreeTimer {
public:
    Signal<> timeout;

    SceneTreeTimer(double seconds, bool process_always, bool process_in_physics,
                   bool ignore_time_scale)
        : _time_left(seconds),
          _process_always(process_always),
          _process_in_physics(process_in_physics),
          _ignore_time_scale(ignore_time_scale) {}

    double time_left() const { return _time_left; }
    void set_time_left(double seconds) { _time_left = seconds; }
    // Runs while the tree is paused.
    bool process_always() const { return _process_always; }
    // Counts down in physics steps instead of frames.
    bool process_in_physics() const { return _process_in_physics; }
    // Counts real frame time whatever the tree's time scale.
    bool ignore_time_scale() const { return _ignore_time_scale; }

private:
    friend class SceneTree;
    double _time_left;
    bool _process_always;
    bool _process_in_physics;
    bool _ignore_time_scale;
    bool _fired = false;
};

}  // namespace engine
