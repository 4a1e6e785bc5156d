// The directional fan as the catalog, the settings table and the class registry know it.
#include <utility>
#include <vector>

#include "game/modules/fan/fan.h"
#include "game/modules/fan/fan_scene.h"
#include "game/modules/module_description.h"
#include "game/modules/special_module.h"

namespace velmora {

// The setting keys must match the strings that Fan::set_setting and Fan::get_setting compare,
// since those refuse a key they do not know.
std::vector<ModuleDescription> fan_modules() {
    ModuleDescription module;
    module.id = "module:special_fan";
    module.title = "Directional Fan";
    module.scene = "fan";
    module.description =
        "A visible air stream pushes the ball away from the fan face. Rotate it to blow upward "
        "or sideways.";
    // Ranges and defaults repeat those in Fan's setters, such as 1 to 16 with 7 for the length.
    // Change both together: a wider range here would offer values that the setter clamps back.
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
    // The lambda holds its own copy of the settings, so it stays valid after the description is
    // moved into the list below.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<Fan>(db, Fan::CLASS_NAME, settings)
            .field("enabled", &Fan::enabled, true)
            .method("set_preview_playing",
                    [](Fan &fan, const engine::VariantArray &args) {
                        // A call without arguments stops the preview, the same as passing false.
                        fan.set_preview_playing(!args.empty() && args[0].as_bool());
                    })
            .signal("wind_applied");
    };
    module.build_scene = &build_fan_scene;
    std::vector<ModuleDescription> modules;
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
