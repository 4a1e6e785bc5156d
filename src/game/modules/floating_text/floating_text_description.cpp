// The catalog description of the floating text module.
#include <string>
#include <utility>
#include <vector>

#include "game/modules/module_description.h"

namespace velmora {

namespace {

std::vector<SettingsField> text_settings() {
    SettingsField text;
    text.key = "text_content";
    text.type = "string";
    text.title = "TEXT";
    text.help =
        "Write a message for players. The floating text has no collision, so the ball passes "
        "through it.";
    text.multiline = true;
    text.max_length = 500;
    text.default_value = "Your text";

    SettingsField color;
    color.key = "text_color";
    color.type = "color";
    color.title = "TEXT COLOR";
    color.help =
        "Choose the color of the letters. Move, rotate and resize the text like any other object.";
    color.default_value = "#51e3efff";

    SettingsField font;
    font.key = "font_id";
    font.type = "choice";
    font.title = "FONT";
    font.help = "Choose one of the fonts included in the game.";
    font.default_value = "sans";
    font.values = std::vector<std::string>{"sans", "serif", "mono", "display"};
    font.labels = std::vector<std::string>{"Sans serif", "Serif", "Monospace", "Display"};
    return {std::move(text), std::move(color), std::move(font)};
}

}  // namespace

std::vector<ModuleDescription> floating_text_modules() {
    std::vector<ModuleDescription> modules;
    {
        ModuleDescription module;
        module.id = "module:special_text";
        module.title = "Floating Text";
        module.scene = "floating_text";
        module.description =
            "Write a message, choose its color and font, then move, rotate and resize it. The ball "
            "passes through the letters.";
        module.extra_dependencies = {
            "Module/Special/Fonts/notosans.ttf", "Module/Special/Fonts/notoserif.ttf",
            "Module/Special/Fonts/robotomono.ttf", "Module/Special/Fonts/orbitron.ttf"};
        module.interactive = false;
        module.settings = text_settings();
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
