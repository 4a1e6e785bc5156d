/*
 * Counts `_time_left` down in the idle or physics callback and emits `timeout` when it runs out. A
 * positive `_time_left` means running, so starting, stopping and switching callbacks go through
 * `_update_processing()`, which enables at most one of the two callbacks.
 */
#include "engine/core/timer.h"

#include "engine/core/log.h"

namespace engine {

void Timer::set_wait_time(double seconds) {
    if (seconds <= 0.0) {
        log_error("Timer wait time must be above zero (got %g)", seconds);
        return;
    }
    _wait_time = seconds;
}

void Timer::set_timer_process_callback(Callback callback) {
    _callback = callback;
    _update_processing();
}

void Timer::start(double seconds) {
    if (seconds > 0.0) set_wait_time(seconds);
    _time_left = _wait_time;
    _update_processing();
}

void Timer::stop() {
    _time_left = -1.0;
    _update_processing();
}

void Timer::_update_processing() {
    bool running = _time_left > 0.0;
    set_process(running && _callback == Callback::IDLE);
    set_physics_process(running && _callback == Callback::PHYSICS);
}

void Timer::_ready() {
    if (_autostart && is_stopped()) start();
}

void Timer::_process(double delta) {
    if (_callback == Callback::IDLE) _advance(delta);
}

void Timer::_physics_process(double delta) {
    if (_callback == Callback::PHYSICS) _advance(delta);
}

void Timer::_advance(double delta) {
    if (_paused || _time_left <= 0.0) return;
    _time_left -= delta;
    if (_time_left > 1e-9) return;
    if (_one_shot) {
        _time_left = -1.0;
        _update_processing();
    } else {
        // Keep the overshoot so a repeating timer does not drift.
        _time_left += _wait_time;
        // With a wait of 0.5, 0.1 left and a delta of 0.25, the next round starts at 0.35. An
        // overshoot of a whole wait or more is dropped.
        if (_time_left <= 0.0) _time_left = _wait_time;
    }
    // Emitted last, so a handler's `start()` or `stop()` is not overwritten.
    timeout.emit();
}

}  // namespace engine
