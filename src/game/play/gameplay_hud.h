// The ball's HUD in its smallest form: it counts the lives of a run, owns the run's tree pause
// (with the run clock) and says when gameplay input is off. The full HUD (timer, pause panel,
// lives row, touch controls, rewarded continue) replaces it under the same name and calls.
//
// Lives come from the course table for a fixed course (0 there means unlimited), else from the
// page's meta "lives", else DEFAULT_LIVES.
#pragma once

#include "engine/core/signal.h"
#include "engine/render/canvas_layer.h"

namespace velmora {

class GameplayHud : public engine::CanvasLayer {
public:
    static constexpr int DEFAULT_LIVES = 5;

    // After every change of the run's pause, with the new state.
    engine::Signal<bool> pause_state_changed;
    // After the last life was spent (the ball then waits for a retry).
    engine::Signal<> run_failed;

    GameplayHud();

    // Spends one life; false when none is left (the run has failed). Unlimited lives never end.
    virtual bool consume_life();
    // Gameplay input on or off (the finish and the wait for a retry turn it off).
    virtual void set_gameplay_enabled(bool enabled);
    // Pauses or resumes the run: the tree's pause and the run clock together.
    virtual void toggle_pause();

    bool gameplay_enabled() const { return _gameplay_enabled; }
    bool is_paused() const { return _paused; }
    bool unlimited_lives() const { return _starting_lives <= 0; }
    int lives_remaining() const { return _lives; }
    int starting_lives() const { return _starting_lives; }

    const char *class_name() const override { return "GameplayHud"; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _unhandled_input(const engine::InputEvent &event) override;

private:
    int _starting_lives = DEFAULT_LIVES;
    int _lives = DEFAULT_LIVES;
    bool _gameplay_enabled = true;
    bool _paused = false;
    bool _lives_read = false;
};

}  // namespace velmora
