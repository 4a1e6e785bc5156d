/*
 * Classifies key events and maps pointer events into another coordinate space. Each xformed_by
 * leaves the original untouched and returns a changed copy that the caller owns. Positions are
 * scaled and shifted; movements and speeds are only scaled.
 */
#include "engine/core/input_event.h"

#include <SDL_keycode.h>

namespace engine {

namespace {

// Scales first, then shifts: (10, 20) with scale 2 and offset (5, 5) becomes (25, 45).
Vector2 map_point(Vector2 p, Vector2 scale, Vector2 offset) {
    return Vector2{p.x * scale.x + offset.x, p.y * scale.y + offset.y};
}

// Takes no offset, because a difference between two points does not change when both are shifted.
Vector2 map_delta(Vector2 d, Vector2 scale) {
    return Vector2{d.x * scale.x, d.y * scale.y};
}

}  // namespace

// The default for events without coordinates: a plain copy.
std::unique_ptr<InputEvent> InputEvent::xformed_by(Vector2, Vector2) const {
    return clone();
}

bool InputEventKey::is_keypad() const {
    // SDL's keypad codes are not contiguous, so several ranges are tested.
    return (keycode >= SDLK_KP_DIVIDE && keycode <= SDLK_KP_PERIOD) || keycode == SDLK_KP_EQUALS ||
           (keycode >= SDLK_KP_COMMA && keycode <= SDLK_KP_EQUALSAS400) ||
           (keycode >= SDLK_KP_00 && keycode <= SDLK_KP_HEXADECIMAL);
}

bool InputEventKey::is_printable_without_text() const {
    // SDL sets the mask bit on keys that have no character, such as arrows and function keys. The
    // lower bound drops control codes such as Tab and Return, and 0x7F is Delete.
    return unicode == 0 && !ctrl_pressed && !alt_pressed && !meta_pressed && keycode >= 0x20 &&
           keycode != 0x7F && (keycode & SDLK_SCANCODE_MASK) == 0;
}

char32_t InputEventKey::typed_character() const {
    // Control characters and anything typed with Ctrl give 0. Alt is not checked here, unlike in
    // the test above.
    return unicode >= 0x20 && unicode != 0x7F && !ctrl_pressed ? unicode : 0;
}

std::unique_ptr<InputEvent> InputEventMouseButton::xformed_by(Vector2 scale, Vector2 offset) const {
    auto copy = std::make_unique<InputEventMouseButton>(*this);
    copy->position = map_point(position, scale, offset);
    return copy;
}

std::unique_ptr<InputEvent> InputEventMouseMotion::xformed_by(Vector2 scale, Vector2 offset) const {
    // Copying the whole event carries over the fields that are not mapped, such as those of the
    // base class.
    auto copy = std::make_unique<InputEventMouseMotion>(*this);
    copy->position = map_point(position, scale, offset);
    copy->relative = map_delta(relative, scale);
    copy->velocity = map_delta(velocity, scale);
    return copy;
}

std::unique_ptr<InputEvent> InputEventScreenTouch::xformed_by(Vector2 scale, Vector2 offset) const {
    auto copy = std::make_unique<InputEventScreenTouch>(*this);
    copy->position = map_point(position, scale, offset);
    return copy;
}

std::unique_ptr<InputEvent> InputEventScreenDrag::xformed_by(Vector2 scale, Vector2 offset) const {
    auto copy = std::make_unique<InputEventScreenDrag>(*this);
    copy->position = map_point(position, scale, offset);
    copy->relative = map_delta(relative, scale);
    copy->velocity = map_delta(velocity, scale);
    return copy;
}

std::unique_ptr<InputEvent> InputEventPanGesture::xformed_by(Vector2 scale, Vector2 offset) const {
    auto copy = std::make_unique<InputEventPanGesture>(*this);
    copy->position = map_point(position, scale, offset);
    // The pan amount is a distance, so it follows the scale alone.
    copy->delta = map_delta(delta, scale);
    return copy;
}

std::unique_ptr<InputEvent> InputEventMagnifyGesture::xformed_by(Vector2 scale,
                                                                 Vector2 offset) const {
    auto copy = std::make_unique<InputEventMagnifyGesture>(*this);
    // Only the position depends on the coordinate space; the rest of the gesture is copied
    // unchanged.
    copy->position = map_point(position, scale, offset);
    return copy;
}

}  // namespace engine
