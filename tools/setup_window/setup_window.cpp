// velmora_setup_window: shows a controls setup or settings screen in a real window over the
// test course, with the window's keyboard and controller input, and prints the ball's position
// twice a second, so that a screen can be looked at and driven with real keys.
//
//   velmora_setup_window [--screen NAME] [--locale CODE] [--size WIDTHxHEIGHT]
//
// Screens: "settings" (the settings overlay on its keyboard page, the MOVE FORWARD row focused;
// Escape closes it and the course is played), "keyboard" and "controller" (the setup sheet as a
// replay), "wizard" (the touch setup wizard), "text-entry" (the controller keyboard sheet on a
// course name field), "course" (the course alone). Settings are kept in a fresh temporary user
// folder unless VELMORA_USER_DIR names one.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/render/render_context.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/line_edit.h"
#include "game/core/game_settings.h"
#include "game/core/input_manager.h"
#include "game/play/ball.h"
#include "game/setup/control_settings_overlay.h"
#include "game/setup/control_setup_overlay.h"
#include "game/setup/controller_text_entry_overlay.h"
#include "game/setup/device_setup.h"
#include "preview_window.h"

namespace {

struct Options {
    std::string screen = "settings";
    std::string locale = "en";
    int width = 1280;
    int height = 720;
};

bool parse(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool has_value = i + 1 < argc;
        if (argument == "--screen" && has_value) {
            options.screen = argv[++i];
        } else if (argument == "--locale" && has_value) {
            options.locale = argv[++i];
        } else if (argument == "--size" && has_value) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 ||
                options.width < 64 || options.height < 64) {
                std::fprintf(stderr, "--size needs WIDTHxHEIGHT\n");
                return false;
            }
        } else {
            std::fprintf(stderr,
                         "velmora_setup_window [--screen NAME] [--locale CODE] [--size WxH]\n");
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    if (!parse(argc, argv, options)) return 2;
    // Rebinding here must not change the player's own settings: a user folder of its own.
    auto window =
        velmora::PreviewWindow::over_test_course("Velmora setup screens", "velmora-setup-window",
                                                 options.width, options.height, options.locale);
    if (!window) return 1;
    engine::SceneTree &tree = window->tree();
    engine::Node *page = tree.current_scene();
    auto *settings = tree.services().find<velmora::GameSettings>();

    velmora::ControlSettingsOverlay *overlay = nullptr;
    if (options.screen == "settings") {
        overlay = new velmora::ControlSettingsOverlay();
        page->add_child(overlay);
    } else if (options.screen == "keyboard" || options.screen == "controller") {
        if (auto *host = tree.services().find<velmora::DeviceSetup>())
            host->request_setup(options.screen, true);
    } else if (options.screen == "wizard") {
        auto *wizard = new velmora::ControlSetupOverlay();
        page->add_child(wizard);
        tree.iterate(0.0);
        wizard->open(false);
    } else if (options.screen == "text-entry") {
        auto *field = new engine::LineEdit();
        field->set_text("Oak Valley");
        field->set_focus_mode(engine::Control::FocusMode::All);
        page->add_child(field);
        tree.iterate(0.0);
        auto *devices = tree.services().find<velmora::InputManager>();
        if (auto *entry = devices ? dynamic_cast<velmora::ControllerTextEntryOverlay *>(
                                        devices->controller_text_entry())
                                  : nullptr)
            entry->open_fallback(field);
    }
    if (overlay) {
        tree.iterate(0.0);
        overlay->open();
        overlay->show_page("keyboard");
        engine::WeakRef<engine::Button> row = overlay->keyboard_binding_button("ball_move_forward");
        tree.call_deferred([row] {
            if (row) row->grab_focus();
        });
    }

    double next_report = 0.0;
    window->run({.after_frame = [&] {
        if (tree.clock().seconds() < next_report) return;
        next_report = tree.clock().seconds() + 0.5;
        engine::Node *current = tree.current_scene();
        if (auto *ball = current ? current->find_child_of_type<velmora::Ball>() : nullptr) {
            const engine::Vector3 at = ball->global_position();
            std::printf(
                "ball %.2f %.2f %.2f forward-key %s\n", at.x, at.y, at.z,
                settings ? settings->keyboard_binding_text("ball_move_forward").c_str() : "?");
            std::fflush(stdout);
        }
    }});
    return EXIT_SUCCESS;
}
