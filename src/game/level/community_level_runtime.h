// The page every community course and editor test is played on
// ("Community/community_level_runtime"): when it enters the tree it puts the course under itself
// (built from the active level for an editor test, instanced from the prepared scene for a
// community run), adds the ball, starts the course's music, fixes the death floor 20 m below the
// course and starts the run. It then answers the ball's two course hooks. Without an active level,
// or without a prepared scene for a community run, it hands the player straight back to the
// community browser.
#pragma once

#include <string>

#include "engine/core/node_3d.h"
#include "engine/io/json.h"
#include "game/play/ball.h"

namespace engine {
class ClassDB;
class ResourceLoader;
}  // namespace engine

namespace velmora {

class CommunityLevelService;
class GameplayHud;

class CommunityLevelRuntime final : public engine::Node3D, public BallCoursePage {
public:
    static constexpr const char *CLASS_NAME = "CommunityLevelRuntime";
    static constexpr const char *SCENE_PATH = "Community/community_level_runtime";
    static constexpr const char *COURSE_ROOT_NAME = "CourseContent";
    static constexpr float DEATH_FLOOR_MARGIN = 20.0f;
    static constexpr float DEFAULT_DEATH_FLOOR = -20.0f;

    static void register_class(engine::ClassDB &db);
    static void register_scene(engine::ResourceLoader &loader);

    bool community_should_player_die(const engine::Vector3 &position) override;
    bool community_player_died() override;

    float death_floor() const { return _death_floor; }
    engine::Node3D *course_root() const { return _course_root; }
    engine::Node3D *player() const { return _player; }

    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _enter_tree() override;

private:
    void _setup();
    void _leave_to_browser();

    CommunityLevelService *_service = nullptr;
    engine::Json _level_data;
    engine::Node3D *_course_root = nullptr;
    engine::WeakRef<engine::Node3D> _player_root;
    engine::Node3D *_player = nullptr;
    engine::WeakRef<GameplayHud> _gameplay_hud;
    float _death_floor = DEFAULT_DEATH_FLOOR;
    bool _set_up = false;
};

}  // namespace velmora
