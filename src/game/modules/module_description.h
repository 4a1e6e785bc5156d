// What a special module or a course piece says about itself, in the one place it is said: its
// asset id, where its scene lives, how the editor files and shows it, its settings with their
// kinds, defaults and ranges, and how its behaviour class and its scene are made. The level
// catalog, the settings table, the class registry and the course builder read these records.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/level/settings_field.h"

namespace engine {
class ClassDB;
class Node;
}  // namespace engine

namespace velmora {

struct ModuleDescription {
    std::string id;     // "module:special_cannon"
    std::string title;  // catalog title, "Ball Cannon"
    std::string scene;  // name of the packaged scene in the special-module folder, "cannon"
    std::string category = "Special";
    std::string description;  // the editor's one-line explanation
    // Resources the behaviour needs besides its own file and the shared kits, in order.
    std::vector<std::string> extra_dependencies;
    // False for the pieces that never react to the ball (text, plain block).
    bool interactive = true;
    std::vector<SettingsField> settings;

    // Registers the behaviour class of the scene's root; none while the module is not built.
    // Several assets of one behaviour may name the same registration.
    std::function<void(engine::ClassDB &)> register_class;
    // Builds a fresh instance of the packaged scene; none while the module is not built.
    std::function<engine::Node *()> build_scene;

    // "Module/Special/<scene>".
    std::string scene_path() const;
};

// A course piece: a plain scene in the module folder, found by the catalog's folder scan and
// filed by its name.
struct CoursePieceDescription {
    std::string base_name;  // "module_clean_deck"; the asset is "module:<base_name>"
    std::function<engine::Node *()> build_scene;

    // "Module/<base_name>.scn".
    std::string scene_path() const;
};

// Settings rows, so that each module states a setting in one call.
namespace settings {

// A real setting; `suffix` and `help` are the inspector's texts.
SettingsField number(std::string key, std::string title, double min, double max,
                     double default_value, double step, std::string suffix, std::string help);
// A whole-number setting (stored as a real, rounded by the level format).
SettingsField whole(std::string key, std::string title, double min, double max,
                    double default_value, double step, std::string suffix, std::string help);
// The `link_id` text shared by the linked modules.
SettingsField link(std::string default_value, std::string help);

}  // namespace settings

}  // namespace velmora
