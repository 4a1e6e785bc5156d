// The description of the game's controls that the PC edition of the handheld platform shows to
// the player: four groups of key and mouse actions built from the current settings, translated
// into the interface language. Stateless; the platform bridge sends it as compact JSON.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/io/json.h"

namespace engine {
class InputEvent;
}

namespace velmora {

class GameSettings;

namespace pc_input_map {

// {"groups": [...]} with the four groups in order. Serialise with engine::canonical_json
// (compact, members in name order).
engine::Json build(const GameSettings &settings);

// The handheld platform's code of a logical key (an input-layer key code), 0 when it has none.
std::int32_t android_keycode(std::int32_t key);

// The codes of one key press: held Ctrl, Alt, Shift and Meta in that order, then the key's own
// code unless already listed; empty when the key has no code or the event is no key event.
std::vector<std::int32_t> android_keys_for_event(const engine::InputEvent &event);

}  // namespace pc_input_map

}  // namespace velmora
