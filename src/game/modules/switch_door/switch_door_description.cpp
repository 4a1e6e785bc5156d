// The catalog description of the switch door module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"
#include "game/modules/special_module.h"
#include "game/modules/switch_door/switch_door.h"
#include "game/modules/switch_door/switch_door_scene.h"

namespace velmora {

// Returns a list with one entry: the texts, the link setting, a callback that registers the class
// and the function that builds the scene. Nothing is registered or built until those two are
// called.
std::vector<ModuleDescription> switch_door_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_switch_door";
        module.title = "Linked Door";
        module.scene = "switch_door";
        module.description =
            "Opens when a pressure switch with the same link name is pressed. Waits for the "
            "doorway to clear before closing.";
        // This default repeats SwitchDoor::DEFAULT_LINK as a separate literal; change both
        // together, or the described default and that of a new door differ.
        module.settings = {
            settings::link("door-a",
                           "Use the same link name as its pressure switch. Several doors can share "
                           "one switch."),
        };
        // The lambda keeps its own copy of the settings, so they must be filled in before this
        // line, and it stays valid after the module is moved into the list.
        module.register_class = [settings = module.settings](engine::ClassDB &db) {
            register_module_class<SwitchDoor>(db, SwitchDoor::CLASS_NAME, settings)
                .method("get_link_scope",
                        [](SwitchDoor &door, const engine::VariantArray &) {
                            return engine::Variant(door.get_link_scope());
                        })
                .method("request_open",
                        [](SwitchDoor &door, const engine::VariantArray &args) {
                            // A call with too few arguments does nothing; request_open itself
                            // turns down a null source.
                            if (args.size() >= 2)
                                door.request_open(args[0].as_object<engine::Node>(),
                                                  args[1].as_real());
                        })
                .method("release_switch",
                        [](SwitchDoor &door, const engine::VariantArray &args) {
                            if (!args.empty())
                                door.release_switch(args[0].as_object<engine::Node>());
                        })
                .method("is_open",
                        [](SwitchDoor &door, const engine::VariantArray &) {
                            // Already true at 0.99 of the travel, about 3.32 of 3.35 units up,
                            // shortly before the leaf stops.
                            return door.is_open();
                        })
                .signal("opening_changed", &SwitchDoor::opening_changed);
        };
        module.build_scene = &build_switch_door_scene;
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
