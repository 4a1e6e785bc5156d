// Takes the window system's events at the start of every frame: input goes through the
// translator into `Input` (and so to the tree's stages), controllers are opened and numbered as
// they come and go, and the application's state changes reach every node as notifications:
// focus in / out (focus out also lets go of everything held), background / foreground, close
// request (then quit, unless the game takes over closing) and size changes. The handheld back
// button (where the platform is "android") arrives as one press and release of the cancel
// action, at most once a frame. Typed text reaches the focused
// field as key presses; an input method's composition goes to the field through `Input`.
#pragma once

#include <cstdint>
#include <map>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/sdl_input_translator.h"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class SdlEventPump {
public:
    SdlEventPump(SceneTree &tree, Input &input);
    ~SdlEventPump();
    SdlEventPump(const SdlEventPump &) = delete;
    SdlEventPump &operator=(const SdlEventPump &) = delete;

    // Handles one event as the frame-start poll would.
    void handle(const SDL_Event &event);
    // Takes every pending event from SDL (a no-op before SDL's event system is started).
    void poll();
    // Turns SDL's text input on while the focused field takes typed text and off otherwise;
    // done at each poll, before the events are taken.
    void sync_text_input();

    // With auto-accept (the default) a close request quits once the nodes were notified.
    void set_auto_accept_quit(bool accept) { _auto_accept_quit = accept; }
    bool auto_accept_quit() const { return _auto_accept_quit; }

    SdlInputTranslator &translator() { return _translator; }

private:
    void _controller_added(int32_t joystick_index);
    void _controller_removed(int32_t instance_id);
    void _push(std::vector<std::unique_ptr<InputEvent>> events);

    SceneTree &_tree;
    Input &_input;
    SdlInputTranslator _translator;
    SceneTree::HookId _hook = 0;
    bool _auto_accept_quit = true;
    bool _back_requested = false;
    uint64_t _back_frame = 0;  // of the last back request
    struct Controller {
        _SDL_GameController *handle = nullptr;
        int device = 0;
    };
    std::map<int32_t, Controller> _controllers;  // by SDL instance id
};

}  // namespace engine
