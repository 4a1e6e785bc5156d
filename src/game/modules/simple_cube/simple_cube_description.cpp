// The plain wooden block as the catalog knows it: a scene with no behaviour and no settings.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"
#include "game/modules/simple_cube/simple_cube_scene.h"

namespace velmora {

std::vector<ModuleDescription> simple_cube_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_cube";
        module.title = "Wooden Block";
        module.scene = "simple_cube";
        module.description =
            "A solid wooden building block. Resize each axis to make a platform, wall, pillar or "
            "obstacle.";
        module.interactive = false;
        module.build_scene = &build_simple_cube_scene;
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
