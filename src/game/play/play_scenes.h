// The course-play scenes built in code and registered under their resource paths, and the
// course-play classes registered by name:
//   "Dev/Ball+Camera"        the player: root "Ball+Camera", body "Ball" with its shape, mesh,
//                            camera and HUD
//   "Dev/map_start_stop"     a portal: stone slab "StoneMesh" (body "StoneMesh/StoneBody"), arch,
//                            glow ring and trigger "FinishArea" (body-entered connected)
//   "Dev/checkpoint"         a checkpoint volume (body-entered connected) with "CheckpointGlow"
//   "Dev/gameplay_vfx"       the effect kit's holder node (its calls are static)
//   "Dev/world_environment"  sky, sun with shadows and ambient light of a course in the sky
//   "Dev/test_course"        the test course (see TestCourse)
#pragma once

#include <string>

namespace engine {
class ClassDB;
class Node;
class Node3D;
class ResourceLoader;
}  // namespace engine

namespace velmora {

class PlayScenes {
public:
    static constexpr const char *PLAYER_SCENE = "Dev/Ball+Camera";
    static constexpr const char *PORTAL_SCENE = "Dev/map_start_stop";
    static constexpr const char *CHECKPOINT_SCENE = "Dev/checkpoint";
    static constexpr const char *VFX_SCENE = "Dev/gameplay_vfx";
    static constexpr const char *ENVIRONMENT_SCENE = "Dev/world_environment";
    static constexpr const char *TEST_COURSE_SCENE = "Dev/test_course";

    static void register_classes(engine::ClassDB &db);
    static void register_scenes(engine::ResourceLoader &loader);
    // Both, on the process-wide registries.
    static void register_all();

    static engine::Node3D *build_player();
    // A portal whose role follows from `name` ("MapStart", "MapStop").
    static engine::Node3D *build_portal(const std::string &name = "map_start_stop");
    static engine::Node3D *build_checkpoint();
    static engine::Node *build_world_environment();
};

}  // namespace velmora
