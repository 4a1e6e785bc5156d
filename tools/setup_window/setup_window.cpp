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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio_server.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "engine/platform/sdl_event_pump.h"
#include "engine/render/canvas_command.h"
#include "engine/render/canvas_frame.h"
#include "engine/render/canvas_renderer.h"
#include "engine/render/render_context.h"
#include "engine/render/render_target.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/window_root.h"
#include "game/core/game_settings.h"
#include "game/core/game_startup.h"
#include "game/core/input_manager.h"
#include "game/play/ball.h"
#include "game/play/play_scenes.h"
#include "game/setup/control_settings_overlay.h"
#include "game/setup/control_setup_overlay.h"
#include "game/setup/controller_text_entry_overlay.h"
#include "game/setup/device_setup.h"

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
    // Rebinding here must not change the player's own settings: a throwaway user folder unless
    // one is named.
    if (!std::getenv("VELMORA_USER_DIR")) {
        char folder[] = "/tmp/velmora-setup-window-XXXXXX";
        if (!mkdtemp(folder)) {
            std::fprintf(stderr, "No temporary user folder\n");
            return 1;
        }
        setenv("VELMORA_USER_DIR", folder, 1);
    }

    engine::RenderContextOptions window_options;
    window_options.title = "Velmora setup screens";
    window_options.width = options.width;
    window_options.height = options.height;
    window_options.resizable = false;
    std::string error;
    auto context = engine::RenderContext::create(window_options, &error);
    if (!context) {
        std::fprintf(stderr, "No window: %s\n", error.c_str());
        return 1;
    }

    engine::InputMap input_map;
    input_map.add_default_interface_actions();
    engine::SystemClock clock;
    auto window_root = std::make_unique<engine::WindowRoot>();
    engine::WindowRoot &root = *window_root;
    root.gui()->set_input_map(&input_map);
    engine::SceneTree tree(clock, std::move(window_root));
    engine::use_resource_loader_for_scenes(tree);
    engine::Input input(tree, &input_map);
    engine::AudioServer audio;
    audio.attach(tree);
    engine::SdlEventPump events(tree, input);
    velmora::PlayScenes::register_all();
    velmora::GameStartupOptions startup;
    startup.input_map = &input_map;
    startup.audio = &audio;
    velmora::GameStartup::start(tree, startup);
    auto *settings = tree.services().find<velmora::GameSettings>();
    if (settings) settings->set_language(options.locale, false);
    engine::TranslationServer::process().set_locale(options.locale);

    if (tree.change_scene_to_file(velmora::PlayScenes::TEST_COURSE_SCENE) != engine::OK) {
        std::fprintf(stderr, "The test course did not load\n");
        return 1;
    }
    tree.iterate(0.0);  // the swap happens at the end of the frame
    engine::Node *page = tree.current_scene();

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

    engine::RenderTarget screen;
    const auto frame_length =
        std::chrono::microseconds(1000000 / engine::SceneTree::PHYSICS_TICKS_PER_SECOND);
    auto next_frame = std::chrono::steady_clock::now();
    double next_report = 0.0;
    while (!tree.quit_requested()) {
        const int width = context->drawable_width(), height = context->drawable_height();
        if (width > 0 && height > 0 && (root.get_width() != width || root.get_height() != height))
            root.set_size(width, height);
        tree.run_frame();
        if (width > 0 && height > 0 && screen.configure(width, height, 0, false)) {
            context->make_current();
            std::vector<engine::CanvasCommand> picture(1);
            picture[0].kind = engine::CanvasCommand::Kind::Texture;
            picture[0].texture = root.get_texture();
            picture[0].rect = engine::Rect2(0, 0, float(width), float(height));
            std::vector<engine::CanvasRenderer::Item> items(1);
            items[0].commands = &picture;
            for (const auto &item :
                 engine::CanvasFrame::render_items(engine::CanvasFrame::collect(&root)))
                items.push_back(item);
            context->canvas().render(items, screen, engine::Color(0, 0, 0, 1));
            context->present(screen);
            context->swap_buffers();
        }
        if (clock.seconds() >= next_report) {
            next_report = clock.seconds() + 0.5;
            engine::Node *current = tree.current_scene();
            if (auto *ball = current ? current->find_child_of_type<velmora::Ball>() : nullptr) {
                const engine::Vector3 at = ball->global_position();
                std::printf(
                    "ball %.2f %.2f %.2f forward-key %s\n", at.x, at.y, at.z,
                    settings ? settings->keyboard_binding_text("ball_move_forward").c_str() : "?");
                std::fflush(stdout);
            }
        }
        next_frame += frame_length;
        const auto now = std::chrono::steady_clock::now();
        if (next_frame < now) next_frame = now;
        std::this_thread::sleep_until(next_frame);
    }
    return EXIT_SUCCESS;
}
