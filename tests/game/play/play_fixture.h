// The course-play fixture: a tree on the manual clock with the services the ball and the portals
// use (settings with their input map, the input model, the course table), the process-wide
// input state following the tree, and the course-play scenes registered. Pages are made current
// with `show_page`, which also names them by a course path so the run clock records them.
#pragma once

#include <memory>
#include <string>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "game/core/game_settings.h"
#include "game/core/input_manager.h"
#include "game/core/level_manager.h"
#include "game/play/ball.h"
#include "game/play/play_scenes.h"
#include "support/test_tree.h"

namespace velmora::test {

class PlayTest : public TreeTest {
protected:
    void SetUp() override {
        PlayScenes::register_all();
        settings = new GameSettings();
        add_service("GameSettings", settings);
        input = std::make_unique<engine::Input>(tree(), &settings->input_map());
        input_manager = new InputManager();
        add_service(InputManager::SERVICE_NAME, input_manager);
        levels = new LevelManager();
        add_service("LevelManager", levels);
        step();
    }
    void TearDown() override {
        // The page goes first, while the services it looks up still exist.
        if (page) page->free();
        page = nullptr;
    }

    void add_service(const std::string &name, engine::Node *service) {
        service->set_name(name);
        tree().services().add(name, service);
        root()->add_child(service);
    }

    // Adds `scene` under the root as the current page, named as the first fixed course so that
    // the run clock runs for it.
    template <class T>
    T *show_page(T *scene, bool as_course = true) {
        if (as_course) scene->set_scene_file_path(std::string(LevelManager::LEVEL_SCENE_PATHS[1]));
        root()->add_child(scene);
        tree().set_current_scene(scene);
        page = scene;
        return scene;
    }

    void hold(std::string_view action, float strength = 1.0f) {
        input->action_press(std::string(action), strength);
    }
    void release(std::string_view action) { input->action_release(std::string(action)); }

    GameSettings *settings = nullptr;
    std::unique_ptr<engine::Input> input;
    InputManager *input_manager = nullptr;
    LevelManager *levels = nullptr;
    engine::Node *page = nullptr;
};

}  // namespace velmora::test
