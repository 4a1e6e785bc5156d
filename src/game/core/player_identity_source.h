// What the platform bridge (AndroidServices) tells the rest of the game about the signed-in
// player. The course table records the player who starts a run and forgets it when the identity
// changes during the run.
#pragma once

#include <string>

#include "engine/core/signal.h"

namespace velmora {

class PlayerIdentitySource {
public:
    // Served by the platform bridge.
    static constexpr const char *SERVICE_NAME = "AndroidServices";
    virtual ~PlayerIdentitySource() = default;

    virtual bool is_player_authenticated() const = 0;
    virtual std::string player_identifier() const = 0;

    engine::Signal<> identity_changed;
};

}  // namespace velmora
