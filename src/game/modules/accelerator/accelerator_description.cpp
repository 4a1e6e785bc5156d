// The catalog description of the accelerator module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> accelerator_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_accelerator";
        module.title = "Accelerator";
        module.scene = "accelerator";
        module.description =
            "Roll over the arrows for a fast boost in their direction. Rotate the strip to aim it.";
        module.settings = {
            settings::number("target_speed", "BOOST SPEED", 8.0, 40.0, 24.0, 0.5, "m/s",
                             "The arrows show the launch direction. Rotate the strip to aim it."),
            settings::number(
                "acceleration", "BOOST STRENGTH", 8.0, 100.0, 48.0, 1.0, "m/s²",
                "How quickly the strip reaches its target speed while the ball touches it."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
