// Stands in for the startup intro page until the intro with its film and first-run flow exists:
// the first page the program opens, so the window shows the game's name on a sky instead of
// nothing. Registered under the intro's path; the real intro replaces it there.
#pragma once

#include "engine/ui/control.h"

namespace velmora {

class StartupIntroStandIn : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/startup_intro";
    static constexpr const char *TITLE = "Velmora";

    StartupIntroStandIn();
    const char *class_name() const override { return "StartupIntroStandIn"; }
};

}  // namespace velmora
