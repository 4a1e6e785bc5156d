/*
 * Drains SDL's event queue from a frame-start hook and sorts each event: application and window
 * changes become tree notifications, controllers are opened or closed, compositions go straight to
 * Input, and the rest passes through the translator. _controllers ties SDL's instance ids to the
 * device numbers that Input knows, and the translator's mapping and the rumble backend use the
 * same numbers. The tree, the input and SDL must outlive the pump, because its destructor still
 * calls them.
 */
#include "engine/platform/sdl_event_pump.h"

#include <SDL.h>

#include <algorithm>
#include <set>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/platform/platform.h"

namespace engine {

SdlEventPump::SdlEventPump(SceneTree &tree, Input &input) : _tree(tree), _input(input) {
    // This hook and the rumble backend below both capture this, so the destructor has to take them
    // back.
    _hook = _tree.add_frame_start_hook([this] { poll(); });
    _input.set_rumble_backend([this](int device, float weak, float strong, double seconds) {
        for (auto &[id, c] : _controllers) {
            if (c.device != device) continue;
            // 0.25 s gives 250 ms. The cap keeps a very long time within 32 bits, whose largest
            // value is about 4.29e9; zero or less asks for that largest value.
            auto ms = seconds <= 0.0 ? 0xFFFFFFFFu : Uint32(std::min(seconds * 1000.0, 4.0e9));
            return SDL_GameControllerRumble(c.handle, Uint16(weak * 0xFFFF), Uint16(strong * 0xFFFF),
                                            ms) == 0;
        }
        return false;
    });
}

SdlEventPump::~SdlEventPump() {
    _tree.remove_hook(_hook);
    _input.set_rumble_backend(nullptr);
    for (auto &[id, c] : _controllers) {
        _input.remove_joypad(c.device);
        SDL_GameControllerClose(c.handle);
    }
}

void SdlEventPump::poll() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    sync_text_input();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

void SdlEventPump::sync_text_input() {
    // Text input (and with it the input method's window) is on only while a field takes text.
    const bool wanted = _input.wants_text_input();
    // SDL is called only when the state has to change, not on every frame.
    if (wanted == bool(SDL_IsTextInputActive())) return;
    if (wanted)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void SdlEventPump::_push(std::vector<std::unique_ptr<InputEvent>> events) {
    // Ownership passes from the translator's unique pointers to shared, read-only events that
    // Input may keep.
    for (auto &e : events) _input.parse_input_event(std::shared_ptr<const InputEvent>(std::move(e)));
}

void SdlEventPump::handle(const SDL_Event &event) {
    switch (event.type) {
        case SDL_QUIT:
            _tree.notify_application(NOTIFICATION_WM_CLOSE_REQUEST);
            if (_auto_accept_quit) _tree.quit(0);
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            _tree.notify_application(NOTIFICATION_APPLICATION_PAUSED);
            return;
        case SDL_APP_DIDENTERFOREGROUND:
            _tree.notify_application(NOTIFICATION_APPLICATION_RESUMED);
            return;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    _tree.notify_application(NOTIFICATION_APPLICATION_FOCUS_IN);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Keys let go of while the window is away never arrive.
                    _push(_translator.cancel_touches());
                    // Touches are cancelled before this, and the nodes hear of the lost focus only
                    // after both, when nothing is held any more.
                    _input.release_pressed_events();
                    _tree.notify_application(NOTIFICATION_APPLICATION_FOCUS_OUT);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    _translator.set_window_size(
                        Vector2(float(event.window.data1), float(event.window.data2)));
                    _tree.notify_application(NOTIFICATION_WM_SIZE_CHANGED);
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    _tree.notify_application(NOTIFICATION_WM_CLOSE_REQUEST);
                    if (_auto_accept_quit) _tree.quit(0);
                    break;
                default:
                    break;
            }
            return;
        case SDL_CONTROLLERDEVICEADDED:
            // For an added device, which is a joystick index; for a removed one it is the instance
            // id. The two must not be mixed up.
            _controller_added(event.cdevice.which);
            return;
        case SDL_CONTROLLERDEVICEREMOVED:
            _controller_removed(event.cdevice.which);
            return;
        case SDL_TEXTEDITING:
            _input.set_ime_composition(event.edit.text);
            return;
#if SDL_VERSION_ATLEAST(2, 0, 22)
        case SDL_TEXTEDITING_EXT:
            // A composition too long for the plain event; the text is ours to free.
            _input.set_ime_composition(event.editExt.text ? event.editExt.text : "");
            SDL_free(event.editExt.text);
            return;
#endif
        case SDL_TEXTINPUT:
            // The committed text replaces the composition.
            _input.set_ime_composition(std::string());
            // Leaves the switch instead of returning, so the translator still gets the typed text.
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            // The handheld's back button; elsewhere the key of that name (a keyboard's
            // browser-back key) is an ordinary key and must not act as cancel.
            if (event.key.keysym.sym == SDLK_AC_BACK && platform().has_feature(FEATURE_ANDROID)) {
                // One press and release of cancel for one back request, and one request a frame.
                if (event.type == SDL_KEYDOWN && !event.key.repeat &&
                    (!_back_requested || _back_frame != _tree.process_frames())) {
                    // Needed beside the frame number, which starts at 0: without it a first
                    // request in frame 0 would look like a repeat.
                    _back_requested = true;
                    _back_frame = _tree.process_frames();
                    _input.action_press(InputMap::UI_CANCEL);
                    _input.action_release(InputMap::UI_CANCEL);
                }
                // Repeats, releases and further requests in the same frame end here too, so the
                // translator never sees this key as the back button.
                return;
            }
            break;
        default:
            break;
    }
    _push(_translator.translate(event));
}

void SdlEventPump::_controller_added(int32_t joystick_index) {
    SDL_GameController *handle = SDL_GameControllerOpen(joystick_index);
    if (!handle) {
        log_warning("A controller could not be opened: %s", SDL_GetError());
        return;
    }
    // The index shifts as devices come and go; the instance id stays the same while the device is
    // connected, so it is the key.
    int32_t instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    if (_controllers.count(instance)) {
        // SDL counts opens of the same controller, so this gives back only the extra one and the
        // stored handle stays valid.
        SDL_GameControllerClose(handle);  // already open: SDL reports some pads twice
        return;
    }
    // The lowest free number, so a pad plugged back in gets its old number.
    std::set<int> used;
    for (auto &[id, c] : _controllers) used.insert(c.device);
    // With 0 and 2 in use the search stops at 1; with none in use it stops at 0.
    int device = 0;
    while (used.count(device)) ++device;
    _controllers[instance] = {handle, device};
    // Mapped before Input announces the pad, so its events already carry the right device number.
    _translator.map_controller(instance, device);
    const char *name = SDL_GameControllerName(handle);
    _input.add_joypad(device, name ? name : "Controller");
}

void SdlEventPump::_controller_removed(int32_t instance_id) {
    auto it = _controllers.find(instance_id);
    // A device that was never opened here, such as a joystick SDL does not know as a controller,
    // has nothing to undo.
    if (it == _controllers.end()) return;
    _translator.unmap_controller(instance_id);
    _input.remove_joypad(it->second.device);
    SDL_GameControllerClose(it->second.handle);
    // Erased last, because the lines above still read the device number and handle through the
    // iterator.
    _controllers.erase(it);
}

}  // namespace engine
