// The catalog description of the trampoline module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> trampoline_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_trampoline";
        module.title = "Trampoline";
        module.scene = "trampoline";
        module.description =
            "Roll or land on the top to bounce. Keeps your sideways momentum. Adjust bounce power "
            "in Selected Object.";
        module.settings = {
            settings::number("bounce_speed", "BOUNCE POWER", 6.0, 30.0, 12.0, 1.0, "m/s",
                             "Higher power bounces the ball higher. The pad launches away from its "
                             "top surface."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
