// The trampoline as the catalog, the settings table and the class registry know it.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"
#include "game/modules/special_module.h"
#include "game/modules/trampoline/trampoline.h"
#include "game/modules/trampoline/trampoline_scene.h"

namespace velmora {

std::vector<ModuleDescription> trampoline_modules() {
    ModuleDescription module;
    module.id = "module:special_trampoline";
    module.title = "Trampoline";
    module.scene = "trampoline";
    module.description =
        "Roll or land on the top to bounce. Keeps your sideways momentum. Adjust bounce power "
        "in Selected Object.";
    // The range 6 to 30 and the default 12 repeat the clamp and fallback of
    // `Trampoline::set_bounce_speed`, so change both places together.
    module.settings = {
        settings::number("bounce_speed", "BOUNCE POWER", 6.0, 30.0, 12.0, 1.0, "m/s",
                         "Higher power bounces the ball higher. The pad launches away from its "
                         "top surface."),
    };
    // The lambda takes its own copy of the settings because `module` is a local that is moved from
    // and gone once this function returns. It must therefore be created after the settings are
    // filled in.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<Trampoline>(db, Trampoline::CLASS_NAME, settings)
            .method("set_preview_playing",
                    [](Trampoline &pad, const engine::VariantArray &args) {
                        // A call without arguments counts as false and stops the preview; the
                        // empty check also keeps `args[0]` from being read.
                        pad.set_preview_playing(!args.empty() && args[0].as_bool());
                    })
            .signal("bounced");
    };
    module.build_scene = &build_trampoline_scene;
    std::vector<ModuleDescription> modules;
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
