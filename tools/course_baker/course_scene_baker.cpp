/*
 * Turns an expanded course into a node tree, packs the tree into a scene and writes it to disk
 * together with the course's level text. Control runs from bake to pack to build; level_text works
 * apart from the tree, straight from the course's level record, so it also serves where no scene
 * is wanted. The functions share no state: what they need comes in as arguments, and a failed pack
 * or write comes back as text in the caller's error.
 */
#include "course_scene_baker.h"

#include <filesystem>
#include <string_view>

#include "engine/core/node_3d.h"
#include "engine/core/variant.h"
#include "engine/io/atomic_write.h"
#include "engine/io/json.h"
#include "engine/resource/packed_scene.h"
#include "game/core/level_manager.h"
#include "game/level/community_level_builder.h"
#include "game/level/prepared_level_cache.h"
#include "game/level/velmora_level_definition.h"
#include "game/play/fixed_course_root.h"
#include "game/play/run_run_run_controller.h"
#include "printed.h"

namespace velmora::baker {

namespace {

using engine::Variant;
using engine::VariantArray;
using engine::VariantDictionary;

VariantArray route_meta(const ExpandedCourse &course) {
    VariantArray points;
    for (const engine::Vector3 &p : course.route_points) points.emplace_back(p);
    return points;
}

}  // namespace

std::string CourseSceneBaker::scene_file(int course) {
    std::string_view path = LevelManager::LEVEL_SCENE_PATHS[std::size_t(course)];
    constexpr std::string_view scheme = "assets://";
    if (path.starts_with(scheme)) path.remove_prefix(scheme.size());
    return std::string(path);
}

// Course 7 gives a file named 07 in its difficulty's folder; two digits are the minimum width.
std::string CourseSceneBaker::level_file(int course) {
    return "Scene/" + LevelManager::difficulty_folder(course) + printed("/%02d", course) +
           VelmoraLevelDefinition::FILE_EXTENSION;
}

std::string CourseSceneBaker::level_text(const ExpandedCourse &course) {
    engine::Json stored = VelmoraLevelDefinition::sanitize_for_storage(course.level);
    // Cleaning for storage stamps the present moment; a baked course keeps its fixed date.
    stored["updated_at"] = CourseExpander::COURSE_DATE;
    return engine::canonical_json(stored, engine::JsonForm::Tabs, engine::JsonReals::RoundTrip);
}

// The caller owns the returned root, and the nodes made with create_child hang below it, so the
// raw pointers used here last only as long as the root does.
std::unique_ptr<engine::Node> CourseSceneBaker::build(const ExpandedCourse &course) {
    auto root = std::make_unique<FixedCourseRoot>();
    root->set_name(printed("Course%02d", course.course));
    root->set_meta("route_points", Variant(route_meta(course)));
    VariantArray gaps;
    for (const RouteGap &gap : course.route_gaps) {
        VariantDictionary entry{
            {Variant("from"), Variant(gap.from)},
            {Variant("to"), Variant(gap.to)},
            {Variant("kind"), Variant(gap.kind)},
        };
        // Written only when true, so a reader must take a missing "across" as false.
        if (gap.across) entry.emplace(Variant("across"), Variant(true));
        gaps.emplace_back(std::move(entry));
    }
    root->set_meta("route_gaps", Variant(gaps));
    VariantArray links;
    for (const CourseLink &link : course.course_links)
        links.emplace_back(VariantDictionary{
            {Variant("exit"), Variant(link.exit)},
            {Variant("entry"), Variant(link.entry)},
            {Variant("join"), Variant(link.join)},
        });
    root->set_meta("course_links", Variant(links));
    root->set_meta("course_number", Variant(course.course));

    engine::Node *parent = root.get();
    if (course.bonus) {
        // The ball must lie below the controller; at the root's origin its frame is the course's.
        auto *controller = root->create_child<RunRunRunController>(CONTROLLER_NAME);
        controller->set_meta("route_points", Variant(route_meta(course)));
        controller->set_fall_respawn_distance(course.bonus->fall_respawn_distance);
        controller->set_fall_check_interval(course.bonus->fall_check_interval);
        controller->set_speed_limit(course.bonus->speed_limit);
        controller->set_route_probe_stride(course.bonus->route_probe_stride);
        parent = controller;
    }
    auto *content = parent->create_child<engine::Node3D>(PreparedLevelCache::COURSE_ROOT_NAME);
    CommunityLevelBuilder::build(content, course.level, false, true);
    return root;
}

// The ball sits below the content node, and on the bonus course below the controller too, so the
// search has to go deeper than the root's direct children.
engine::Node *CourseSceneBaker::player(engine::Node *root) {
    return root ? root->find_child(CommunityLevelBuilder::PLAYER_NAME, true, false) : nullptr;
}

std::shared_ptr<engine::PackedScene> CourseSceneBaker::pack(const ExpandedCourse &course,
                                                            std::string &error) {
    std::unique_ptr<engine::Node> root = build(course);
    auto scene = std::make_shared<engine::PackedScene>();
    // These are raw pointers into the tree, so root must stay alive until pack_course returns.
    // Without a player the list stays empty and packing still goes ahead.
    std::vector<engine::Node *> linked;
    if (engine::Node *ball = player(root.get())) linked.push_back(ball);
    if (PreparedLevelCache::pack_course(root.get(), *scene, linked) != engine::OK) {
        error = printed("course %02d: the built course cannot be packed", course.course);
        return nullptr;
    }
    return scene;
}

bool CourseSceneBaker::bake(const ExpandedCourse &course, const std::string &assets_dir,
                            std::string &error) {
    // Packing comes before any write, so a course that cannot be packed leaves the files on disk
    // untouched.
    std::shared_ptr<engine::PackedScene> scene = pack(course, error);
    if (!scene) return false;
    const std::filesystem::path scene_path =
        std::filesystem::path(assets_dir) / scene_file(course.course);
    const std::filesystem::path level_path =
        std::filesystem::path(assets_dir) / level_file(course.course);
    // The error code keeps create_directories from throwing; it can be ignored because a missing
    // folder shows up as a failed save just below.
    std::error_code ignored;
    std::filesystem::create_directories(scene_path.parent_path(), ignored);
    if (scene->save(scene_path.string()) != engine::OK) {
        error = printed("course %02d: cannot write %s", course.course, scene_path.c_str());
        return false;
    }
    if (engine::atomic_write(level_path.string(), level_text(course)) != engine::OK) {
        error = printed("course %02d: cannot write %s", course.course, level_path.c_str());
        return false;
    }
    return true;
}

}  // namespace velmora::baker
