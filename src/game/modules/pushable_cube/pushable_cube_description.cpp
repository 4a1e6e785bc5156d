// The movable block as the catalog, the settings table and the class registry know it.
#include <utility>
#include <vector>

#include "engine/physics/rigid_body_3d.h"
#include "game/modules/module_description.h"
#include "game/modules/pushable_cube/pushable_cube.h"
#include "game/modules/pushable_cube/pushable_cube_scene.h"
#include "game/modules/special_module.h"

namespace velmora {

// Returns one entry. The block's size is not among its settings but a registered property, so it
// bypasses set_setting, which accepts body_mass alone.
std::vector<ModuleDescription> pushable_cube_modules() {
    ModuleDescription module;
    module.id = "module:special_pushable_cube";
    module.title = "Movable Block";
    module.scene = "pushable_cube";
    module.description =
        "A wooden block the ball can push. Resize each axis to make a wide, tall or long "
        "block; it stays movable.";
    module.extra_dependencies = {"Module/Special/special_box_geometry",
                                 "Module/Special/pushable_band"};
    // The numbers repeat MIN_BODY_MASS, MAX_BODY_MASS and DEFAULT_BODY_MASS, and must change with
    // them: a wider range here would still be clamped to 0.1 to 10 when the mass is applied.
    module.settings = {
        settings::number("body_mass", "BLOCK WEIGHT", 0.1, 10.0, 0.65, 0.05, "kg",
                         "Lighter blocks are easier to push. Resize any axis to create a "
                         "movable box of another shape."),
    };
    // Holds its own copy of the settings, since module is moved away below and the callback can
    // run later.
    module.register_class = [settings = module.settings](engine::ClassDB &db) {
        register_module_class<PushableCube>(db, PushableCube::CLASS_NAME, settings)
            .property("dimensions", &PushableCube::dimensions, &PushableCube::set_dimensions,
                      engine::Vector3(1.5f, 1.5f, 1.5f))
            .method("reset_state",
                    [](PushableCube &block, const engine::VariantArray &) { block.reset_state(); })
            .method("get_physics_body", [](PushableCube &block, const engine::VariantArray &) {
                // The cast to the base class needs the full RigidBody3D type, which the block's
                // header only declares; hence the include above. Before _ready the pointer is
                // null.
                return engine::Variant(static_cast<engine::Object *>(block.get_physics_body()));
            });
    };
    module.build_scene = &build_pushable_cube_scene;
    std::vector<ModuleDescription> modules;
    modules.push_back(std::move(module));
    return modules;
}

}  // namespace velmora
