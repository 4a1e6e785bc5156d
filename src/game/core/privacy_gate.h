// The two questions the online features ask of the player's privacy settings before they reach
// the network. The privacy settings service answers them; it is registered as
// "PrivacySettings".
#pragma once

#include "engine/core/signal.h"

namespace velmora {

class PrivacyGate {
public:
    virtual ~PrivacyGate() = default;
    // Not a protected profile, and the online switch is on.
    virtual bool can_use_online_services() const = 0;
    // A protected profile (a child, or a privacy file that exists but cannot be read).
    virtual bool is_restricted() const = 0;
};

}  // namespace velmora
