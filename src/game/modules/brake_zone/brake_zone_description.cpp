// The full-stop zone as the catalog, the settings table and the class registry know it.
#include <utility>
#include <vector>

#include "game/modules/brake_zone/brake_zone.h"
#include "game/modules/brake_zone/brake_zone_scene.h"
#include "game/modules/module_description.h"
#include "game/modules/special_module.h"

namespace velmora {

// The range 0.15 to 2 repeats the clamp in BrakeZone's physics step, and 0.35 its default; change
// them together.
std::vector<ModuleDescription> brake_zone_modules() {
    ModuleDescription module;
    module.id = "module:special_brake_zone";
    module.title = "Full Stop Zone";
    module.scene = "brake_zone";
    module.description =
        "Stops the ball's movement and spin completely, holds it briefly, then gives control "
        "back. Leave the pad to activate it again.";
    module.settings = {
        settings::number("stop_duration", "FULL STOP DURATION", 0.15, 2.0, 0.35, 0.05, "s",
                         "Stops movement and spin completely, then returns control. Leave the "
                         "pad before it can stop you again."),
    };
    // The callback owns a copy of the settings, since `module` is gone by the time a stored
    // callback runs.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<BrakeZone>(db, BrakeZone::CLASS_NAME, settings)
            .property("enabled", &BrakeZone::enabled, &BrakeZone::set_enabled, true)
            .method("is_holding",
                    [](BrakeZone &zone, const engine::VariantArray &args) {
                        // No argument gives false, and so does a null node, which `is_holding`
                        // turns away itself.
                        return !args.empty() && zone.is_holding(args[0].as_object<engine::Node>());
                    })
            .signal("stopped")
            .signal("released");
    };
    module.build_scene = &build_brake_zone_scene;
    std::vector<ModuleDescription> modules;
    // Moved from here on, so the description must be complete before this line.
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
