// The catalog description of the brake zone module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> brake_zone_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_brake_zone";
        module.title = "Full Stop Zone";
        module.scene = "brake_zone";
        module.description =
            "Stops the ball's movement and spin completely, holds it briefly, then gives control "
            "back. Leave the pad to activate it again.";
        module.settings = {
            settings::number("stop_duration", "FULL STOP DURATION", 0.15, 2.0, 0.35, 0.05, "s",
                             "Stops movement and spin completely, then returns control. Leave the "
                             "pad before it can stop you again."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
