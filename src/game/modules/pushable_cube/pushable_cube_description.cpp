// The catalog description of the pushable cube module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> pushable_cube_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_pushable_cube";
        module.title = "Movable Block";
        module.scene = "pushable_cube";
        module.description =
            "A wooden block the ball can push. Resize each axis to make a wide, tall or long "
            "block; it stays movable.";
        module.extra_dependencies = {"Module/Special/special_box_geometry",
                                     "Module/Special/pushable_band"};
        module.settings = {
            settings::number("body_mass", "BLOCK WEIGHT", 0.1, 10.0, 0.65, 0.05, "kg",
                             "Lighter blocks are easier to push. Resize any axis to create a "
                             "movable box of another shape."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
