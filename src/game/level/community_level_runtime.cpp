/*
 * Sets a run up once, on the first tree entry: the active level is copied from the service, lives
 * and music are taken from it, and the course and ball are put in place along one of two paths. An
 * editor test builds both from the level data, while any other source instances a packed course
 * and spawns the ball into it. The death floor is measured from the finished course, and the run
 * begins last, so a setup that fails halfway leaves for the browser without starting one.
 * Afterwards the two hooks only read the floor and the HUD found here.
 */
#include "game/level/community_level_runtime.h"

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/community/community_level_service.h"
#include "game/core/audio_manager.h"
#include "game/level/community_level_builder.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/prepared_level_cache.h"
#include "game/play/gameplay_hud.h"

namespace velmora {

void CommunityLevelRuntime::register_class(engine::ClassDB &db) {
    db.register_class<CommunityLevelRuntime, engine::Node3D>(CLASS_NAME).behaviour();
}

void CommunityLevelRuntime::register_scene(engine::ResourceLoader &loader) {
    loader.register_scene(SCENE_PATH, [] {
        auto *root = new CommunityLevelRuntime();
        root->set_name("CommunityLevelRuntime");
        return root;
    });
}

void CommunityLevelRuntime::_enter_tree() {
    // A restart reloads the page, which makes a new root; this one sets up once.
    if (_set_up) return;
    _set_up = true;
    _setup();
}

void CommunityLevelRuntime::_leave_to_browser() {
    if (tree()) tree()->change_scene_to_file(CommunityLevelService::BROWSER_SCENE);
}

void CommunityLevelRuntime::_setup() {
    _service = services().find<CommunityLevelService>();
    if (!_service || !_service->has_active_level()) {
        _leave_to_browser();
        return;
    }
    _level_data = _service->active_level();
    // The HUD takes the run's lives from its page as it enters (0: unlimited).
    const engine::Json lives = _level_data.value("lives", engine::Json(5));
    // Has to be set before the ball is created below, since the HUD reads it on entering. A
    // missing, textual or fractional value such as "3" or 2.5 gives 5, while 0 passes through.
    set_meta("lives", engine::Variant(
                          std::int64_t(lives.is_number_integer() ? lives.get<std::int64_t>() : 5)));
    if (auto *audio = services().find<AudioManager>()) {
        const engine::Json music = _level_data.value("music", engine::Json("none"));
        audio->start_community_music(music.is_string() ? music.get<std::string>() : "none");
    }

    engine::Node3D *player_root = nullptr;
    if (_service->active_source() == "editor_test") {
        _course_root = create_child<engine::Node3D>(COURSE_ROOT_NAME);
        // The builder's default arguments include the player, so this path must not spawn one
        // itself.
        BuildResult built = CommunityLevelBuilder::build(_course_root, _level_data, false, true,
                                                         _service->active_test_spawn_position());
        player_root = built.player;
    } else {
        std::shared_ptr<engine::PackedScene> scene = _service->take_active_prepared_scene();
        if (!scene) {
            PreparedSceneResult cached = PreparedLevelCache::get_cached_scene(_level_data);
            if (cached.ok) scene = cached.scene;
        }
        engine::Node *instance = scene ? scene->instantiate() : nullptr;
        // The cast fails both for a missing scene and for a root that is not a Node3D; in the
        // second case the instance has no parent yet and must be deleted here.
        auto *course = dynamic_cast<engine::Node3D *>(instance);
        if (!course) {
            delete instance;
            // Left active, the level would capture the next fixed course's run.
            _service->abandon_active_level();
            _leave_to_browser();
            return;
        }
        add_child(course);
        _course_root = course;
        engine::Node3D *start = nullptr;
        // Wrappers are direct children of the course, so no deeper search is needed. The first
        // Start in child order wins; with none, the spawn falls back to its fixed position.
        for (engine::Node *child : course->children()) {
            auto *wrapper = dynamic_cast<engine::Node3D *>(child);
            if (wrapper &&
                wrapper->get_meta("asset_id").as_string() == LevelAssetCatalog::START_ID) {
                start = wrapper;
                break;
            }
        }
        player_root = CommunityLevelBuilder::spawn_runtime_player(course, start);
    }

    if (player_root) {
        _player_root = player_root;
        _player = dynamic_cast<engine::Node3D *>(player_root->find_child("Ball", true, false));
        if (_player)
            _gameplay_hud =
                dynamic_cast<GameplayHud *>(_player->find_child("GameplayHud", true, false));
    }

    const engine::AABB box = CommunityLevelBuilder::world_bounds(_course_root);
    // A zero-sized box means nothing was measured, so the default floor stays. A course whose
    // lowest point is y = -3 gets a floor at -23.
    if (!(box.size == engine::Vector3())) _death_floor = box.position.y - DEATH_FLOOR_MARGIN;
    _service->begin_active_run(false);
}

bool CommunityLevelRuntime::community_should_player_die(const engine::Vector3 &position) {
    return position.y < _death_floor;
}

bool CommunityLevelRuntime::community_player_died() {
    GameplayHud *hud = _gameplay_hud.get();
    // Without a HUD, or once it has been freed, the answer is true and no life is counted.
    return hud ? hud->consume_life() : true;
}

}  // namespace velmora
