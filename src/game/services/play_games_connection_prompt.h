// The small modal card that invites the player to connect Google Play Games and reports how the
// connection went. Screens reach it only through `offer` (one purpose, answers whether a player
// is signed in) and, at the end of the start-up intro, `offer_initial` (a silent sign-in with a
// short wait, then the welcome offer once per installation). At most one card exists; while it
// does it holds the device setup sheets back and swallows every input no control used.
// Registered as "Menu/play_games_connection_prompt".
#pragma once

#include <string>

#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/ui/control.h"

namespace engine {
class Button;
class Label;
class PanelContainer;
class ScrollContainer;
}  // namespace engine

namespace velmora {

class AndroidServices;

class PlayGamesConnectionPrompt final : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/play_games_connection_prompt";
    static constexpr const char *GROUP = "play_games_connection_prompt";
    static constexpr double WAIT_LIMIT_SECONDS = 150.0;
    static constexpr double INITIAL_WAIT_SECONDS = 8.0;
    static constexpr int DRAW_ORDER = 550;

    // Emitted exactly once: whether a Play Games player is signed in.
    engine::Signal<bool> resolved;

    enum class State { Idle, WaitingForRunningSignIn, WaitingForOwnSignIn, Resolved };

    explicit PlayGamesConnectionPrompt(std::string purpose = "welcome");
    const char *class_name() const override { return "PlayGamesConnectionPrompt"; }

    // True once a player is signed in; false when no connection is possible, the player
    // declines, or the card goes away unresolved.
    static engine::Task<bool> offer(engine::Node &owner, std::string purpose = "welcome");
    static engine::Task<void> offer_initial(engine::Node &owner);

    // The texts of a purpose.
    static std::string explanation_for(const std::string &purpose);
    static std::string hint_for(const std::string &purpose);
    static std::string timeout_text_for(const std::string &purpose);

    const std::string &purpose() const { return _purpose; }
    State state() const { return _state; }
    const std::string &status_text() const { return _status_text; }
    engine::Button *connect_button() const { return _connect; }
    engine::Button *not_now_button() const { return _not_now; }

    void _on_connect_pressed();
    void _on_not_now_pressed();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _gui_input(const engine::InputEvent &event) override;

private:
    AndroidServices *_bridge() const;
    void _build();
    void _layout();
    void _set_status(const std::string &text);
    void _wait(State state);
    void _stop_waiting();
    void _remember_offer();
    void _resolve(bool connected);
    void _on_sign_in_result(bool success, const std::string &message);
    void _on_identity_changed();

    std::string _purpose;
    State _state = State::Idle;
    bool _resolved = false;
    double _waited = 0.0;
    std::string _status_text;
    engine::WeakRef<engine::Control> _previous_focus;
    engine::PanelContainer *_card = nullptr;
    engine::ScrollContainer *_scroll = nullptr;
    engine::Control *_content = nullptr;
    engine::Label *_status = nullptr;
    engine::Button *_connect = nullptr;
    engine::Button *_not_now = nullptr;
};

}  // namespace velmora
