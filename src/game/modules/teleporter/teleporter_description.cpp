// The catalog description of the teleporter module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"
#include "game/modules/special_module.h"
#include "game/modules/teleporter/teleporter.h"
#include "game/modules/teleporter/teleporter_scene.h"

namespace velmora {

// Builds a list with one entry. The steps depend on each other: settings must be complete before
// register_class copies them, and the push_back comes last because it moves the module away.
std::vector<ModuleDescription> teleporter_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_teleporter";
        module.title = "Linked Teleporter";
        module.scene = "teleporter";
        module.description =
            "Place exactly two portals with the same link name. Enter the glowing front to travel "
            "to the other portal.";
        module.extra_dependencies = {"Module/Special/portal_surface"};
        module.settings = {
            settings::link(
                "portal-a",
                "Give exactly two teleporters the same link name. Each pair needs its own name."),
        };
        // The capture copies the settings table, so the function stays usable after this local
        // module has been moved into the list and destroyed.
        module.register_class = [settings = module.settings](engine::ClassDB &db) {
            register_module_class<Teleporter>(db, Teleporter::CLASS_NAME, settings)
                .property("enabled", &Teleporter::enabled, &Teleporter::set_enabled, true)
                .method("get_link_scope",
                        [](Teleporter &portal, const engine::VariantArray &) {
                            return engine::Variant(portal.get_link_scope());
                        })
                .signal("teleported", &Teleporter::teleported);
        };
        // Only the function's address is stored here, so no scene nodes exist until somebody calls
        // it.
        module.build_scene = &build_teleporter_scene;
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
