// The ball cannon as the catalog, the settings table and the class registry know it.
#include <utility>
#include <vector>

#include "game/modules/cannon/cannon.h"
#include "game/modules/cannon/cannon_scene.h"
#include "game/modules/module_description.h"
#include "game/modules/special_module.h"

namespace velmora {

// Returns a list holding one entry. The order inside matters: settings are filled first, then
// copied into the registration callback, then the whole description is moved out.
std::vector<ModuleDescription> cannon_modules() {
    ModuleDescription module;
    module.id = "module:special_cannon";
    module.title = "Ball Cannon";
    module.scene = "cannon";
    module.description =
        "Roll into the rear entrance. The cannon holds the ball briefly, then fires it toward "
        "the barrel. Adjust power and angle in Selected Object.";
    // The four numbers after each label are minimum, maximum, default and step. The defaults
    // repeat the member initialisers in Cannon (22, 25, 0.55 and 1.2), so change both places
    // together or a fresh cannon will disagree with its settings entry.
    module.settings = {
        settings::number("launch_speed", "LAUNCH POWER", 8.0, 40.0, 22.0, 1.0, "m/s",
                         "Higher power sends the ball farther. Rotate the cannon to choose its "
                         "direction."),
        settings::number("elevation_degrees", "FIRING ANGLE", 0.0, 80.0, 25.0, 5.0, "°",
                         "0° fires along the base; a larger angle aims higher above it."),
        settings::number("capture_duration", "HOLD BEFORE FIRING", 0.2, 1.5, 0.55, 0.05, "s",
                         "How long the ball waits inside the cannon before it fires."),
        settings::number("rearm_delay", "RELOAD TIME", 0.2, 5.0, 1.2, 0.1, "s",
                         "Minimum delay before the cannon accepts another ball."),
    };
    // The callback keeps its own copy of the settings, because `module` is moved from below and
    // gone once this function returns. `enabled` and `preview_only` are added by hand since they
    // have no entry in the settings list.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<Cannon>(db, Cannon::CLASS_NAME, settings)
            .property("enabled", &Cannon::enabled, &Cannon::set_enabled, true)
            .property("preview_only", &Cannon::preview_only, &Cannon::set_preview_mode, false)
            .method("is_loaded",
                    [](Cannon &cannon, const engine::VariantArray &) { return cannon.is_loaded(); })
            .signal("capture_started")
            .signal("launched")
            .signal("capture_cancelled");
    };
    module.build_scene = &build_cannon_scene;
    std::vector<ModuleDescription> modules;
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
