/*
 * Plays a film, then walks a chain of steps towards the home screen, each of which either opens a
 * child screen and waits for its signal or falls through to the next. _continue_to_home ends the
 * film stage and may open the language picker, _continue_to_controls may open a controls screen,
 * and _transition_home asks for the page change. The film's end, the time limit in _process and a
 * retry all enter at _continue_to_home, so the steps guard themselves with _leaving and the weak
 * references to open screens. A step that follows a screen's signal is deferred, so that screen
 * can finish closing first.
 */
#include "game/frontend/intro/startup_intro.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_server.h"
#include "engine/audio/video_stream_theora.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/resources.h"
#include "engine/render/texture.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/video_player.h"
#include "game/core/game_settings.h"
#include "game/core/input_manager.h"
#include "game/core/scene_transition.h"
#include "game/frontend/language_picker/language_picker.h"
#include "game/services/android_services.h"
#include "game/services/play_games_connection_prompt.h"
#include "game/setup/control_setup_overlay.h"
#include "game/setup/device_setup.h"
#include "game/setup/device_setup_overlay.h"

namespace velmora {

namespace {

// Returns null both for an unreadable resource and for bytes that do not decode; only the second
// is logged here. _ready treats either as a film that has already ended.
std::shared_ptr<engine::VideoStreamTheora> load_film(const std::string &path) {
    const std::optional<std::string> bytes = engine::read_resource(path);
    if (!bytes) return nullptr;
    std::string error;
    auto film = engine::VideoStreamTheora::load_bytes(
        std::vector<uint8_t>(bytes->begin(), bytes->end()), path, &error);
    if (!film) engine::log_error("Unable to load the intro film %s: %s", path, error);
    return film;
}

// Null means the scene is absent, did not load or has a root of another type; a root of the wrong
// type is deleted here because nobody else holds it. On success the node has no parent yet, so the
// caller must add it to the tree.
template <class T>
T *instance_of(const char *path) {
    auto &loader = engine::ResourceLoader::instance();
    if (!loader.exists(path)) return nullptr;
    auto scene = loader.load_scene(path);
    if (!scene) return nullptr;
    engine::Node *node = scene->instantiate();
    if (auto *typed = dynamic_cast<T *>(node)) return typed;
    delete node;
    return nullptr;
}

}  // namespace

StartupIntro::StartupIntro() {
    set_name("StartupIntro");
    set_anchors_preset(PRESET_FULL_RECT);
    set_mouse_filter(MouseFilter::Ignore);
}

// The block is held for as long as the page is in the tree and released in _exit_tree. It has its
// own reason, apart from the one the language picker sets and clears while this page is still up.
void StartupIntro::_enter_tree() {
    if (auto *host = services().find<DeviceSetup>())
        host->set_blocked(DeviceSetup::REASON_STARTUP_INTRO, true);
}

void StartupIntro::_exit_tree() {
    if (auto *host = services().find<DeviceSetup>())
        host->set_blocked(DeviceSetup::REASON_STARTUP_INTRO, false);
}

void StartupIntro::_ready() {
    _build();
    _film->finished.connect(this, [this] { _continue_to_home(); });
    resized.connect(this, [this] { _layout_film(); });
    if (auto *transition = services().find<SceneTransition>())
        transition->transition_failed.connect(
            this, [this](const std::string &, const std::string &) { _transition_failed(); });

    // The first layout uses the fallback size, because no frame of the film has been decoded yet.
    _layout_film();
    if (std::shared_ptr<engine::VideoStreamTheora> film = load_film(FILM)) {
        _film->set_stream(film);
        _film->play();
        _update_film_size();
    } else {
        // Without a film there is nothing to wait for: the film stage is over as soon as the
        // page is shown, as if a film had just ended.
        engine::WeakRef<StartupIntro> self(this);
        call_deferred([self] {
            if (self) self->_continue_to_home();
        });
    }
    if (auto *input = services().find<InputManager>())
        input->external_device_changed.connect(
            this, [this](const std::string &type, bool connected) {
                _on_setup_device_changed(type, connected);
            });
    set_process(true);
    set_process_unhandled_input(true);
}

void StartupIntro::_build() {
    _background = new engine::ColorRect(engine::Color(0, 0, 0, 1));
    _background->set_name("FilmBackground");
    _background->set_anchors_preset(PRESET_FULL_RECT);
    _background->set_mouse_filter(MouseFilter::Ignore);
    add_child(_background);

    _film = new engine::VideoPlayer();
    _film->set_name("StudioFilm");
    _film->set_mouse_filter(MouseFilter::Ignore);
    _film->set_expand(true);
    _film->set_stretch_mode(engine::TextureRect::StretchMode::Scale);
    // The film follows the effects volume and switch.
    engine::AudioServer *audio = engine::AudioServer::get();
    // "Master" is used only when an audio server exists and reports no "SFX" bus; with no server
    // at all the name stays "SFX".
    _film->set_bus(audio && audio->get_bus_index("SFX") < 0 ? "Master" : "SFX");
    add_child(_film);
}

// ---- the film ----

void StartupIntro::_layout_film() {
    if (!_film) return;
    const engine::Vector2 page(std::max(0.0f, size().x), std::max(0.0f, size().y));
    const float ratio = std::min(page.x / _film_size.x, page.y / _film_size.y);
    const engine::Vector2 shown = _film_size * ratio;
    _film->set_size(shown);
    _film->set_position((page - shown) * 0.5f);
}

// The real frame size is known only once the player has a texture, so _process asks again on each
// frame until the film stage ends. The half-pixel tolerance compares whole sizes held as floats,
// and an unchanged size skips the new layout.
void StartupIntro::_update_film_size() {
    const std::shared_ptr<const engine::Texture> &picture = _film->texture();
    if (!picture || picture->get_width() <= 0 || picture->get_height() <= 0) return;
    const engine::Vector2 frame(float(picture->get_width()), float(picture->get_height()));
    if (std::abs(frame.x - _film_size.x) < 0.5f && std::abs(frame.y - _film_size.y) < 0.5f)
        return;
    _film_size = frame;
    _layout_film();
}

void StartupIntro::_process(double delta) {
    if (!_film_finished) _update_film_size();
    // The clock stands still in the background, during the hand-over and while a first-run screen
    // is open, so a player may take any time over those screens without the limit firing.
    if (_backgrounded || _leaving || _first_run_screen_open()) return;
    _elapsed += delta;
    if (_elapsed >= MAX_PLAY_TIME) _continue_to_home();
}

void StartupIntro::_notification(int what) {
    engine::Control::_notification(what);
    if (what == engine::NOTIFICATION_APPLICATION_PAUSED) {
        _backgrounded = true;
        // _film is null until _build has run, and a notification may come before that.
        if (_film) _film->set_paused(true);
    } else if (what == engine::NOTIFICATION_APPLICATION_RESUMED) {
        _backgrounded = false;
        if (_film) _film->set_paused(false);
    }
}

// ---- the first-run road ----

LanguagePicker *StartupIntro::language_picker() const { return _language_picker.get(); }

// Both are weak references, so a screen that has been destroyed counts as closed even if its
// signal never cleared the member.
bool StartupIntro::_first_run_screen_open() const {
    return _language_picker || _controls_setup;
}

void StartupIntro::_continue_to_home() {
    if (_leaving || _first_run_screen_open()) return;
    // Must be set before any later step runs, since _transition_home refuses to leave while the
    // film stage is open. On a retry these three lines simply repeat.
    _film_finished = true;
    _film->stop();
    _film->hide();
    auto *settings = services().find<GameSettings>();
    if (settings && !settings->language_selection_completed()) {
        auto *picker = new LanguagePicker();
        // The picker must be in the tree before open(), which returns at once outside it.
        add_child(picker);
        _language_picker = picker;
        engine::WeakRef<StartupIntro> self(this);
        // The picker emits confirmed first, then hides itself and emits closed. Deferring the next
        // step lets all of that finish, so _language_picker is already null when the controls step
        // starts.
        picker->confirmed.connect(this, [this, self](const std::string &) {
            call_deferred([self] {
                if (self) self->_continue_to_controls();
            });
        });
        picker->closed.connect(this, [this] { _language_picker = nullptr; });
        picker->open(true);
        return;
    }
    _continue_to_controls();
}

// A controller wins over a keyboard when both are connected; touch is the answer when neither is,
// or when there is no input manager.
std::string StartupIntro::startup_control_device() const {
    auto *input = services().find<InputManager>();
    if (!input) return "touch";
    if (input->device_connected("controller")) return "controller";
    if (input->device_connected("keyboard")) return "keyboard";
    return "touch";
}

void StartupIntro::_continue_to_controls() {
    if (_leaving || _controls_setup) return;
    auto *settings = services().find<GameSettings>();
    if (!settings || settings->controls_onboarding_completed()) {
        _transition_home();
        return;
    }
    const std::string device = startup_control_device();
    // A device that was already set up needs no second round, so onboarding is marked complete and
    // skipped. Touch is left out of this shortcut and goes through its wizard until onboarding
    // itself is complete.
    if (device != "touch" && settings->device_setup_completed(device)) {
        settings->complete_controls_onboarding();
        _transition_home();
        return;
    }
    engine::WeakRef<StartupIntro> self(this);
    if (device == "touch") {
        auto *wizard = instance_of<ControlSetupOverlay>(TOUCH_SETUP_SCENE);
        if (!wizard) {
            engine::log_error("Unable to open the touch control setup %s", TOUCH_SETUP_SCENE);
            // Onboarding is not marked complete here, so a broken scene does not hold the player
            // up and the next pass through this step tries again.
            _transition_home();
            return;
        }
        add_child(wizard);
        _controls_setup = wizard;
        // In this first-run form the wizard marks onboarding complete itself.
        wizard->closed.connect(this, [this, self] {
            _controls_setup = nullptr;
            call_deferred([self] {
                if (self) self->_transition_home();
            });
        });
        wizard->open(false);
        return;
    }
    auto *sheet = instance_of<DeviceSetupOverlay>(DEVICE_SETUP_SCENE);
    if (!sheet) {
        engine::log_error("Unable to open the device setup %s", DEVICE_SETUP_SCENE);
        _transition_home();
        return;
    }
    add_child(sheet);
    _controls_setup = sheet;
    sheet->finished.connect(this, [this](bool saved) { _finish_device_setup(saved); });
    sheet->open(device, false);
}

void StartupIntro::_finish_device_setup(bool) {
    // Both ways out of the sheet (saving or keeping the current controls) end onboarding.
    if (auto *settings = services().find<GameSettings>()) settings->complete_controls_onboarding();
    // This runs inside the sheet's own finished signal, so the sheet is queued for deletion
    // instead of being deleted under its running code.
    if (engine::Control *sheet = _controls_setup.get()) sheet->queue_free();
    _controls_setup = nullptr;
    engine::WeakRef<StartupIntro> self(this);
    call_deferred([self] {
        if (self) self->_transition_home();
    });
}

void StartupIntro::_on_setup_device_changed(const std::string &, bool) {
    // The sheet redraws its connection line; the device it was opened for stays.
    if (auto *sheet = dynamic_cast<DeviceSetupOverlay *>(_controls_setup.get()))
        sheet->refresh_connection();
}

// ---- the hand-over ----

engine::Task<> StartupIntro::_transition_home() {
    if (_leaving || !_film_finished) co_return;
    // Set before the wait, so that neither the clock nor a second call can start another hand-over
    // while the prompt is up.
    _leaving = true;
    co_await PlayGamesConnectionPrompt::offer_initial(*this);
    // The page may have left the tree during the wait, and then it must not change the scene any
    // more.
    if (!is_inside_tree()) co_return;
    // Advertising starts only once the sign-in question is settled.
    if (auto *bridge = services().find<AndroidServices>()) bridge->prepare_advertising_after_startup();
    auto *transition = services().find<SceneTransition>();
    if (!transition) {
        engine::log_error("Unable to open %s: no page transition", HOME_SCENE);
        _transition_failed();
        co_return;
    }
    // Only a refusal at the call is handled here; a change that fails later arrives through the
    // transition_failed signal connected in _ready.
    if (transition->change_scene(HOME_SCENE) != engine::OK) _transition_failed();
}

void StartupIntro::_transition_failed() {
    // The count runs again and, after 12 seconds in the foreground, the whole chain repeats.
    _leaving = false;
    _elapsed = 0.0;
}

// ---- input ----

void StartupIntro::_unhandled_input(const engine::InputEvent &event) {
    // Only the first press is looked at; releases and key repeats pass on untouched.
    if (!event.is_pressed() || event.is_echo()) return;
    bool swallowed = false;
    // Start is matched by its button number, so it is swallowed whatever the input map binds it
    // to, even without a viewport.
    if (const auto *button = dynamic_cast<const engine::InputEventJoypadButton *>(&event))
        swallowed = button->button_index == CONTROLLER_START_BUTTON;
    if (engine::GuiViewport *viewport = gui_viewport(); viewport && !swallowed) {
        const engine::InputMap &map = viewport->input_map();
        swallowed = map.is_action_pressed(event, engine::InputMap::UI_ACCEPT) ||
                    map.is_action_pressed(event, engine::InputMap::UI_CANCEL);
    }
    if (swallowed) tree()->set_input_as_handled();
}

}  // namespace velmora
