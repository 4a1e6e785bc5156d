#include "engine/input/key_names.h"

#include <SDL_keyboard.h>
#include <SDL_keycode.h>

namespace engine::keys {

static_assert(ENTER == SDLK_RETURN && ESCAPE == SDLK_ESCAPE && SPACE == SDLK_SPACE);
static_assert(A == SDLK_a && D == SDLK_d && E == SDLK_e && Q == SDLK_q && S == SDLK_s &&
              W == SDLK_w && Z == SDLK_z);
static_assert(RIGHT == SDLK_RIGHT && LEFT == SDLK_LEFT && DOWN == SDLK_DOWN && UP == SDLK_UP &&
              KP_ENTER == SDLK_KP_ENTER);

std::string keycode_name(std::int32_t keycode) {
    if (keycode == 0) return {};
    // SDL names key codes from static tables; no video subsystem is needed.
    const char *name = SDL_GetKeyName(static_cast<SDL_Keycode>(keycode));
    return name ? std::string(name) : std::string();
}

}  // namespace engine::keys
