// The fragile tile as the catalog, the settings table and the class registry know it.
#include <utility>
#include <vector>

#include "game/modules/fragile_tile/fragile_tile.h"
#include "game/modules/fragile_tile/fragile_tile_scene.h"
#include "game/modules/module_description.h"
#include "game/modules/special_module.h"

namespace velmora {

std::vector<ModuleDescription> fragile_tile_modules() {
    ModuleDescription module;
    module.id = "module:special_fragile_tile";
    module.title = "Fragile Tile";
    module.scene = "fragile_tile";
    module.description =
        "Shakes under the ball, disappears, then returns. Adjust both delays in Selected "
        "Object.";
    // Minimums and defaults repeat MIN_BREAK_DELAY, MIN_RESPAWN_DELAY and the two DEFAULT
    // constants as literals, so a change to either side has to be made in both. The keys must
    // match the strings compared in set_setting() and get_setting().
    module.settings = {
        settings::number("break_delay", "TIME BEFORE COLLAPSE", 0.15, 5.0, 0.8, 0.05, "s",
                         "The tile shakes after contact, then disappears after this delay."),
        settings::number(
            "respawn_delay", "TIME BEFORE RETURN", 0.5, 30.0, 4.0, 0.25, "s",
            "Delay before the tile can return. It waits if a body would be trapped inside it."),
    };
    // The settings are copied into the lambda here, after they are filled in and before the
    // description is moved away.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<FragileTile>(db, FragileTile::CLASS_NAME, settings)
            .method("reset_state",
                    [](FragileTile &tile, const engine::VariantArray &) { tile.reset_state(); })
            .method("is_broken", [](FragileTile &tile,
                                    const engine::VariantArray &) { return tile.is_broken(); })
            .method("cycle_state",
                    [](FragileTile &tile, const engine::VariantArray &) {
                        // Converted to a std::string so that the caller receives a text value
                        // rather than a character pointer.
                        return std::string(tile.cycle_state());
                    })
            .signal("cracking_started")
            .signal("broken")
            .signal("restored");
    };
    module.build_scene = &build_fragile_tile_scene;
    std::vector<ModuleDescription> modules;
    // Moved in with push_back, as a braced list of elements would copy the whole description,
    // settings included.
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
