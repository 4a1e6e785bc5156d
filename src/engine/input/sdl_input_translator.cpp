/*
 * Each translate() call switches on the SDL event type and returns zero or more new engine events,
 * which the caller owns. Members kept between calls supply what one SDL event lacks: the mouse
 * buttons held, the time of the last motion, the index of each finger down, the last tap per index
 * and the last gesture centre. Touch positions are scaled by the window size and controller events
 * pass only for mapped instances, so both must be set before such events arrive. cancel_touches()
 * empties the finger table that finger-down events fill, so later events of those fingers are
 * dropped.
 */
#include "engine/input/sdl_input_translator.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A template because the key, button and motion events are separate types sharing these four flag
// names. Each KMOD mask combines the left and right key, so either side sets the flag.
template <class T>
void set_modifiers(T &event, uint16_t mod) {
    event.shift_pressed = (mod & KMOD_SHIFT) != 0;
    event.ctrl_pressed = (mod & KMOD_CTRL) != 0;
    event.alt_pressed = (mod & KMOD_ALT) != 0;
    event.meta_pressed = (mod & KMOD_GUI) != 0;
}

// A button SDL reports beyond the second extra one becomes None, and its event is still emitted.
MouseButton mouse_button(uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT:
            return MouseButton::Left;
        case SDL_BUTTON_RIGHT:
            return MouseButton::Right;
        case SDL_BUTTON_MIDDLE:
            return MouseButton::Middle;
        case SDL_BUTTON_X1:
            return MouseButton::Extra1;
        case SDL_BUTTON_X2:
            return MouseButton::Extra2;
        default:
            return MouseButton::None;
    }
}

// Translates bit by bit because the engine's mask is built with mouse_button_bit(), not with SDL's
// bit positions. An SDL state of 5 (bits 0 and 2) yields Left and Right, since SDL puts the middle
// button between them.
int mask_from_sdl(uint32_t state) {
    int mask = 0;
    if (state & SDL_BUTTON_LMASK) mask |= mouse_button_bit(MouseButton::Left);
    if (state & SDL_BUTTON_RMASK) mask |= mouse_button_bit(MouseButton::Right);
    if (state & SDL_BUTTON_MMASK) mask |= mouse_button_bit(MouseButton::Middle);
    if (state & SDL_BUTTON_X1MASK) mask |= mouse_button_bit(MouseButton::Extra1);
    if (state & SDL_BUTTON_X2MASK) mask |= mouse_button_bit(MouseButton::Extra2);
    return mask;
}

int mouse_device(uint32_t which) {
    return which == SDL_TOUCH_MOUSEID ? InputEvent::DEVICE_ID_EMULATION : 0;
}

// Decodes one code point; advances `p`. Malformed bytes give U+FFFD.
char32_t next_code_point(const unsigned char *&p) {
    unsigned char c = *p++;
    if (c < 0x80) return c;
    // The lead byte tells how many continuation bytes follow: 0xC3 means one, 0xE2 two, 0xF0
    // three. A byte from 0x80 to 0xBF cannot start a character and gives -1; it is already
    // consumed, so the caller's loop still advances.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    // Keeps only the payload bits of the lead byte: five, four or three for one, two or three
    // extra bytes. For E2 82 AC this gives 2, then 0x82, then 0x20AC.
    char32_t cp = c & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        // The bad byte is not consumed, so the next call decodes it afresh. The terminating zero
        // fails this test too, which keeps a cut-off sequence from running past the end of the
        // text.
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (*p++ & 0x3F);
    }
    return cp;
}

}  // namespace

// Mapping an instance again replaces its device number.
void SdlInputTranslator::map_controller(int32_t sdl_instance_id, int device) {
    _controllers[sdl_instance_id] = device;
}

void SdlInputTranslator::unmap_controller(int32_t sdl_instance_id) {
    _controllers.erase(sdl_instance_id);
}

int SdlInputTranslator::device_for_instance(int32_t sdl_instance_id) const {
    auto it = _controllers.find(sdl_instance_id);
    return it == _controllers.end() ? -1 : it->second;
}

// Returns the index a finger already holds, whatever `create` says. A new index is handed out only
// when `create` is set; otherwise an unknown finger gives -1.
int SdlInputTranslator::_finger_index(int64_t finger_id, bool create) {
    auto it = _fingers.find(finger_id);
    if (it != _fingers.end()) return it->second.index;
    if (!create) return -1;
    // The lowest index no finger holds, so the first finger down is always 0.
    int index = 0;
    // With indices 0 and 2 held, 0 is taken and 1 is free, so the new finger gets 1. The break
    // leaves before ++index runs, otherwise the result would be one too high.
    for (bool taken = true; taken; ++index) {
        taken = std::any_of(_fingers.begin(), _fingers.end(),
                            [&](const auto &f) { return f.second.index == index; });
        if (!taken) break;
    }
    _fingers[finger_id].index = index;
    return index;
}

