// Logical key codes of the input layer (SDL keycodes, the numbering the settings file stores) for
// the keys the game binds by default, and the platform's English name of any key code.
#pragma once

#include <cstdint>
#include <string>

namespace engine::keys {

inline constexpr std::int32_t NONE = 0;
inline constexpr std::int32_t ENTER = 13;
inline constexpr std::int32_t ESCAPE = 27;
inline constexpr std::int32_t SPACE = 32;
inline constexpr std::int32_t A = 'a';
inline constexpr std::int32_t D = 'd';
inline constexpr std::int32_t E = 'e';
inline constexpr std::int32_t Q = 'q';
inline constexpr std::int32_t S = 's';
inline constexpr std::int32_t W = 'w';
inline constexpr std::int32_t Z = 'z';
inline constexpr std::int32_t RIGHT = 0x4000004F;
inline constexpr std::int32_t LEFT = 0x40000050;
inline constexpr std::int32_t DOWN = 0x40000051;
inline constexpr std::int32_t UP = 0x40000052;
inline constexpr std::int32_t KP_ENTER = 0x40000058;

// "A" for a letter key, "Left", "Escape", "Keypad Enter" for the others; "" for a code the
// platform has no name for (and for 0).
std::string keycode_name(std::int32_t keycode);

}  // namespace engine::keys
