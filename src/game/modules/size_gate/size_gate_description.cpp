// The catalog description of the size gate module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> size_gate_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_size_miniature";
        module.title = "Miniature Gate";
        module.scene = "size_gate_miniature";
        module.description =
            "Makes the ball small enough for narrow passages. Its actual collision size changes "
            "too.";
        module.extra_dependencies = {"Module/Special/size_gate",
                                     "Module/Special/special_player_size",
                                     "Module/Special/size_gate_surface"};
        module.settings = {
            settings::number("target_size", "BALL SIZE", 0.35, 0.95, 0.45, 0.05, "×",
                             "A value of 0.45 makes the ball 45% of its usual size. Use a Normal "
                             "Size Gate to restore it."),
        };
        modules.push_back(std::move(module));
    }
    {
        ModuleDescription module;
        module.id = "module:special_size_giant";
        module.title = "Giant Gate";
        module.scene = "size_gate_giant";
        module.description =
            "Enlarges the ball. Leave enough clearance after the gate; it waits to grow if a wall "
            "or ceiling is too close.";
        module.extra_dependencies = {"Module/Special/size_gate",
                                     "Module/Special/special_player_size",
                                     "Module/Special/size_gate_surface"};
        module.settings = {
            settings::number("target_size", "BALL SIZE", 1.05, 2.5, 2.0, 0.05, "×",
                             "A value of 2 doubles the ball size. Growth waits until there is "
                             "enough free space."),
        };
        modules.push_back(std::move(module));
    }
    {
        ModuleDescription module;
        module.id = "module:special_size_normal";
        module.title = "Normal Size Gate";
        module.scene = "size_gate_normal";
        module.description =
            "Restores the ball's normal size after a miniature or giant section. Respawning also "
            "restores normal size.";
        module.extra_dependencies = {"Module/Special/size_gate",
                                     "Module/Special/special_player_size",
                                     "Module/Special/size_gate_surface"};
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