std::vector<std::unique_ptr<InputEvent>> SdlInputTranslator::translate(const SDL_Event &event) {
    std::vector<std::unique_ptr<InputEvent>> out;
    switch (event.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            auto e = std::make_unique<InputEventKey>();
            e->pressed = event.type == SDL_KEYDOWN;
            e->echo = event.key.repeat != 0;
            // The keycode follows the keyboard layout, while the scancode names the physical
            // position of the key.
            e->keycode = event.key.keysym.sym;
            e->physical_keycode = event.key.keysym.scancode;
            set_modifiers(*e, event.key.keysym.mod);
            out.push_back(std::move(e));
            break;
        }
        case SDL_TEXTINPUT: {
            // Typed text: one key press per code point, carrying only the character.
            auto *p = reinterpret_cast<const unsigned char *>(event.text.text);
            // The text is zero-terminated UTF-8. next_code_point() consumes at least one byte per
            // call, so the loop ends even on malformed input.
            while (*p) {
                auto e = std::make_unique<InputEventKey>();
                e->pressed = true;
                e->unicode = next_code_point(p);
                out.push_back(std::move(e));
            }
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            auto e = std::make_unique<InputEventMouseButton>();
            e->device = mouse_device(event.button.which);
            e->button_index = mouse_button(event.button.button);
            e->pressed = event.type == SDL_MOUSEBUTTONDOWN;
            // SDL counts the clicks of a quick series, so a third click also has this set; a
            // release never does.
            e->double_click = e->pressed && event.button.clicks >= 2;
            e->position = e->global_position = Vector2(event.button.x, event.button.y);
            // The mask is updated before it is copied into the event: a press already includes its
            // own button and a release no longer does.
            if (e->pressed)
                _button_mask |= mouse_button_bit(e->button_index);
            else
                _button_mask &= ~mouse_button_bit(e->button_index);
            e->button_mask = _button_mask;
            // SDL mouse events carry no modifiers, so the current keyboard state is asked for
            // instead.
            set_modifiers(*e, SDL_GetModState());
            out.push_back(std::move(e));
            break;
        }
        case SDL_MOUSEMOTION: {
            auto e = std::make_unique<InputEventMouseMotion>();
            e->device = mouse_device(event.motion.which);
            e->position = e->global_position = Vector2(event.motion.x, event.motion.y);
            e->relative = Vector2(event.motion.xrel, event.motion.yrel);
            uint32_t dt = event.motion.timestamp - _last_motion_time;
            // Pixels per second from a millisecond clock: 8 pixels in 16 ms give 8 * 62.5 = 500. A
            // stored time of 0 means no earlier motion, and dt of 0 would divide by zero; in both
            // cases velocity keeps its default.
            if (_last_motion_time != 0 && dt > 0) e->velocity = e->relative * (1000.0f / dt);
            _last_motion_time = event.motion.timestamp;
            // Motion events report the full button state, so this replaces the tracked mask and
            // corrects it if a press or release went unseen.
            _button_mask = mask_from_sdl(event.motion.state);
            e->button_mask = _button_mask;
            set_modifiers(*e, SDL_GetModState());
            out.push_back(std::move(e));
            break;
        }
        case SDL_MOUSEWHEEL: {
            float dx = event.wheel.preciseX, dy = event.wheel.preciseY;
            // A flipped wheel reports negated amounts; negating them again gives one meaning to
            // the signs below.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dx = -dx, dy = -dy;
            auto step = [&](MouseButton button, float factor) {
                for (bool pressed : {true, false}) {
                    auto e = std::make_unique<InputEventMouseButton>();
                    e->device = mouse_device(event.wheel.which);
                    e->button_index = button;
                    e->pressed = pressed;
                    e->factor = factor;
                    e->position = e->global_position =
                        Vector2(event.wheel.mouseX, event.wheel.mouseY);
                    // The wheel bit appears in the press only and is never stored in _button_mask,
                    // because no later event would clear it.
                    e->button_mask = _button_mask | (pressed ? mouse_button_bit(button) : 0);
                    set_modifiers(*e, SDL_GetModState());
                    out.push_back(std::move(e));
                }
            };
            // The sign picks the button and the factor stays positive: dy = -0.5 gives WheelDown
            // with factor 0.5. A diagonal scroll emits a vertical pair, then a horizontal one.
            if (dy > 0) step(MouseButton::WheelUp, dy);
            if (dy < 0) step(MouseButton::WheelDown, -dy);
            if (dx > 0) step(MouseButton::WheelRight, dx);
            if (dx < 0) step(MouseButton::WheelLeft, -dx);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERUP: {
            // These touches are ones SDL synthesises from the mouse, whose own events are
            // translated above; passing them on would report the same action twice.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            bool pressed = event.type == SDL_FINGERDOWN;
            // Only a finger going down may claim an index. A release of an unknown finger, such as
            // one already cancelled, gets -1 and is dropped.
            int index = _finger_index(event.tfinger.fingerId, pressed);
            if (index < 0) break;
            auto e = std::make_unique<InputEventScreenTouch>();
            e->index = index;
            e->pressed = pressed;
            e->position =
                Vector2(event.tfinger.x * _window_size.x, event.tfinger.y * _window_size.y);
            if (pressed) {
                // Keyed by index, not finger id, since a finger touching again may get a new id.
                // The first access creates an entry with valid = false, which cannot match.
                auto &last = _last_taps[index];
                // Measured from touch-down to touch-down, limits included: taps at 1000 and 1250
                // ms, 10 pixels apart, make a double tap.
                e->double_tap = last.valid &&
                                event.tfinger.timestamp - last.time <= DOUBLE_TAP_MS &&
                                last.position.distance_to(e->position) <= DOUBLE_TAP_DISTANCE;
                // A third tap starts a new pair rather than being a second double tap.
                last =
                    e->double_tap ? LastTap{} : LastTap{event.tfinger.timestamp, e->position, true};
                _fingers[event.tfinger.fingerId].position = e->position;
            } else {
                // Frees the index for the next finger down.
                _fingers.erase(event.tfinger.fingerId);
            }
            out.push_back(std::move(e));
            break;
        }
        case SDL_FINGERMOTION: {
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
            int index = _finger_index(event.tfinger.fingerId, false);
            if (index < 0) break;
            auto e = std::make_unique<InputEventScreenDrag>();
            e->index = index;
            e->position =
                Vector2(event.tfinger.x * _window_size.x, event.tfinger.y * _window_size.y);
            e->relative =
                Vector2(event.tfinger.dx * _window_size.x, event.tfinger.dy * _window_size.y);
            e->pressure = event.tfinger.pressure;
            // Kept current so that cancel_touches() can report where the finger last was.
            _fingers[event.tfinger.fingerId].position = e->position;
            out.push_back(std::move(e));
            break;
        }
        case SDL_MULTIGESTURE: {
            Vector2 centre(event.mgesture.x * _window_size.x, event.mgesture.y * _window_size.y);
            // dDist is the change in finger distance, so no change maps to factor 1: a dDist of
            // 0.02 gives 1.02.
            if (event.mgesture.dDist != 0.0f) {
                auto e = std::make_unique<InputEventMagnifyGesture>();
                e->position = centre;
                e->factor = 1.0f + event.mgesture.dDist;
                out.push_back(std::move(e));
            }
            // The first event of a gesture only records the centre, as there is nothing yet to
            // measure a pan from.
            if (_gesture_active && centre != _gesture_centre) {
                auto e = std::make_unique<InputEventPanGesture>();
                e->position = centre;
                e->delta = centre - _gesture_centre;
                out.push_back(std::move(e));
            }
            _gesture_active = true;
            _gesture_centre = centre;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            int device = device_for_instance(event.cbutton.which);
            // Device 0 is valid; only a negative number means unmapped.
            if (device < 0) break;
            auto e = std::make_unique<InputEventJoypadButton>();
            e->device = device;
            e->button_index = event.cbutton.button;
            e->pressed = event.type == SDL_CONTROLLERBUTTONDOWN;
            e->pressure = e->pressed ? 1.0f : 0.0f;
            out.push_back(std::move(e));
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            int device = device_for_instance(event.caxis.which);
            if (device < 0) break;
            auto e = std::make_unique<InputEventJoypadMotion>();
            e->device = device;
            e->axis = event.caxis.axis;
            // -32768 would overshoot -1 by a hair; sticks run -1..1 and triggers 0..1.
            e->axis_value = std::clamp(event.caxis.value / 32767.0f, -1.0f, 1.0f);
            out.push_back(std::move(e));
            break;
        }
        default:
            break;
    }
    // Runs after the switch because the finger table must already reflect this event. Once fewer
    // than two fingers remain the gesture is over, so the next one starts from its own centre
    // instead of panning from the old one.
    if (event.type == SDL_FINGERUP || event.type == SDL_FINGERDOWN) {
        if (_fingers.size() < 2) _gesture_active = false;
    }
    return out;
}

std::vector<std::unique_ptr<InputEvent>> SdlInputTranslator::cancel_touches() {
    std::vector<std::unique_ptr<InputEvent>> out;
    std::vector<std::pair<int, Vector2>> down;
    for (const auto &[id, finger] : _fingers) down.emplace_back(finger.index, finger.position);
    // The table is ordered by finger id, so the copy is sorted to cancel touches in index order.
    std::sort(down.begin(), down.end(), [](auto &a, auto &b) { return a.first < b.first; });
    for (const auto &[index, position] : down) {
        auto e = std::make_unique<InputEventScreenTouch>();
        e->index = index;
        e->position = position;
        e->canceled = true;
        out.push_back(std::move(e));
    }
    _fingers.clear();
    _gesture_active = false;
    return out;
}

}  // namespace engine
