// The catalog description of the teleporter module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> teleporter_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_teleporter";
        module.title = "Linked Teleporter";
        module.scene = "teleporter";
        module.description =
            "Place exactly two portals with the same link name. Enter the glowing front to travel "
            "to the other portal.";
        module.extra_dependencies = {"Module/Special/portal_surface"};
        module.settings = {
            settings::link(
                "portal-a",
                "Give exactly two teleporters the same link name. Each pair needs its own name."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
