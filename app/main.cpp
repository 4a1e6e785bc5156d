// The velmora program: starts the engine and the game and runs the main loop.
//
//   velmora --version                     prints the engine revision
//   velmora --headless --quit-after N     runs N frames of the tree without a window, exits 0
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "engine/audio/audio_server.h"
#include "engine/core/build_info.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/paths.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl_event_pump.h"
#include "engine/resource/resource_loader.h"

namespace {

struct Options {
    bool headless = false;
    long long quit_after = -1;  // frames; -1 runs until the tree quits
};

bool parse_count(const char *text, long long &out) {
    char *end = nullptr;
    long long value = std::strtoll(text, &end, 10);
    if (!end || *end != '\0' || value < 0) return false;
    out = value;
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;  // the rest is the game's own arguments
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", engine::ENGINE_REVISION);
            return EXIT_SUCCESS;
        } else if (std::strcmp(argv[i], "--headless") == 0) {
            options.headless = true;
        } else if (std::strcmp(argv[i], "--quit-after") == 0) {
            if (i + 1 >= argc || !parse_count(argv[i + 1], options.quit_after)) {
                std::fprintf(stderr, "--quit-after needs a frame count\n");
                return 2;
            }
            ++i;
        }
    }
    if (!options.headless) {
        // The window arrives with the renderer; until then the program runs headless.
        options.headless = true;
    }

    // Developer lines also go to a file in the user folder, so a player's report can carry them.
    if (!engine::set_log_file(engine::user_data_dir() + "/velmora.log"))
        engine::log_warning("Unable to open the log file in %s", engine::user_data_dir());

    engine::SystemClock clock;
    engine::SceneTree tree(clock);
    engine::use_resource_loader_for_scenes(tree);
    engine::platform().set_command_line(argc, argv);
    engine::Input input(tree);
    engine::AudioServer audio;
    if (!options.headless && !audio.open_device())
        engine::log_warning("No audio device; sound is mixed silently");
    audio.attach(tree);
    engine::SdlEventPump events(tree, input);
    // Headless there is no vertical sync to pace the loop, so frames are paced to the physics
    // rate by the clock.
    const auto frame_length =
        std::chrono::microseconds(1000000 / engine::SceneTree::PHYSICS_TICKS_PER_SECOND);
    auto next_frame = std::chrono::steady_clock::now();
    long long frames = 0;
    while (!tree.quit_requested()) {
        if (options.quit_after >= 0 && frames >= options.quit_after) break;
        tree.run_frame();
        ++frames;
        next_frame += frame_length;
        std::this_thread::sleep_until(next_frame);
    }
    return tree.quit_requested() ? tree.exit_code() : EXIT_SUCCESS;
}
