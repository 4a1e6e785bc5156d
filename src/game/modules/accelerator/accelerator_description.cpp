// The accelerator strip as the catalog, the settings table and the class registry know it.
#include <utility>
#include <vector>

#include "game/modules/accelerator/accelerator.h"
#include "game/modules/accelerator/accelerator_scene.h"
#include "game/modules/module_description.h"
#include "game/modules/special_module.h"

namespace velmora {

// Ranges and defaults here repeat those of Accelerator: 8 to 40 with 24, and 8 to 100 with 48.
// Change both places together, or the table offers values the setters clamp.
std::vector<ModuleDescription> accelerator_modules() {
    ModuleDescription module;
    module.id = "module:special_accelerator";
    module.title = "Accelerator";
    module.scene = "accelerator";
    module.description =
        "Roll over the arrows for a fast boost in their direction. Rotate the strip to aim it.";
    module.settings = {
        settings::number("target_speed", "BOOST SPEED", 8.0, 40.0, 24.0, 0.5, "m/s",
                         "The arrows show the launch direction. Rotate the strip to aim it."),
        settings::number("acceleration", "BOOST STRENGTH", 8.0, 100.0, 48.0, 1.0, "m/s²",
                         "How quickly the strip reaches its target speed while the ball "
                         "touches it."),
    };
    // Captures its own copy of the settings, because `module` is moved from and destroyed when
    // this function returns, while the stored callback can run later.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<Accelerator>(db, Accelerator::CLASS_NAME, settings)
            .field("enabled", &Accelerator::enabled, true)
            .method("set_preview_playing",
                    [](Accelerator &strip, const engine::VariantArray &args) {
                        // A call without arguments counts as false and so ends the preview; the
                        // empty test must come first to keep args[0] in range.
                        strip.set_preview_playing(!args.empty() && args[0].as_bool());
                    })
            .signal("accelerated");
    };
    module.build_scene = &build_accelerator_scene;
    std::vector<ModuleDescription> modules;
    // Moved in with push_back, since a braced vector initializer would copy the description.
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
