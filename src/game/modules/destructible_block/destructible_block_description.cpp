// The catalog description of the destructible block module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> destructible_block_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_destructible_block";
        module.title = "Destructible Block";
        module.scene = "destructible_block";
        module.description =
            "Break it with a fast impact from the ball or a movable block. Resize each axis freely "
            "and adjust the breaking speed.";
        module.extra_dependencies = {"Module/Special/special_box_geometry",
                                     "Module/Special/destructible_band"};
        module.settings = {
            settings::number("break_speed", "BREAKING SPEED", 1.0, 20.0, 4.0, 0.25, "m/s",
                             "The ball or a movable block must hit this fast to break it. Resize "
                             "any axis to change its shape."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
