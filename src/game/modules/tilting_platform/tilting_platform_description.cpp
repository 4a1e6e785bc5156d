// The catalog description of the tilting platform module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> tilting_platform_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_tilting_platform";
        module.title = "Tilting Platform";
        module.scene = "tilting_maze";
        module.description =
            "A flat wooden platform that tilts toward the ball in every direction. Returns to "
            "level when empty; maximum tilt is adjustable.";
        module.settings = {
            settings::number("max_tilt_degrees", "MAXIMUM TILT", 0.0, 45.0, 30.0, 0.5, "°",
                             "The flat platform tilts toward the ball in every direction. It "
                             "returns to level when empty."),
            settings::number(
                "response_speed", "TILT RESPONSE", 0.3, 6.0, 2.0, 0.1, "",
                "Higher values make the platform react faster to the ball's position."),
            settings::number("width", "PLATFORM WIDTH", 8.0, 18.0, 10.0, 0.5, "m",
                             "Width of the wooden deck before object scaling."),
            settings::number("depth", "PLATFORM LENGTH", 10.0, 24.0, 12.0, 0.5, "m",
                             "Length of the wooden deck before object scaling."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
