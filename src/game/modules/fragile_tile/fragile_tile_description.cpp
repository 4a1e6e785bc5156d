// The catalog description of the fragile tile module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> fragile_tile_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_fragile_tile";
        module.title = "Fragile Tile";
        module.scene = "fragile_tile";
        module.description =
            "Shakes under the ball, disappears, then returns. Adjust both delays in Selected "
            "Object.";
        module.settings = {
            settings::number("break_delay", "TIME BEFORE COLLAPSE", 0.15, 5.0, 0.8, 0.05, "s",
                             "The tile shakes after contact, then disappears after this delay."),
            settings::number(
                "respawn_delay", "TIME BEFORE RETURN", 0.5, 30.0, 4.0, 0.25, "s",
                "Delay before the tile can return. It waits if a body would be trapped inside it."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
