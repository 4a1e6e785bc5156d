/*
 * Opens a window, hooks a scene tree to it and drives both frame by frame. A caller gets the
 * object from one of two factories: open gives a bare window and tree, while over_test_course also
 * starts the game and loads the test course before handing it over. Failures in either are printed
 * to stderr and come back as null. After that, run blocks the caller, alternating tree frames with
 * presents until a quit request or the time limit.
 */
#include "preview_window.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/core/error.h"
#include "engine/core/frame_pacer.h"
#include "engine/io/translation_server.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/gui_viewport.h"
#include "game/core/game_settings.h"
#include "game/core/game_startup.h"
#include "game/play/play_scenes.h"

namespace velmora {

namespace {

// An existing VELMORA_USER_DIR is kept, even an empty one, since only its presence is tested.
// Otherwise mkdtemp creates the folder and overwrites the six X's in place, so the string holds
// the real name by the time setenv copies it.
bool use_temporary_user_folder(const char *name) {
    if (std::getenv("VELMORA_USER_DIR")) return true;
    std::string folder = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "No temporary user folder\n");
        return false;
    }
    setenv("VELMORA_USER_DIR", folder.c_str(), 1);
    return true;
}

}  // namespace

std::unique_ptr<PreviewWindow> PreviewWindow::open(const engine::RenderContextOptions &options) {
    std::string error;
    std::unique_ptr<engine::WindowPresenter> window = engine::WindowPresenter::open(options, error);
    if (!window) {
        std::fprintf(stderr, "No window: %s\n", error.c_str());
        return nullptr;
    }
    // The constructor is private, so std::make_unique could not call it.
    return std::unique_ptr<PreviewWindow>(
        new PreviewWindow(std::move(window), std::make_unique<engine::WindowRoot>()));
}

std::unique_ptr<PreviewWindow> PreviewWindow::over_test_course(const char *title,
                                                               const char *user_folder, int width,
                                                               int height,
                                                               const std::string &locale) {
    // Comes before the game's services start, so that they find the variable already set.
    if (!use_temporary_user_folder(user_folder)) return nullptr;
    std::unique_ptr<PreviewWindow> window =
        open({.width = width, .height = height, .title = title, .resizable = false});
    if (!window || !window->_open_test_course(locale)) return nullptr;
    return window;
}

// _root takes the raw pointer before _tree takes ownership. Members initialise in declaration
// order, so _root must stay declared ahead of _tree, or it would read a pointer already moved
// from.
PreviewWindow::PreviewWindow(std::unique_ptr<engine::WindowPresenter> window,
                             std::unique_ptr<engine::WindowRoot> root)
    : _window(std::move(window)),
      _root(root.get()),
      _tree(_clock, std::move(root)),
      _input(_tree, &_input_map),
      _events(_tree, _input) {
    _input_map.add_default_interface_actions();
    _root->gui()->set_input_map(&_input_map);
    engine::use_resource_loader_for_scenes(_tree);
}

void PreviewWindow::start_game(engine::AudioServer *audio) {
    GameStartupOptions startup;
    startup.input_map = &_input_map;
    startup.audio = audio;
    GameStartup::start(_tree, startup);
}

bool PreviewWindow::_open_test_course(const std::string &locale) {
    _audio = std::make_unique<engine::AudioServer>();
    _audio->attach(_tree);
    PlayScenes::register_all();
    start_game(_audio.get());
    if (auto *settings = _tree.services().find<GameSettings>())
        settings->set_language(locale, false);
    engine::TranslationServer::process().set_locale(locale);
    if (_tree.change_scene_to_file(PlayScenes::TEST_COURSE_SCENE) != engine::OK) {
        std::fprintf(stderr, "The test course did not load\n");
        return false;
    }
    _tree.iterate(0.0);  // the swap happens at the end of the frame
    return true;
}

void PreviewWindow::run(const Loop &loop) {
    const auto start = std::chrono::steady_clock::now();
    const bool timed = std::isfinite(loop.seconds);
    // Casting infinity to an integer is undefined, so an untimed loop uses 0 here and never
    // compares against end. A limit of 8.0 becomes 8000 ms; fractions of a millisecond are
    // dropped.
    const auto end =
        start + std::chrono::milliseconds(timed ? static_cast<long long>(loop.seconds * 1000) : 0);
    engine::FramePacer pacer;
    // Tested only between frames: one begun before the deadline is finished and shown, and a limit
    // of zero shows none.
    while (!_tree.quit_requested() && (!timed || std::chrono::steady_clock::now() < end)) {
        _window->fit(*_root);
        if (loop.before_frame) loop.before_frame();
        _tree.run_frame();
        _window->present(*_root, loop.with_canvas);
        if (loop.after_frame) loop.after_frame();
        pacer.wait();
    }
}

}  // namespace velmora
