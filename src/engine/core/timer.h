// A countdown node: emits `timeout` when its time runs out, then stops (one-shot) or starts
// over. It counts in frames or physics steps and follows its process mode, so a Timer with
// PROCESS_MODE ALWAYS keeps counting while the tree is paused.
#pragma once

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace engine {

class Timer : public Node {
public:
    // How a tree timer (`SceneTree::wait_seconds`, `create_timer`) treats the tree pause.
    enum PauseBehaviour : bool { Pausable = false, ProcessAlways = true };
    enum class Callback { IDLE, PHYSICS };

    Signal<> timeout;

    void set_wait_time(double seconds);
    double wait_time() const { return _wait_time; }
    void set_one_shot(bool one_shot) { _one_shot = one_shot; }
    bool is_one_shot() const { return _one_shot; }
    // Starts when the timer enters the tree.
    void set_autostart(bool autostart) { _autostart = autostart; }
    bool has_autostart() const { return _autostart; }
    void set_timer_process_callback(Callback callback);
    Callback timer_process_callback() const { return _callback; }
    // Holds the countdown without stopping it.
    void set_paused(bool paused) { _paused = paused; }
    bool is_paused() const { return _paused; }

    // Starts (or restarts) the countdown; a positive `seconds` replaces the wait time first.
    void start(double seconds = -1.0);
    void stop();
    bool is_stopped() const { return _time_left <= 0.0; }
    double time_left() const { return _time_left > 0.0 ? _time_left : 0.0; }

    const char *class_name() const override { return "Timer"; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;

private:
    void _advance(double delta);
    void _update_processing();

    double _wait_time = 1.0;
    double _time_left = -1.0;
    bool _one_shot = false;
    bool _autostart = false;
    bool _paused = false;
    Callback _callback = Callback::IDLE;
};

}  // namespace engine
