/*
 * Shows a modal card that asks the player to connect Google Play Games and turns the outcome into
 * one boolean answer. A caller awaits the offer, which checks that a connection is possible, adds
 * the card to the tree and waits for its signal. The card moves between idle, waiting for a
 * sign-in that was already running, waiting for its own, and resolved, driven by its buttons,
 * bridge signals and a frame timer. A flag lets the first final outcome through and blocks later
 * ones, and leaving the tree unanswered counts as a refusal.
 */
#include "game/services/play_games_connection_prompt.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "game/core/game_settings.h"
#include "game/core/privacy_settings.h"
#include "game/services/android_services.h"
#include "game/services/screen_style.h"

namespace velmora {

namespace {

constexpr const char *TITLE = "Google Play Games";
constexpr const char *CONNECT = "CONNECT GOOGLE PLAY GAMES";
constexpr const char *NOT_NOW = "NOT NOW";
constexpr const char *NO_ACCOUNT_NEEDED =
    "No account is needed to play solo, create levels or download Community levels.";
constexpr const char *CHECKING =
    "Checking your Google Play Games connection… You can continue playing.";
constexpr const char *CONNECTING =
    "Connecting to Google Play Games… Your best times are saved on this device.";
constexpr const char *SAVE_FAILED = "Could not save your choice. Please try again.";
constexpr const char *RANKINGS_TEXT =
    "Connect Google Play Games to compare your times with players worldwide.";
constexpr const char *PUBLISH_TEXT =
    "Connect Google Play Games to publish your level. Your creation stays saved on this device.";

bool is_publishing(const std::string &purpose) {
    return purpose == "publish" || purpose == "publication";
}

// A card queued for deletion stays in the group until it is freed, so it is skipped here and does
// not block a new offer.
bool open_card_exists(engine::SceneTree &tree) {
    for (engine::Node *node : tree.nodes_in_group(PlayGamesConnectionPrompt::GROUP))
        if (!node->is_queued_for_deletion()) return true;
    return false;
}

}  // namespace

// An empty purpose becomes "welcome". Unknown purposes are kept as they are and get the general
// texts.
PlayGamesConnectionPrompt::PlayGamesConnectionPrompt(std::string purpose)
    : _purpose(purpose.empty() ? "welcome" : std::move(purpose)) {}

std::string PlayGamesConnectionPrompt::explanation_for(const std::string &purpose) {
    if (purpose == "rankings") return RANKINGS_TEXT;
    if (is_publishing(purpose)) return PUBLISH_TEXT;
    return "Publish your levels and compete for world records with Google Play Games.";
}

// Status text after a sign-in that the card merely watched. A failed attempt of the player's own
// shows the bridge's message instead.
std::string PlayGamesConnectionPrompt::hint_for(const std::string &purpose) {
    if (is_publishing(purpose)) return PUBLISH_TEXT;
    if (purpose == "rankings") return RANKINGS_TEXT;
    return "No Google Play Games connection was found. You can keep playing or connect below.";
}

std::string PlayGamesConnectionPrompt::timeout_text_for(const std::string &purpose) {
    if (is_publishing(purpose))
        return "Google Play Games connection timed out. Reconnect to publish your level. Your "
               "creation stays saved on this device.";
    if (purpose == "rankings")
        return "Google Play Games connection timed out. Reconnect to compare your times with "
               "players worldwide.";
    return "Google Play Games connection timed out. You can keep playing and reconnect later.";
}

// Gives false without showing a card when the owner is outside the tree, a service is absent, Play
// Games has no configuration, a restart is pending or another card is open. Online consent is not
// required here, because pressing CONNECT gives it.
engine::Task<bool> PlayGamesConnectionPrompt::offer(engine::Node &owner, std::string purpose) {
    if (!owner.is_inside_tree()) co_return false;
    engine::SceneTree &tree = *owner.tree();
    auto *bridge = tree.services().find<AndroidServices>();
    auto *privacy = tree.services().find<PrivacySettings>();
    if (!bridge || !privacy || privacy->is_restricted()) co_return false;
    // The restriction check above comes first, so a restricted player gets false even while signed
    // in.
    if (bridge->is_player_authenticated()) co_return true;
    if (!bridge->has_play_games_configuration() || bridge->is_privacy_restart_required())
        co_return false;
    if (open_card_exists(tree)) co_return false;
    auto *card = new PlayGamesConnectionPrompt(std::move(purpose));
    engine::WeakRef<PlayGamesConnectionPrompt> watched(card);
    // The wait is set up before add_child, because entering the tree can already emit the signal
    // and a later wait would miss it.
    auto answer = card->resolved.next();
    owner.add_child(card);
    // The card may already have resolved while entering (a player signed in meanwhile).
    if (!watched) co_return bridge->is_player_authenticated();
    const std::optional<bool> connected = co_await answer;
    co_return connected.value_or(false);
}

// Tries a silent sign-in and waits up to 8 seconds before considering the card. Unlike offer, it
// needs online services to be allowed beforehand, since no button press stands behind the silent
// attempt.
engine::Task<void> PlayGamesConnectionPrompt::offer_initial(engine::Node &owner) {
    if (!owner.is_inside_tree()) co_return;
    engine::SceneTree *tree = owner.tree();
    auto *bridge = tree->services().find<AndroidServices>();
    auto *privacy = tree->services().find<PrivacySettings>();
    if (!bridge || !privacy || privacy->is_restricted() || !privacy->can_use_online_services() ||
        !bridge->has_play_games_configuration())
        co_return;
    engine::WeakRef<AndroidServices> watched(bridge);
    bridge->attempt_silent_sign_in();
    co_await bridge->wait_for_identity_refresh(INITIAL_WAIT_SECONDS);
    // The owner can leave the tree and the bridge can go away during the wait. Both are checked
    // again, and the settings are looked up only now.
    if (!owner.is_inside_tree() || !watched) co_return;
    auto *settings = owner.tree()->services().find<GameSettings>();
    if (!settings) co_return;
    // A silent success also completes the offer, so the welcome card is no longer due at later
    // starts.
    if (watched->is_player_authenticated()) {
        settings->complete_play_games_offer();
        co_return;
    }
    if (!settings->play_games_offer_completed()) co_await offer(owner, "welcome");
}

AndroidServices *PlayGamesConnectionPrompt::_bridge() const {
    if (!tree()) return nullptr;
    return tree()->services().find<AndroidServices>();
}

void PlayGamesConnectionPrompt::_enter_tree() {
    set_name("PlayGamesConnectionPrompt");
    add_to_group(GROUP);
    // Keeps the buttons and the time limit working while the tree is paused.
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    set_mouse_filter(MouseFilter::Stop);
    set_as_top_level(true);
    set_z_index(DRAW_ORDER);
    set_theme(screen_style::theme());
    screen_style::fit_to_view(this);
    // Must happen before a button of the card takes the focus; _exit_tree gives it back.
    if (engine::GuiViewport *viewport = engine::GuiViewport::of(this))
        _previous_focus = viewport->focus_owner();
    if (AndroidServices *bridge = _bridge()) {
        bridge->sign_in_result.connect(this, &PlayGamesConnectionPrompt::_on_sign_in_result);
        bridge->identity_changed.connect(this, &PlayGamesConnectionPrompt::_on_identity_changed);
    }
    screen_style::hold_setup_sheets(*this, GROUP, true);
    if (!_card) _build();
    resized.connect(this, [this] { _layout(); });
    _layout();
    screen_style::fade_and_scale_in(_card, 0.22);
    // A refresh that is already under way is just watched. CONNECT stays disabled until a result
    // arrives or the time limit passes.
    if (AndroidServices *bridge = _bridge(); bridge && bridge->is_identity_refresh_in_progress()) {
        _wait(State::WaitingForRunningSignIn);
        _set_status(CHECKING);
    }
    // By the time this runs the card may have resolved. A disabled CONNECT is passed over, so the
    // focus lands on a button that can be pressed.
    call_deferred([this] {
        if (_resolved) return;
        if (!_connect->is_disabled())
            _connect->grab_focus();
        else
            _not_now->grab_focus();
    });
}

void PlayGamesConnectionPrompt::_exit_tree() {
    screen_style::hold_setup_sheets(*this, GROUP, false);
    // The card was removed without an answer, for example together with its owner. Emitting false
    // here lets the waiting offer finish; after _resolve the flag is set and nothing is emitted
    // twice.
    if (!_resolved) {
        _resolved = true;
        _state = State::Resolved;
        resolved.emit(false);
    }
    // The earlier control may have been freed, removed or hidden meanwhile, so it gets the focus
    // back only if it is still visible in the tree.
    engine::Control *previous = _previous_focus.get();
    if (previous && previous->is_inside_tree() && previous->is_visible_in_tree())
        previous->grab_focus();
}

void PlayGamesConnectionPrompt::_build() {
    auto *shade = new engine::ColorRect();
    shade->set_color(engine::Color(0.01f, 0.03f, 0.06f, 0.86f));
    shade->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    // The shade lets the mouse through to the card's root, whose Stop filter keeps clicks from the
    // screen behind.
    shade->set_mouse_filter(MouseFilter::Ignore);
    add_child(shade);

    _card = new engine::PanelContainer();
    _card->add_theme_stylebox_override("panel", screen_style::panel_box());
    add_child(_card);
    _scroll = new engine::ScrollContainer();
    _scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    _scroll->set_follow_focus(true);
    _card->add_child(_scroll);
    auto *column = new engine::VBoxContainer();
    column->set_separation(16);
    column->set_h_size_flags(SIZE_EXPAND_FILL);
    _scroll->add_child(column);
    _content = column;

    auto *title =
        screen_style::add_label(column, TITLE, 28, screen_style::accent(), /*wrap=*/false);
    screen_style::shrink_to_fit(title, 28, 18);
    screen_style::add_label(column, explanation_for(_purpose), 19, screen_style::text_colour());
    screen_style::add_label(column, NO_ACCOUNT_NEEDED, 16, screen_style::muted_colour());
    _status = screen_style::add_label(column, "", 16, screen_style::accent_green());
    _status->hide();
    _connect = screen_style::add_button(column, CONNECT, 52, /*primary=*/true);
    _not_now = screen_style::add_button(column, NOT_NOW, 52);
    _connect->pressed.connect(this, &PlayGamesConnectionPrompt::_on_connect_pressed);
    _not_now->pressed.connect(this, &PlayGamesConnectionPrompt::_on_not_now_pressed);
    screen_style::link_focus_ring({_connect, _not_now});
    // A status line that appears or a longer translation changes the height the column needs.
    column->minimum_size_changed.connect(this, [this] { _layout(); });
}

// Centres the card and fits its height to the content within the view. In a 1280 by 720 view with
// 300 of content, the width is 720 and the height 300 + 40 + 48 = 388, placed at (280, 166).
// Taller content is cut off at 688, the view less 32, and scrolls.
void PlayGamesConnectionPrompt::_layout() {
    if (!_card) return;
    const engine::Vector2 view = size();
    if (view.x <= 0 || view.y <= 0) return;
    const float width = std::min(720.0f, std::max(180.0f, view.x - 32));
    const float content = _content->combined_minimum_size().y;
    const float height =
        std::min(std::max(180.0f, content + 40 + 48), std::max(120.0f, view.y - 32));
    _card->set_rect(
        engine::Rect2((view.x - width) * 0.5f, (view.y - height) * 0.5f, width, height));
    // Back at the top whenever everything fits.
    if (content + 48 <= height) _scroll->set_v_scroll(0);
}

void PlayGamesConnectionPrompt::_set_status(const std::string &text) {
    _status_text = text;
    if (!_status) return;
    _status->set_text(text);
    _status->set_visible(!text.empty());
}

// Starts the clock again for _process and blocks CONNECT, so no second attempt begins during the
// wait.
void PlayGamesConnectionPrompt::_wait(State state) {
    _state = state;
    _waited = 0.0;
    _connect->set_disabled(true);
}

// Returns to idle without resolving: the card stays open and CONNECT can be pressed again.
void PlayGamesConnectionPrompt::_stop_waiting() {
    _state = State::Idle;
    _connect->set_disabled(false);
}

// Called after a sign-in and after NOT NOW. A failure, a time-out or a card that is merely removed
// does not complete the offer, so offer_initial can show it again at a later start.
void PlayGamesConnectionPrompt::_remember_offer() {
    if (!tree()) return;
    if (auto *settings = tree()->services().find<GameSettings>())
        settings->complete_play_games_offer();
}

// Sets the flag before emitting, so a handler that leads back here finds the card finished and
// _exit_tree does not answer again. Deletion is queued because the call can come from a signal of
// the card's own button.
void PlayGamesConnectionPrompt::_resolve(bool connected) {
    if (_resolved) return;
    _resolved = true;
    _state = State::Resolved;
    resolved.emit(connected);
    queue_free();
}

void PlayGamesConnectionPrompt::_on_connect_pressed() {
    if (_resolved || _state != State::Idle) return;
    AndroidServices *bridge = _bridge();
    auto *privacy = tree() ? tree()->services().find<PrivacySettings>() : nullptr;
    // The conditions tested in offer can change while the card is open, so they are tested again
    // at the press.
    if (!bridge || !privacy || privacy->is_restricted() || bridge->is_privacy_restart_required()) {
        _resolve(false);
        return;
    }
    // Pressing CONNECT is the player's consent to online services.
    if (!privacy->can_use_online_services() && !privacy->set_online_enabled(true)) {
        // The state is still idle, so the player can press CONNECT again.
        _set_status(SAVE_FAILED);
        return;
    }
    // The state changes before the request, because _on_sign_in_result ignores results while idle
    // and one may arrive during the call itself.
    _wait(State::WaitingForOwnSignIn);
    _set_status(CONNECTING);
    // If another sign-in is running already, the card waits for that result instead of starting a
    // second one.
    if (!bridge->is_sign_in_in_progress()) bridge->request_sign_in();
}

void PlayGamesConnectionPrompt::_on_not_now_pressed() {
    if (_resolved) return;
    _remember_offer();
    _resolve(false);
}

void PlayGamesConnectionPrompt::_on_sign_in_result(bool success, const std::string &message) {
    if (_resolved ||
        (_state != State::WaitingForRunningSignIn && _state != State::WaitingForOwnSignIn))
        return;
    AndroidServices *bridge = _bridge();
    // A reported success counts only if the bridge also has an authenticated player; otherwise it
    // is handled like a failure.
    if (success && bridge && bridge->is_player_authenticated()) {
        _remember_offer();
        _resolve(true);
        return;
    }
    // Read first, because _stop_waiting resets the state.
    const bool was_running = _state == State::WaitingForRunningSignIn;
    _stop_waiting();
    _set_status(was_running ? hint_for(_purpose) : message);
}

// Also works in the idle state, so a sign-in that completes after the time limit still resolves
// the card.
void PlayGamesConnectionPrompt::_on_identity_changed() {
    if (_resolved) return;
    AndroidServices *bridge = _bridge();
    if (!bridge || !bridge->is_player_authenticated()) return;
    _remember_offer();
    _resolve(true);
}

void PlayGamesConnectionPrompt::_process(double delta) {
    if (_state != State::WaitingForRunningSignIn && _state != State::WaitingForOwnSignIn) return;
    // Time adds up only in the two waiting states, and _wait resets it to zero, so a new attempt
    // gets the full 150 seconds.
    _waited += delta;
    if (_waited < WAIT_LIMIT_SECONDS) return;
    // The card stays open and nothing is remembered: the player may try again.
    _stop_waiting();
    _set_status(timeout_text_for(_purpose));
}

void PlayGamesConnectionPrompt::_gui_input(const engine::InputEvent &event) {
    // Cancel equals NOT NOW and therefore also completes the offer. The event is accepted in
    // either case, so it does not reach the screen behind.
    if (screen_style::is_cancel(*this, event)) _on_not_now_pressed();
    accept_event();
}

}  // namespace velmora
