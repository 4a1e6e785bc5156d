// Turns SDL events into engine input events: one SDL event gives the events it stands for, in
// order (a wheel step is a press and a release). Mouse events SDL emulates from touch come out
// with the emulation device id; controllers are numbered as the game-controller layout.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/input_event.h"

union SDL_Event;

namespace engine {

class SdlInputTranslator {
public:
    static constexpr uint32_t DOUBLE_TAP_MS = 300;
    static constexpr float DOUBLE_TAP_DISTANCE = 40.0f;

    // Finger positions arrive as fractions of the window: this gives them pixels.
    void set_window_size(Vector2 size) { _window_size = size; }
    Vector2 window_size() const { return _window_size; }

    // The engine device id that events of this SDL controller instance carry.
    void map_controller(int32_t sdl_instance_id, int device);
    void unmap_controller(int32_t sdl_instance_id);
    // -1 when the instance is not mapped; its events are then dropped.
    int device_for_instance(int32_t sdl_instance_id) const;

    std::vector<std::unique_ptr<InputEvent>> translate(const SDL_Event &event);

    // Releases every finger still down as cancelled (focus loss, the window going away).
    std::vector<std::unique_ptr<InputEvent>> cancel_touches();

private:
    struct Finger {
        int index = 0;
        Vector2 position;
    };
    struct LastTap {
        uint32_t time = 0;
        Vector2 position;
        bool valid = false;
    };
    int _finger_index(int64_t finger_id, bool create);

    Vector2 _window_size{1.0f, 1.0f};
    std::map<int32_t, int> _controllers;
    std::map<int64_t, Finger> _fingers;
    std::map<int, LastTap> _last_taps;
    int _button_mask = 0;
    uint32_t _last_motion_time = 0;
    bool _gesture_active = false;
    Vector2 _gesture_centre;
};

}  // namespace engine
