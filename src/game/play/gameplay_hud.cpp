#include "game/play/gameplay_hud.h"

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/input/input.h"
#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "game/core/game_settings.h"
#include "game/core/level_manager.h"
#include "game/play/ball.h"

namespace velmora {

GameplayHud::GameplayHud() {
    set_layer(20);
    // Input reaches it during the pause, so the menu action also resumes.
    set_process_mode(ProcessMode::ALWAYS);
}

void GameplayHud::_enter_tree() {
    set_process_unhandled_input(true);
    if (_lives_read) return;
    _lives_read = true;
    // Also while the page is still entering during a scene change, not yet current.
    engine::Node *page = Ball::page_of(this);
    int level = 0;
    if (page && !page->scene_file_path().empty())
        level = LevelManager::level_from_path(page->scene_file_path());
    if (level > 0)
        _starting_lives = LevelManager::starting_lives(level);
    else if (page && page->has_meta("lives"))
        _starting_lives = int(page->get_meta("lives").as_int(DEFAULT_LIVES));
    _lives = _starting_lives;
}

void GameplayHud::_exit_tree() {
    // A page left while paused must not leave the whole tree stopped.
    if (_paused && is_inside_tree()) {
        _paused = false;
        tree()->set_pause(false);
    }
}

bool GameplayHud::consume_life() {
    if (unlimited_lives()) return true;
    if (_lives > 0) --_lives;
    if (_lives > 0) return true;
    run_failed.emit();
    return false;
}

void GameplayHud::set_gameplay_enabled(bool enabled) {
    _gameplay_enabled = enabled;
}

void GameplayHud::toggle_pause() {
    if (!is_inside_tree()) return;
    auto *levels = services().find<LevelManager>();
    _paused = !_paused;
    if (_paused) {
        if (levels) levels->pause_current_run();
        tree()->set_pause(true);
    } else {
        // The tree runs again before the clock resumes.
        tree()->set_pause(false);
        if (levels) levels->resume_current_run();
    }
    pause_state_changed.emit(_paused);
}

void GameplayHud::_unhandled_input(const engine::InputEvent &event) {
    const engine::Input *input = engine::Input::get();
    if (!input || event.is_echo()) return;
    if (!input->input_map().is_action_pressed(event, std::string(GameSettings::ACTION_MENU)))
        return;
    if (!_gameplay_enabled && !_paused) return;
    toggle_pause();
    tree()->set_input_as_handled();
}

}  // namespace velmora
