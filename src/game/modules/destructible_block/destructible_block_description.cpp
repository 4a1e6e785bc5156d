// The destructible block as the catalog, the settings table and the class registry know it.
#include <utility>
#include <vector>

#include "game/modules/destructible_block/destructible_block.h"
#include "game/modules/destructible_block/destructible_block_scene.h"
#include "game/modules/module_description.h"
#include "game/modules/special_module.h"

namespace velmora {

std::vector<ModuleDescription> destructible_block_modules() {
    ModuleDescription module;
    module.id = "module:special_destructible_block";
    module.title = "Destructible Block";
    module.scene = "destructible_block";
    module.description =
        "Break it with a fast impact from the ball or a movable block. Resize each axis freely "
        "and adjust the breaking speed.";
    // The second name is the same string as DestructibleBlock::BAND_MATERIAL, which _ready() asks
    // for; keep the two in step.
    module.extra_dependencies = {"Module/Special/special_box_geometry",
                                 "Module/Special/destructible_band"};
    // The minimum of 1 and default of 4 match MIN_BREAK_SPEED and DEFAULT_BREAK_SPEED in the
    // class. The setter does not enforce this range.
    module.settings = {
        settings::number("break_speed", "BREAKING SPEED", 1.0, 20.0, 4.0, 0.25, "m/s",
                         "The ball or a movable block must hit this fast to break it. Resize "
                         "any axis to change its shape."),
    };
    // The settings are copied into the callback, since `module` is moved from further down.
    // `dimensions` is registered as a property only: set_setting() accepts nothing but
    // `break_speed`. Its default repeats the initialiser of `_dimensions`, so change both
    // together.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<DestructibleBlock>(db, DestructibleBlock::CLASS_NAME, settings)
            .property("dimensions", &DestructibleBlock::dimensions,
                      &DestructibleBlock::set_dimensions, engine::Vector3(1.5f, 1.5f, 1.5f))
            .method("reset_state", [](DestructibleBlock &block,
                                      const engine::VariantArray &) { block.reset_state(); })
            .method("is_broken", [](DestructibleBlock &block,
                                    const engine::VariantArray &) { return block.is_broken(); })
            .signal("broken")
            .signal("restored");
    };
    module.build_scene = &build_destructible_block_scene;
    std::vector<ModuleDescription> modules;
    // Moved to avoid copying the description with its texts, settings and callback; `module` must
    // not be read after this.
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
