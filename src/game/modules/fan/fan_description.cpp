// The catalog description of the fan module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> fan_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_fan";
        module.title = "Directional Fan";
        module.scene = "fan";
        module.description =
            "A visible air stream pushes the ball away from the fan face. Rotate it to blow upward "
            "or sideways.";
        module.settings = {
            settings::number("wind_acceleration", "WIND POWER", 0.0, 60.0, 22.0, 1.0, "m/s²",
                             "The air blows away from the fan face. Rotate the whole fan to choose "
                             "a direction."),
            settings::number("max_wind_speed", "WIND SPEED", 1.0, 35.0, 18.0, 0.5, "m/s",
                             "Maximum speed added in the direction of the air stream."),
            settings::number("wind_length", "WIND REACH", 1.0, 16.0, 7.0, 0.5, "m",
                             "Length of the air stream measured from the fan face."),
            settings::number("wind_radius", "WIND RADIUS", 0.6, 3.0, 1.5, 0.1, "m",
                             "Width of the air stream around its center."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
