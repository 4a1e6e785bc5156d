// The catalog description of the cannon module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> cannon_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_cannon";
        module.title = "Ball Cannon";
        module.scene = "cannon";
        module.description =
            "Roll into the rear entrance. The cannon holds the ball briefly, then fires it toward "
            "the barrel. Adjust power and angle in Selected Object.";
        module.settings = {
            settings::number(
                "launch_speed", "LAUNCH POWER", 8.0, 40.0, 22.0, 1.0, "m/s",
                "Higher power sends the ball farther. Rotate the cannon to choose its direction."),
            settings::number("elevation_degrees", "FIRING ANGLE", 0.0, 80.0, 25.0, 5.0, "°",
                             "0° fires along the base; a larger angle aims higher above it."),
            settings::number("capture_duration", "HOLD BEFORE FIRING", 0.2, 1.5, 0.55, 0.05, "s",
                             "How long the ball waits inside the cannon before it fires."),
            settings::number("rearm_delay", "RELOAD TIME", 0.2, 5.0, 1.2, 0.1, "s",
                             "Minimum delay before the cannon accepts another ball."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
