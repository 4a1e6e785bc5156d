// Builds the scene of an expanded course and writes it where the course table looks for it: a
// `FixedCourseRoot` carrying the route metas, on the bonus course a `RunController` below it,
// and a `CourseContent` node filled by the community builder, packed the way prepared courses
// are packed (the player, whose HUD makes its own view, kept as an instance of its scene) and
// saved compressed.
//
//   std::unique_ptr<engine::Node> root = CourseSceneBaker::build(course);
//   CourseSceneBaker::bake(course, assets_dir, error);   // Scene/<group>/<file>.scn and NN.velmora
//
// Main thread only (it builds nodes); needs the game's resources registered.
#pragma once

#include <memory>
#include <string>

#include "course_expander.h"
#include "engine/core/error.h"

namespace engine {
class Node;
class PackedScene;
}  // namespace engine

namespace velmora::baker {

class CourseSceneBaker final {
public:
    static constexpr const char *CONTROLLER_NAME = "RunController";

    // The course's tree, not in any scene tree.
    static std::unique_ptr<engine::Node> build(const ExpandedCourse &course);
    // The player `build` placed ("CommunityPlayer"), null when there is none.
    static engine::Node *player(engine::Node *root);
    // The packed scene of `build`, the player kept as an instance of its scene; null with `error`
    // when it cannot be packed.
    static std::shared_ptr<engine::PackedScene> pack(const ExpandedCourse &course,
                                                     std::string &error);
    // The file names under an assets folder: "Scene/<group>/<scene file>.scn" and
    // "Scene/<group>/NN.velmora".
    static std::string scene_file(int course);
    static std::string level_file(int course);
    // The level file's text: the storage form, with the course's fixed dates.
    static std::string level_text(const ExpandedCourse &course);
    // Writes both files under `assets_dir`; false with `error` on failure.
    static bool bake(const ExpandedCourse &course, const std::string &assets_dir,
                     std::string &error);
};

}  // namespace velmora::baker
