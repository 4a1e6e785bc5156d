// The catalog description of the unfolding bridge module.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> unfolding_bridge_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_unfolding_bridge";
        module.title = "Unfolding Bridge";
        module.scene = "unfolding_bridge";
        module.description =
            "Wooden panels open ahead of the ball and fold behind it. Shown fully open while "
            "building so you can place its landings.";
        module.settings = {
            settings::whole("panel_count", "NUMBER OF PANELS", 4.0, 32.0, 10.0, 1.0, "",
                            "More panels make a longer bridge. The end landing moves with them."),
            settings::number("panel_length", "PANEL LENGTH", 0.8, 2.5, 1.4, 0.1, "m",
                             "Length of each hinged wooden panel."),
            settings::number("width", "BRIDGE WIDTH", 2.0, 6.0, 3.4, 0.1, "m",
                             "Width of the bridge and its two fixed landings."),
            settings::number(
                "unfold_speed", "UNFOLD SPEED", 0.5, 5.0, 2.6, 0.1, "",
                "How quickly each panel opens. Use Test Level to check your crossing speed."),
            settings::number("fold_delay", "FOLD DELAY", 0.25, 8.0, 1.2, 0.25, "s",
                             "Time before a panel folds after the ball passes. A panel waits while "
                             "a body blocks it."),
            settings::number("ahead_distance", "OPEN AHEAD", 3.0, 15.0, 7.0, 0.5, "m",
                             "How far ahead of the ball the bridge prepares its panels."),
        };
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
