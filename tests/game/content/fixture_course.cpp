/*
 * Assembles a short playable course in code. One pass over a fixed list of pieces snaps each piece
 * to the one before it, records it in a level definition and extends a single polyline, the route.
 * Gaps refer to that route by point index and links refer to pieces by id, so all of them have to
 * come from the same pass. The Start is then placed from the first piece and the Finish from the
 * last, the definition is built into nodes, and the route data goes onto the root as metas.
 */
#include "fixture_course.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/variant.h"
#include "engine/math/basis.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/level/community_level_builder.h"
#include "game/level/editor_course_tools.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/play/fixed_course_root.h"
#include "game/play/run_run_run_controller.h"

namespace velmora::test {

namespace {

using engine::Json;
using engine::Transform3D;
using engine::Vector3;
using Level = VelmoraLevelDefinition;

constexpr float ROUTE_STEP = 2.0f;

// `base` is the asset id without its "module:" prefix. The build also reads it to pick how the
// piece adds to the route, so a new jump piece must keep the "module_clean_jump" beginning.
struct Piece {
    const char *base;
    bool checkpoint = false;
};

// Start, a bend, a checkpoint, a 3 m jump, the sweeper and the Finish's short deck.
const Piece PIECES[] = {
    {"module_clean_deck"},       {"module_clean_turn_90_right"}, {"module_clean_deck", true},
    {"module_clean_jump_3"},     {"module_clean_deck"},          {"arm_sweeper"},
    {"module_clean_deck_short"},
};

// The jump piece's lip (the kicker's top edge) in its own frame.
const Vector3 JUMP_LIP(0.0f, 0.5f, 0.0f);

void line_to(std::vector<Vector3> &route, const Vector3 &to) {
    const Vector3 from = route.back();
    const float length = (to - from).length();
    for (float at = ROUTE_STEP; at < length - 0.01f; at += ROUTE_STEP)
        route.push_back(from + (to - from) * (at / length));
    route.push_back(to);
}

// Reads the piece's "centre_line" meta from a throwaway instance, in the piece's own frame. It
// comes back empty when the scene doesn't load or has no such meta, and the caller then draws a
// straight line.
std::vector<Vector3> centre_line(const std::string &asset_id) {
    std::vector<Vector3> points;
    auto scene = engine::ResourceLoader::instance().load_scene(
        LevelAssetCatalog::entry(asset_id).scene_path);
    std::unique_ptr<engine::Node> piece(scene ? scene->instantiate() : nullptr);
    if (!piece) return points;
    const engine::Variant meta = piece->get_meta("centre_line");
    if (const auto *line = meta.get_if<engine::VariantArray>())
        for (const engine::Variant &point : *line)
            if (const auto *p = point.get_if<Vector3>()) points.push_back(*p);
    return points;
}

engine::VariantDictionary dictionary(
    std::initializer_list<std::pair<const char *, engine::Variant>> entries) {
    engine::VariantDictionary out;
    for (const auto &[key, value] : entries) out[engine::Variant(std::string(key))] = value;
    return out;
}

}  // namespace

FixedCourseRoot *FixtureCourse::build(bool bonus) {
    Json level = Level::create_empty("Fixture");
    Json objects = Json::array();
    std::vector<Vector3> route;
    engine::VariantArray gaps, links;

    Transform3D place;
    std::string previous;
    for (std::size_t i = 0; i < std::size(PIECES); ++i) {
        const std::string asset = std::string("module:") + PIECES[i].base;
        const std::string id = "piece-" + std::to_string(i);
        if (!previous.empty()) {
            // `place` still holds the previous piece's transform when it is passed in, and takes
            // the new one only afterwards.
            place = EditorCourseTools::connect_after(previous, place, asset).transform;
            links.emplace_back(
                dictionary({{"exit", engine::Variant("piece-" + std::to_string(i - 1))},
                            {"entry", engine::Variant(id)},
                            {"join", engine::Variant(false)}}));
        }
        Json object = Level::create_object(asset, place, id);
        if (asset.find(":arm") != std::string::npos) object["animation_speed"] = 0.8;
        objects.push_back(object);

        const ConnectorFrames frames = EditorCourseTools::connectors(asset);
        const Vector3 entry = place.xform(frames.entry->origin);
        const Vector3 exit = place.xform(frames.exit->origin);
        // Only the first entry is added; later pieces carry on from the last point. It also gives
        // line_to the point it needs to start from.
        if (route.empty()) route.push_back(entry);
        if (std::string(PIECES[i].base).starts_with("module_clean_jump")) {
            line_to(route, place.xform(JUMP_LIP));
            const int lip = int(route.size()) - 1;
            // The landing directly follows the lip with no points over the air, so the gap is one
            // route segment: a lip at index 20 lands at 21.
            route.push_back(exit);
            gaps.emplace_back(dictionary({{"from", engine::Variant(std::int64_t(lip))},
                                          {"to", engine::Variant(std::int64_t(lip + 1))},
                                          {"kind", engine::Variant(std::string("jump"))}}));
        } else if (const auto bend = centre_line(asset); !bend.empty()) {
            for (const Vector3 &p : bend) line_to(route, place.xform(p));
        } else {
            line_to(route, exit);
        }
        if (PIECES[i].checkpoint) {
            Transform3D at = place;
            // One metre in from the entry along the piece's own Z, keeping the piece's
            // orientation.
            at.origin = place.xform(frames.entry->origin + Vector3(0, 0, 1));
            objects.push_back(
                Level::create_object(LevelAssetCatalog::CHECKPOINT_ID, at, "checkpoint-" + id));
        }
        previous = asset;
    }
    // Pieces are recorded in order and the first has no checkpoint before it, so object 0 is the
    // first deck.
    const Transform3D first = Level::object_transform(objects[0]);
    Transform3D start = first;
    start.origin = first.xform(Vector3(0.0f, 0.13f, -7.3f));
    start.basis = first.basis * engine::Basis::from_axis_angle(Vector3(0, 1, 0), 3.14159265f);
    objects.push_back(Level::create_object(LevelAssetCatalog::START_ID, start, "start"));
    const ConnectorFrames last = EditorCourseTools::connectors(previous);
    // After the loop `place` and `previous` describe the last piece, so this is its exit in course
    // space. The next line moves back from that joint, into the deck.
    Transform3D finish = place * *last.exit;
    finish.origin = finish.xform(Vector3(0.0f, 0.13f, -1.7f));
    objects.push_back(Level::create_object(LevelAssetCatalog::FINISH_ID, finish, "finish"));
    level["objects"] = objects;

    auto *root = new FixedCourseRoot();
    root->set_name("FixtureCourse");
    engine::VariantArray points;
    for (const Vector3 &p : route) points.emplace_back(p);
    engine::Node3D *holder = root;
    // Content hangs under whatever `holder` points to, so switching it before the build is all
    // that the bonus layout needs.
    if (bonus) {
        holder = root->create_child<RunRunRunController>("RunController");
        holder->set_meta("route_points", engine::Variant(points));
    }
    auto *content = holder->create_child<engine::Node3D>("CourseContent");
    CommunityLevelBuilder::build(content, level, false, true);
    root->set_meta("route_points", engine::Variant(points));
    root->set_meta("route_gaps", engine::Variant(gaps));
    root->set_meta("course_links", engine::Variant(links));
    root->set_meta("course_number", engine::Variant(std::int64_t(NUMBER)));
    return root;
}

}  // namespace velmora::test
