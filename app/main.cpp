// The velmora program: starts the engine and the game and runs the main loop.
//
//   velmora                               opens the window (runs headless when no display opens)
//   velmora --headless                    runs the tree without a window
//   velmora --quit-after N                exits with code 0 after N frames
//   velmora --version                     prints the engine revision
//   velmora -- --community-url URL        the game's own arguments follow "--"; this one uses
//                                         URL as the community address for the run
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/core/build_identity.h"
#include "engine/core/build_info.h"
#include "engine/core/clock.h"
#include "engine/core/error.h"
#include "engine/core/frame_pacer.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/io/paths.h"
#include "engine/platform/allocator_setup.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl_event_pump.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/window_presenter.h"
#include "engine/ui/window_root.h"
#include "game/core/game_registration.h"
#include "game/core/game_startup.h"

namespace {

// The page the game's start opens with: the startup intro, which leads on to the home screen.
constexpr const char *FIRST_PAGE = "Menu/startup_intro";

struct Options {
    bool headless = false;
    long long quit_after = -1;  // frames; -1 runs until the tree quits
};

bool parse_count(const char *text, long long &out) {
    char *end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (!end || end == text || *end != '\0' || value < 0) return false;
    out = value;
    return true;
}

void print_usage() {
    std::printf("velmora [--headless] [--quit-after N] [--version] [-- [--community-url URL]]\n");
}

// 0 to go on, else the exit code.
int parse_options(int argc, char **argv, Options &options) {
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--") == 0) break;  // the rest belongs to the game
        if (std::strcmp(argument, "--version") == 0) {
            velmora::register_game_resources();
            std::printf("%s (build %s)\n", engine::ENGINE_REVISION,
                        engine::build_identifier().c_str());
            return -1;
        } else if (std::strcmp(argument, "--help") == 0) {
            print_usage();
            return -1;
        } else if (std::strcmp(argument, "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(argument, "--quit-after") == 0) {
            if (i + 1 >= argc || !parse_count(argv[i + 1], options.quit_after)) {
                std::fprintf(stderr, "--quit-after needs a frame count\n");
                return 2;
            }
            ++i;
        } else {
            std::fprintf(stderr, "Unknown option ignored: %s\n", argument);
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    engine::set_up_allocator_for_frames();
    Options options;
    if (int code = parse_options(argc, argv, options); code != 0)
        return code < 0 ? EXIT_SUCCESS : code;
    engine::platform().set_command_line(argc, argv);
    velmora::GameStartupOptions startup;
    std::string argument_error;
    if (!startup.read_user_arguments(engine::platform().user_arguments(), argument_error)) {
        std::fprintf(stderr, "%s\n", argument_error.c_str());
        return 2;
    }

    // Developer lines also go to a file in the user folder, so a player's report can carry them.
    if (!engine::set_log_file(engine::user_data_dir() + "/velmora.log"))
        engine::log_warning("Unable to open the log file in %s", engine::user_data_dir());

    // Opened before the tree and closed after it, so the tree's GPU resources are freed while
    // their context still exists.
    std::unique_ptr<engine::WindowPresenter> window;
    if (!options.headless) {
        engine::RenderContextOptions window_options;
        window_options.title = "Velmora";
        std::string error;
        window = engine::WindowPresenter::open(window_options, error);
        if (window)
            engine::log_info("Window open: %s on %s", window->context().gl_version(),
                             window->context().gl_renderer());
        else
            engine::log_warning("No window (%s); running without one", error);
    }

    // One action map for the whole run: the interface actions, plus the gameplay actions that
    // GameSettings rebuilds from the player's bindings; the window's input reads it. It outlives
    // the tree, whose settings service refers to it.
    engine::InputMap input_map;
    input_map.add_default_interface_actions();

    engine::SystemClock clock;
    // The root is the window's view and interface: the 3D nodes of a page or course below it draw
    // into the window, and its controls are sized to the window and get its input.
    auto window_root = std::make_unique<engine::WindowRoot>();
    engine::WindowRoot &root = *window_root;
    root.gui()->set_input_map(&input_map);
    engine::SceneTree tree(clock, std::move(window_root));
    engine::use_resource_loader_for_scenes(tree);
    engine::Input input(tree, &input_map);
    engine::AudioServer audio;
    if (!options.headless && !audio.open_device())
        engine::log_warning("No audio device; sound is mixed silently");
    audio.attach(tree);
    // A no-op until SDL's event system runs (headless).
    engine::SdlEventPump events(tree, input);

    startup.input_map = &input_map;
    startup.audio = &audio;
    velmora::GameStartup::start(tree, startup);
    if (engine::Error error = tree.change_scene_to_file(FIRST_PAGE); error != engine::OK)
        engine::log_error("Unable to open the first page %s: %s", FIRST_PAGE,
                          engine::error_name(error));

    // Frames are paced to the physics rate by the clock (with a window the buffer swap may also
    // wait for the display).
    engine::FramePacer pacer;
    long long frames = 0;
    while (!tree.quit_requested()) {
        if (options.quit_after >= 0 && frames >= options.quit_after) break;
        if (window) window->fit(root);
        tree.run_frame();
        if (window) window->present(root);
        ++frames;
        pacer.wait();
    }
    return tree.quit_requested() ? tree.exit_code() : EXIT_SUCCESS;
}
