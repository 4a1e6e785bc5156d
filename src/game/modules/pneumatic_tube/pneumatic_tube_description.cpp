// The catalog description of the four pneumatic tube pieces, which share one behaviour and its
// two settings.
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

std::vector<ModuleDescription> pneumatic_tube_modules() {
    auto piece = [](const char *id, const char *title, const char *scene, const char *text) {
        ModuleDescription module;
        module.id = id;
        module.title = title;
        module.scene = scene;
        module.description = text;
        module.extra_dependencies = {"Module/Special/pneumatic_tube"};
        module.settings = {
            settings::number(
                "transit_speed", "TUBE TRAVEL SPEED", 4.0, 30.0, 12.0, 0.5, "m/s",
                "Speed inside this segment. Join matching ends to continue into another tube."),
            settings::number("exit_speed", "TUBE EXIT SPEED", 4.0, 35.0, 16.0, 0.5, "m/s",
                             "Launch speed at an open end. Connected ends carry the ball straight "
                             "into the next segment."),
        };
        return module;
    };
    std::vector<ModuleDescription> modules;
    modules.push_back(piece("module:special_pneumatic_intake", "Pneumatic Intake",
                            "pneumatic_intake",
                            "A 2 m entrance for a transparent tube route. Join its outlet to a "
                            "straight tube or bend, then roll into the open mouth."));
    modules.push_back(piece("module:special_pneumatic_straight", "Pneumatic Straight",
                            "pneumatic_straight",
                            "A 6 m transparent tube. Join matching ends to build a continuous "
                            "route; an open outlet launches the ball."));
    modules.push_back(piece("module:special_pneumatic_elbow_45", "Pneumatic Bend 45°",
                            "pneumatic_elbow_45",
                            "A transparent 45° bend. Rotate it around its entrance to turn left, "
                            "right, up or down, then connect the next tube."));
    modules.push_back(piece("module:special_pneumatic_elbow_90", "Pneumatic Bend 90°",
                            "pneumatic_elbow_90",
                            "A transparent 90° bend. Combine it with straight tubes and other "
                            "bends to make a complete route in three dimensions."));
    return modules;
}

}  // namespace velmora
