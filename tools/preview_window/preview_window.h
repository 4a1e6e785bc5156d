// The real window the look-up tools and previews show a screen in, for a look, a screenshot
// under Xvfb or a check with real keys and pointer events: the game's window root on the system
// clock, the interface actions and the window's events feeding the tree's input, and the loop
// that shows a frame at the physics rate until the tree quits (the window is closed) or the time
// is up.
//
//   auto window = velmora::PreviewWindow::open(window_options);
//   if (!window) return 1;                       // no display; the reason is printed
//   window->start_game();
//   window->tree().change_scene_to_file(CourseMenu::PATH);
//   window->run({.seconds = 8.0, .after_frame = [&] { report(); }});
#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/platform/sdl_event_pump.h"
#include "engine/render/render_context.h"
#include "engine/ui/window_presenter.h"
#include "engine/ui/window_root.h"

namespace velmora {

class PreviewWindow {
public:
    struct Loop {
        // Real seconds to show for; by default until the tree quits.
        double seconds = std::numeric_limits<double>::infinity();
        std::function<void()> before_frame = nullptr;  // before each frame runs
        std::function<void()> after_frame = nullptr;   // after each frame is shown
        bool with_canvas = true;  // false: the 3D picture alone, without the tree's canvas items
    };

    // Prints why and answers null when no window can be opened.
    static std::unique_ptr<PreviewWindow> open(const engine::RenderContextOptions &options);
    // For a tool that shows a screen over a course: VELMORA_USER_DIR pointed at a fresh
    // temporary folder whose name begins with `user_folder` (unless it names one already, so a
    // look at a screen never changes the player's own settings or progress), a window of
    // `width` x `height` that keeps its size, and the game started over the test course as the
    // current page, with its sounds mixed (to no device) and in the interface language `locale`.
    // Null, with the reason printed, when any of them fails.
    static std::unique_ptr<PreviewWindow> over_test_course(const char *title,
                                                           const char *user_folder, int width,
                                                           int height, const std::string &locale);

    engine::SceneTree &tree() { return _tree; }
    engine::WindowRoot &root() { return *_root; }
    engine::InputMap &input_map() { return _input_map; }

    // The game's services, as the program starts them, on the window's input map and with
    // `audio` where one is given.
    void start_game(engine::AudioServer *audio = nullptr);
    void run(const Loop &loop);

private:
    PreviewWindow(std::unique_ptr<engine::WindowPresenter> window,
                  std::unique_ptr<engine::WindowRoot> root);
    bool _open_test_course(const std::string &locale);

    std::unique_ptr<engine::WindowPresenter> _window;  // outlives the tree's GPU resources
    engine::InputMap _input_map;
    engine::SystemClock _clock;
    engine::WindowRoot *_root;
    engine::SceneTree _tree;
    engine::Input _input;
    engine::SdlEventPump _events;
    std::unique_ptr<engine::AudioServer> _audio;
};

}  // namespace velmora
