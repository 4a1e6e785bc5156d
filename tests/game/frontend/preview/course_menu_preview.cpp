// Shows the course menu, or a page of nested scrolling lists, in a real window as the game
// would, for a look, a screenshot or a check with real pointer events under Xvfb. Prints one
// line per event worth checking ("click <row>", "selected <course>", "scroll <view> <value>",
// "launching", "load_failed <course>", "restored"), so a script driving the pointer can read
// what happened.
//
//   velmora_course_menu_preview [--screen menu|lists] [--completed N] [--lang CODE]
//                               [--seconds N] [--size WxH]
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/scroll_container.h"
#include "game/core/game_settings.h"
#include "game/core/level_manager.h"
#include "game/frontend/course_menu/course_menu.h"
#include "preview_window.h"

namespace {

struct Options {
    std::string screen = "menu";
    int completed = 0;
    std::string language = "en";
    double seconds = 8.0;
    int width = 1280, height = 720;
};

std::optional<Options> parse(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--screen" && has_value)
            options.screen = argv[++i];
        else if (argument == "--completed" && has_value)
            options.completed = std::atoi(argv[++i]);
        else if (argument == "--lang" && has_value)
            options.language = argv[++i];
        else if (argument == "--size" && has_value &&
                 std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height) == 2 &&
                 options.width > 0 && options.height > 0)
            ++i;
        else if (argument == "--seconds" && has_value)
            options.seconds = std::atof(argv[++i]);
        else
            return std::nullopt;
    }
    return options;
}

void say(const std::string &line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// A page 1280 x 720 that scrolls vertically, holding at its top a 600 x 240 list of twelve
// 60 px rows, then eight rows of its own: the inner list hands on what it cannot take.
engine::Control *make_lists_page() {
    auto *page = new engine::Control();
    page->set_anchors_and_offsets_preset(engine::Control::PRESET_FULL_RECT);
    auto *sky = new engine::ColorRect(engine::Color(0.04f, 0.09f, 0.13f, 1.0f));
    sky->set_anchors_and_offsets_preset(engine::Control::PRESET_FULL_RECT);
    page->add_child(sky);
    auto *outer = new engine::ScrollContainer();
    outer->set_name("Outer");
    outer->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    outer->set_rect({{340, 40}, {600, 640}});
    page->add_child(outer);
    auto *column = new engine::VBoxContainer();
    column->set_h_size_flags(engine::Control::SIZE_EXPAND_FILL);
    outer->add_child(column);
    auto *inner = new engine::ScrollContainer();
    inner->set_name("Inner");
    inner->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    inner->set_custom_minimum_size({580, 240});
    column->add_child(inner);
    auto *rows = new engine::VBoxContainer();
    rows->set_h_size_flags(engine::Control::SIZE_EXPAND_FILL);
    inner->add_child(rows);
    auto row = [](engine::Control *parent, const std::string &name) {
        auto *button = new engine::Button(name);
        button->set_custom_minimum_size({560, 56});
        button->pressed.connect([name] { say("click " + name); });
        parent->add_child(button);
    };
    for (int i = 1; i <= 12; ++i) row(rows, "inner" + std::to_string(i));
    for (int i = 1; i <= 8; ++i) row(column, "outer" + std::to_string(i));
    for (engine::ScrollContainer *view : {outer, inner}) {
        const std::string name = view->name();
        view->scroll_ended.connect(
            [view, name] { say("scroll " + name + " " + std::to_string(int(view->v_scroll()))); });
    }
    return page;
}

}  // namespace

int main(int argc, char **argv) {
    const std::optional<Options> parsed = parse(argc, argv);
    if (!parsed) {
        std::fprintf(stderr,
                     "velmora_course_menu_preview [--screen menu|lists] [--completed N] "
                     "[--lang CODE] [--seconds N] [--size WxH]\n");
        return 2;
    }
    const Options options = *parsed;

    auto window = velmora::PreviewWindow::open(
        {.width = options.width, .height = options.height, .title = "Velmora"});
    if (!window) return 1;
    engine::SceneTree &tree = window->tree();
    window->start_game();
    if (auto *settings = tree.services().find<velmora::GameSettings>())
        settings->set_language(options.language, false);
    auto *levels = tree.services().find<velmora::LevelManager>();
    if (levels) {
        for (int level = 1; level <= options.completed; ++level)
            levels->complete_level(level, 38.0 + level * 4.35);
        levels->level_load_failed.connect(
            [](int level, std::string) { say("load_failed " + std::to_string(level)); });
    }

    velmora::CourseMenu *menu = nullptr;
    if (options.screen == "lists") {
        tree.change_scene_to_node(make_lists_page());
    } else {
        tree.change_scene_to_file(velmora::CourseMenu::PATH);
    }
    tree.run_frame();
    menu = dynamic_cast<velmora::CourseMenu *>(tree.current_scene());
    int said_selection = 0;
    bool said_launching = false;
    int said_position = -1, moving_position = -1, still_frames = 0;

    // Says what changed in the frame just shown.
    auto report = [&] {
        menu = dynamic_cast<velmora::CourseMenu *>(tree.current_scene());
        if (menu) {
            if (menu->selected_level() != said_selection) {
                said_selection = menu->selected_level();
                say("selected " + std::to_string(said_selection));
            }
            // The carousel's position once it has stood still for a quarter of a second.
            const int position = int(std::lround(menu->levels_scroll()->h_scroll()));
            if (position != moving_position) {
                moving_position = position;
                still_frames = 0;
            } else if (++still_frames == 15 && position != said_position) {
                said_position = position;
                say("carousel " + std::to_string(position));
            }
            if (menu->is_launching() != said_launching) {
                said_launching = menu->is_launching();
                say(said_launching ? "launching" : "restored");
            }
        }
    };
    window->run({.seconds = options.seconds, .after_frame = report});
    return 0;
}
