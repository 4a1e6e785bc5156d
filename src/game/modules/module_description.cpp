/*
 * Builds the scene paths of modules and pieces and fills in the settings rows that their
 * descriptions list. number() sets the range and step, whole() takes number()'s result and changes
 * just the type, and link() starts from a fresh field because text needs a length and a pattern
 * instead.
 */
#include "game/modules/module_description.h"

#include <utility>

namespace velmora {

namespace {

constexpr const char *SPECIAL_FOLDER = "Module/Special/";
constexpr const char *PIECE_FOLDER = "Module/";
constexpr const char *SCENE_EXTENSION = ".scn";

// Same limit as the {1,40} in the pattern below, so change both together.
constexpr int LINK_MAX_LENGTH = 40;
constexpr const char *LINK_PATTERN = "^[A-Za-z0-9_-]{1,40}$";
// Starts with a space because link() appends it straight to the caller's help text.
constexpr const char *LINK_HELP_TAIL = " Use letters, numbers, hyphens or underscores.";

}  // namespace

std::string ModuleDescription::scene_path() const {
    // No extension is added here, unlike for pieces: "cannon" gives "Module/Special/cannon".
    return SPECIAL_FOLDER + scene;
}

std::string CoursePieceDescription::scene_path() const {
    return PIECE_FOLDER + base_name + SCENE_EXTENSION;
}

namespace settings {

SettingsField number(std::string key, std::string title, double min, double max,
                     double default_value, double step, std::string suffix, std::string help) {
    SettingsField field;
    field.key = std::move(key);
    field.title = std::move(title);
    field.help = std::move(help);
    field.min = min;
    field.max = max;
    field.default_value = default_value;
    field.step = step;
    field.suffix = std::move(suffix);
    return field;
}

SettingsField whole(std::string key, std::string title, double min, double max,
                    double default_value, double step, std::string suffix, std::string help) {
    SettingsField field = number(std::move(key), std::move(title), min, max, default_value, step,
                                 std::move(suffix), std::move(help));
    // Range, default and step stay the doubles that number() stored.
    field.type = "int";
    return field;
}

SettingsField link(std::string default_value, std::string help) {
    SettingsField field;
    field.key = "link_id";
    field.type = "string";
    field.title = "LINK NAME";
    field.help = std::move(help) + LINK_HELP_TAIL;
    field.default_value = std::move(default_value);
    field.max_length = LINK_MAX_LENGTH;
    field.pattern = LINK_PATTERN;
    return field;
}

}  // namespace settings

}  // namespace velmora
