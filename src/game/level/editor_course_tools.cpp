/*
 * Works out where course pieces join and uses that to snap one piece after another and to lay out
 * starter courses. `connectors` measures an asset's entry and exit frames from a temporary
 * instance and caches them by id. `connect_after` combines two such measurements with the placed
 * piece's transform, and `create_starter` repeats that along a list of pieces before adding the
 * portals. Frames are local to the asset, and an incoming piece is placed so that its entry frame
 * falls on the previous exit frame.
 */
#include "game/level/editor_course_tools.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numbers>

#include "engine/core/node_3d.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/modules/pneumatic_tube/pneumatic_tube.h"

namespace velmora {

namespace {

using engine::Basis;
using engine::Transform3D;
using engine::Vector3;
using Level = VelmoraLevelDefinition;

// Largest cosine allowed between two unit axes, about 0.06 degrees away from a right angle.
constexpr float PERPENDICULAR_TOLERANCE = 0.001f;

// The connector cache, by asset id, for the life of the process; main thread only.
struct ConnectorCache {
    std::map<std::string, ConnectorFrames> frames;
    int searches = 0;
};

ConnectorCache &cache() {
    static ConnectorCache instance;
    return instance;
}

// A basis whose -z looks along `direction`, with y as close to world up as it allows.
Basis looking_along(const Vector3 &direction) {
    const Vector3 z = (-direction).normalized();
    Vector3 x = Vector3::up().cross(z);
    // A vertical direction is parallel to world up and leaves no cross product to normalize, so
    // world x stands in. Looking straight up then gives y = (0, 0, 1).
    if (x.length_squared() < 1e-12f) x = Vector3(1, 0, 0);
    x = x.normalized();
    return Basis(x, z.cross(x), z);
}

// Depth first, testing a child before its descendants; the starting node itself is never a match.
engine::Node *first_named(engine::Node *node, const std::string &name) {
    for (engine::Node *child : node->children()) {
        if (child->name() == name) return child;
        if (engine::Node *found = first_named(child, name)) return found;
    }
    return nullptr;
}

std::optional<Transform3D> track_frame(engine::Node3D *root, const char *marker_name,
                                       const char *heading_key) {
    auto *marker = dynamic_cast<engine::Node3D *>(first_named(root, marker_name));
    if (!marker) return std::nullopt;
    // The instance is not in a tree, so the marker's frame is composed by hand from the local
    // transforms up to and including the root. Parents that are not spatial add nothing.
    Transform3D frame = marker->transform();
    engine::Node *heading_owner = nullptr;
    for (engine::Node *up = marker->parent(); up && up != root; up = up->parent()) {
        if (auto *spatial = dynamic_cast<engine::Node3D *>(up))
            frame = spatial->transform() * frame;
        if (up->has_meta(heading_key)) heading_owner = up;  // the last found is nearest the root
    }
    frame = root->transform() * frame;
    if (!heading_owner) heading_owner = root;
    const double heading = heading_owner->get_meta(heading_key, engine::Variant(0.0)).as_real();
    frame.basis = frame.basis.orthonormalized();
    // Multiplied on the right, the heading turns about the marker's own y axis: 90 degrees swings
    // its -z to its former -x. Scale is removed first, so the result is a pure rotation.
    frame.basis = frame.basis *
                  Basis::from_axis_angle(Vector3::up(), float(heading * std::numbers::pi / 180.0));
    return frame;
}

bool perpendicular(const Basis &basis) {
    const Vector3 x = basis.x.normalized(), y = basis.y.normalized(), z = basis.z.normalized();
    return std::abs(x.dot(y)) <= PERPENDICULAR_TOLERANCE &&
           std::abs(y.dot(z)) <= PERPENDICULAR_TOLERANCE &&
           std::abs(x.dot(z)) <= PERPENDICULAR_TOLERANCE;
}

}  // namespace

// The first entry doubles as the fallback for an unknown template id, so the blank course has to
// stay in front.
const std::vector<EditorCourseTools::Starter> &EditorCourseTools::STARTERS() {
    static const std::vector<Starter> starters = {
        {"blank", "Untitled Course", {}},
        {"rolling",
         "Rolling Start",
         {"module_clean_deck", "module_clean_slope_up", "module_clean_landing",
          "module_clean_slope_down", "module_clean_deck"}},
        {"turns",
         "Sky Turns",
         {"module_clean_deck", "module_clean_turn_90_left", "module_clean_deck",
          "module_clean_turn_90_right", "module_clean_deck"}},
    };
    return starters;
}

int EditorCourseTools::connector_searches() {
    return cache().searches;
}

std::string EditorCourseTools::thumbnail_path(const std::string &asset_id) {
    std::string name = asset_id;
    for (char &c : name)
        if (c == ':') c = '_';
    return std::string(OBJECTS_DIR) + "/" + name + ".webp";
}

ConnectorFrames EditorCourseTools::connectors(const std::string &asset_id) {
    ConnectorCache &c = cache();
    // An asset without markers is cached too, with empty frames. One whose path or scene is
    // missing is not, and is tried again on the next call.
    if (auto it = c.frames.find(asset_id); it != c.frames.end()) return it->second;
    const std::string path = LevelAssetCatalog::scene_path(asset_id);
    if (path.empty()) return {};
    auto scene = engine::ResourceLoader::instance().load_scene(path);
    if (!scene) return {};
    ++c.searches;
    std::unique_ptr<engine::Node> instance(scene->instantiate());
    ConnectorFrames frames;
    auto *tube = dynamic_cast<PneumaticTube *>(instance.get());
    auto *root = dynamic_cast<engine::Node3D *>(instance.get());
    if (tube && asset_id.starts_with("module:special_pneumatic_")) {
        auto curve = PneumaticTube::curve_for_piece(tube->piece_type());
        const int last = curve ? curve->get_point_count() - 1 : -1;
        // Two points are needed for separate ends; a missing curve gives -1 and leaves both frames
        // empty.
        if (last >= 1) {
            frames.entry =
                Transform3D(looking_along(curve->get_point_out(0)), curve->get_point_position(0));
            // The last point's in handle points back into the tube, so it is negated; -z then
            // follows the direction of travel at both ends.
            frames.exit = Transform3D(looking_along(-curve->get_point_in(last)),
                                      curve->get_point_position(last));
        }
        frames.kind = "tube";
    } else if (root) {
        frames.entry = track_frame(root, "Entry", "entry_heading_degrees");
        frames.exit = track_frame(root, "Exit", "exit_heading_degrees");
    }
    c.frames[asset_id] = frames;
    return frames;
}

PlacementResult EditorCourseTools::connect_after(const std::string &source_id,
                                                 const Transform3D &source_transform,
                                                 const std::string &incoming_id,
                                                 const Vector3 &incoming_scale) {
    const ConnectorFrames source = connectors(source_id);
    const ConnectorFrames incoming = connectors(incoming_id);
    // The source's entry is not needed, but the incoming piece must have an exit as well, because
    // the result reports where the next piece would attach.
    if (!source.exit || !incoming.entry || !incoming.exit) return {};
    const std::string source_kind = source.kind.empty() ? "track" : source.kind;
    const std::string incoming_kind = incoming.kind.empty() ? "track" : incoming.kind;
    if (source_kind != incoming_kind) return {};
    const Transform3D exit = source_transform * *source.exit;
    const bool tube = source_kind == "tube";
    // Tubes keep the scale of the exit basis, and uneven scale combined with rotation can skew it;
    // such a joint is refused. Tracks are orthonormalized instead.
    if (tube && !perpendicular(exit.basis)) return {};
    // Undoing the entry's rotation lines it up with the exit. A track drops the source's scale and
    // applies `incoming_scale` along the new piece's own axes; a tube inherits the source's scale
    // and ignores that argument.
    Basis basis = tube ? exit.basis * incoming.entry->basis.inverse()
                       : exit.basis.orthonormalized() * incoming.entry->basis.inverse() *
                             Basis::from_scale(incoming_scale);
    // Solved so that the placed entry lands on the exit. With an unrotated exit at z = -20 and an
    // entry at z = 10, the origin is z = -30; at scale 2 it is z = -40.
    const Vector3 origin = exit.origin - basis.xform(incoming.entry->origin);
    PlacementResult result;
    result.connected = true;
    result.transform = Transform3D(basis, origin);
    result.kind = source_kind;
    result.previous_exit = exit.origin;
    const Transform3D new_exit = result.transform * *incoming.exit;
    result.new_exit = new_exit.origin;
    result.new_exit_basis = new_exit.basis.orthonormalized();
    return result;
}

engine::Json EditorCourseTools::create_starter(const std::string &template_id) {
    const std::vector<Starter> &starters = STARTERS();
    const Starter *starter = &starters.front();
    for (const Starter &known : starters)
        if (template_id == known.id) starter = &known;
    engine::Json level = Level::create_empty(starter->title);
    engine::Json objects = engine::Json::array();
    if (starter->pieces.empty()) {
        objects.push_back(
            Level::create_object(LevelAssetCatalog::START_ID, Transform3D(), "starter-start"));
        level["objects"] = std::move(objects);
        return level;
    }
    std::string previous;
    Transform3D previous_transform;
    for (const char *piece : starter->pieces) {
        const std::string asset = std::string("module:") + piece;
        Transform3D place;
        // The first piece stays at the identity transform, and the rest of the chain and the Start
        // pose below build on that.
        if (!previous.empty()) {
            PlacementResult snapped = connect_after(previous, previous_transform, asset);
            // A piece that cannot be joined ends the chain with what was placed so far.
            if (!snapped.connected) break;
            place = snapped.transform;
        }
        // Ids count from the current array size: "starter-0", "starter-1" and so on, in chain
        // order.
        objects.push_back(
            Level::create_object(asset, place, "starter-" + std::to_string(objects.size())));
        previous = asset;
        previous_transform = place;
    }
    const ConnectorFrames last = connectors(previous);
    // If the last piece has no exit, the Finish is placed relative to that piece's own origin.
    const Transform3D exit = previous_transform * last.exit.value_or(Transform3D());
    // This pose is fixed, not derived from connectors, so it relies on the first piece lying at
    // the origin and having its surface there.
    objects.push_back(Level::create_object(
        LevelAssetCatalog::START_ID,
        Transform3D(Basis::from_axis_angle(Vector3::up(), std::numbers::pi_v<float>),
                    Vector3(0, 0.13f, -7.3f)),
        "starter-start"));
    // Without scale in the basis, the offsets below keep their length: 1.7 along the exit's -z and
    // 0.13 along its y. An unrotated exit at (0, 0, -50) puts the Finish at (0, 0.13, -51.7).
    const Basis exit_basis = exit.basis.orthonormalized();
    objects.push_back(Level::create_object(
        LevelAssetCatalog::FINISH_ID,
        Transform3D(exit_basis, exit.origin - exit_basis.z * 1.7f + exit_basis.y * 0.13f),
        "starter-finish"));
    level["objects"] = std::move(objects);
    return level;
}

}  // namespace velmora
