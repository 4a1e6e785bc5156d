// The catalog description of the pressure switch module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"
#include "game/modules/pressure_switch/pressure_switch.h"
#include "game/modules/pressure_switch/pressure_switch_scene.h"
#include "game/modules/special_module.h"

namespace velmora {

// Returns a list of one entry, which joins the catalog text and settings to the class registration
// and the scene builder.
std::vector<ModuleDescription> pressure_switch_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_pressure_switch";
        module.title = "Pressure Switch";
        module.scene = "pressure_switch";
        module.description =
            "Roll the ball or push a movable block onto the plate to open doors with the same link "
            "name.";
        // These values repeat those of PressureSwitch and must change with them: door-a is
        // DEFAULT_LINK, 0 to 120 is the range set_open_duration clamps to, and 0 is the starting
        // time. The keys must match those in set_setting and get_setting.
        module.settings = {
            settings::link("door-a",
                           "Use the same link name on this switch and every door it should open."),
            settings::number("open_duration", "DOOR OPEN TIME", 0.0, 120.0, 0.0, 0.5, "s",
                             "0 keeps the doors open. Otherwise this timer starts when the ball or "
                             "cube leaves the switch."),
        };
        // The settings are captured by copy, because module is a local that is moved into the list
        // below, while the callback can be run after this function has returned.
        module.register_class = [settings = module.settings](engine::ClassDB &db) {
            register_module_class<PressureSwitch>(db, PressureSwitch::CLASS_NAME, settings)
                .method("get_link_scope",
                        [](PressureSwitch &plate, const engine::VariantArray &) {
                            return engine::Variant(plate.get_link_scope());
                        })
                .signal("activated", &PressureSwitch::activated)
                .signal("released", &PressureSwitch::released);
        };
        module.build_scene = &build_pressure_switch_scene;
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
