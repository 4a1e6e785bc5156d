// The catalog description of the floating text module.
#include <string>
#include <utility>
#include <vector>

#include "game/modules/floating_text/floating_text.h"
#include "game/modules/floating_text/floating_text_scene.h"
#include "game/modules/module_description.h"
#include "game/modules/special_module.h"

namespace velmora {

namespace {

// Fields come back in the order text, colour, font. The keys are the names under which the
// module's settings are read and written, so renaming one here means renaming it in the module
// too.
std::vector<SettingsField> text_settings() {
    SettingsField text;
    text.key = "text_content";
    text.type = "string";
    text.title = "TEXT";
    text.help =
        "Write a message for players. The floating text has no collision, so the ball passes "
        "through it.";
    text.multiline = true;
    // The limit comes from the module's own constant, so the input field and set_text_content()
    // agree on 500.
    text.max_length = static_cast<int>(FloatingText::MAX_CHARACTERS);
    text.default_value = FloatingText::DEFAULT_TEXT;

    SettingsField color;
    color.key = "text_color";
    color.type = "color";
    color.title = "TEXT COLOR";
    color.help =
        "Choose the color of the letters. Move, rotate and resize the text like any other object.";
    color.default_value = FloatingText::DEFAULT_COLOR;

    SettingsField font;
    font.key = "font_id";
    font.type = "choice";
    font.title = "FONT";
    font.help = "Choose one of the fonts included in the game.";
    font.default_value = FloatingText::DEFAULT_FONT;
    // One loop fills both lists, so ids[i] and labels[i] belong to the same face.
    std::vector<std::string> ids, labels;
    for (const FloatingText::Font &face : FloatingText::FONTS) {
        ids.emplace_back(face.id);
        labels.emplace_back(face.label);
    }
    font.values = std::move(ids);
    font.labels = std::move(labels);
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
        // Each font file is listed, not only the default one, because font_id can switch the
        // letters to any catalog face.
        for (const FloatingText::Font &face : FloatingText::FONTS)
            module.extra_dependencies.emplace_back(face.file);
        module.interactive = false;
        module.settings = text_settings();
        // The lambda copies the settings at the moment it is created, so it has to come after the
        // assignment above. Its copy also stays valid when the description is moved into the list
        // below.
        module.register_class = [settings = module.settings](engine::ClassDB &db) {
            register_module_class<FloatingText>(db, FloatingText::CLASS_NAME, settings);
        };
        module.build_scene = &build_floating_text_scene;
        modules.push_back(std::move(module));
    }
    return modules;
}

}  // namespace velmora
