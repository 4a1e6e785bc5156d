// The catalog description of the switch door module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> switch_door_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_switch_door";
        module.title = "Linked Door";
        module.scene = "switch_door";
        module.description =
            "Opens when a pressure switch with the same link name is pressed. Waits for the "
            "doorway to clear before closing.";
        module.settings = {
            settings::link("door-a",
                           "Use the same link name as its pressure switch. Several doors can share "
                           "one switch."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
