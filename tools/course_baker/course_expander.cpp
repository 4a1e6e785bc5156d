/*
 * Turns a parsed course script into a level record, links between joined pieces and a sampled
 * route for the ball. `expand` hands the script to a short-lived `Expansion`, which places the
 * chains in script order, checks the joins, walks the route, adds the two portals and validates
 * the finished record. The order matters: a chain can start only after a piece already placed, and
 * the portals stand on the ends the route found. Placed chains and the set of used ids are shared
 * by these steps. A broken rule throws `ExpandError`, which `expand` turns into an error text and
 * an emptied result.
 */
#include "course_expander.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <set>

#include "engine/core/node.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/core/level_manager.h"
#include "game/level/editor_course_tools.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "printed.h"

namespace velmora::baker {

namespace {

using engine::Basis;
using engine::Json;
using engine::Transform3D;
using engine::Vector3;
using Catalog = LevelAssetCatalog;
using Level = VelmoraLevelDefinition;

constexpr float PI = std::numbers::pi_v<float>;
// Multiply to get radians, divide to get degrees: a quarter turn of 90 degrees becomes about
// 1.571.
constexpr float RADIANS_PER_DEGREE = PI / 180.0f;
// Route points closer than this are one point (an Exit and the next Entry).
constexpr float SAME_POINT = 0.001f;
// The last sample along a stretch keeps at least this much room before its end point.
constexpr float LAST_SAMPLE_ROOM = 0.5f;

// Where the ball leaves the track of a piece and where it lands again, in the piece's frame:
// the kicker's lip of a jump and its Exit across the gap, or the edge of a step and a point on
// the deck below it.
struct AirStretch {
    Vector3 lip;
    Vector3 landing;
};
// The asset id is compared as a whole string, so it must be spelled as the script spells it.
struct AirPiece {
    const char *asset;
    AirStretch air;
};
// Only the pieces listed here split the route in two. A piece that is not listed is followed as
// unbroken track from Entry to Exit.
const AirPiece AIR_PIECES[] = {
    {"module:module_clean_jump_3", {{0, 0, 0}, {0, 0, 3}}},
    {"module:module_clean_jump_5", {{0, 0, 0}, {0, 0, 5}}},
    {"module:module_clean_jump_7", {{0, 0, 0}, {0, 0, 7}}},
    {"module:module_clean_drop_2", {{0, 0, 0}, {0, -2, 0.5f}}},
};

// The pointer leads into the constant table, so callers may keep it. Null is the ordinary answer
// for a piece whose track has no gap.
const AirStretch *air_stretch(const std::string &asset) {
    for (const AirPiece &piece : AIR_PIECES)
        if (asset == piece.asset) return &piece.air;
    return nullptr;
}

// `entry` and `exit` dereference the optional frames unchecked. That holds because `_place_chain`
// refuses an asset lacking either frame before it builds one of these.
struct PlacedPiece {
    std::string asset;
    std::string id;
    Transform3D transform;  // as the record stores it, so links are measured on what is built
    ConnectorFrames frames;
    Transform3D entry() const { return transform * *frames.entry; }
    Transform3D exit() const { return transform * *frames.exit; }
};

struct PlacedChain {
    std::string name;
    std::vector<PlacedPiece> pieces;
};

// Thrown inside the expander only, caught by `expand`.
struct ExpandError {
    std::string message;
};

// Never returns, so functions with a result may end on it without a return statement. The text
// reads "where: what", and `expand` puts the course number in front.
[[noreturn]] void fail(const std::string &where, const std::string &what) {
    throw ExpandError{where + ": " + what};
}

std::string piece_where(const std::string &chain, int index) {
    return "chain \"" + chain + "\", piece " + std::to_string(index);
}

// The scale acts along the attachment's own axes, before the rotation, so a long thin object keeps
// its shape when it is turned.
Transform3D degrees_transform(const Vector3 &at, const Vector3 &degrees, const Vector3 &scale) {
    const Basis basis = Basis::from_euler(degrees * RADIANS_PER_DEGREE).scaled_local(scale);
    return Transform3D(basis, at);
}

// The largest angle, in degrees, between the travel and up directions of two frames.
float frame_angle(const Transform3D &a, const Transform3D &b) {
    // Scale is removed first, so only directions are compared. Travel alone would miss a roll: a
    // deck banked 10 degrees has the same z axis, but its up axis gives the 10. The larger of the
    // two angles counts.
    const Basis p = a.basis.orthonormalized(), q = b.basis.orthonormalized();
    return std::max(p.z.angle_to(q.z), p.y.angle_to(q.y)) / RADIANS_PER_DEGREE;
}

// The points along a stretch every `step`, its ends included.
std::vector<Vector3> sampled(const std::vector<Vector3> &line, float step) {
    // With a step of 4, a line of length 10 gives points at 0, 4, 8 and 10. At length 8.3 the
    // sample at 8 would be only 0.3 before the end, so the points are 0, 4 and 8.3. A line of one
    // point gives that point once.
    std::vector<Vector3> points;
    if (line.empty()) return points;
    points.push_back(line.front());
    float length = 0.0f;
    for (std::size_t i = 1; i < line.size(); ++i) length += line[i - 1].distance_to(line[i]);
    // Both are distances from the start of the whole line, not of the current part, so the spacing
    // carries on round corners.
    float walked = 0.0f, next = step;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const Vector3 a = line[i - 1], b = line[i];
        const float part = a.distance_to(b);
        // Zero-length parts are skipped, which also keeps the division below from dividing by
        // zero. With parts of 3 and 5 and a step of 4, the sample falls (4 - 3) / 5 = 0.2 of the
        // way along the second part.
        while (part > 0.0f && next <= walked + part && next < length - LAST_SAMPLE_ROOM) {
            points.push_back(a + (b - a) * ((next - walked) / part));
            next += step;
        }
        walked += part;
    }
    if (line.size() > 1) points.push_back(line.back());
    return points;
}

// Serves one run. It keeps references to the script and the output, so both must outlive it.
class Expansion {
public:
    Expansion(const CourseScript &script, ExpandedCourse &out,
              std::function<const std::vector<Vector3> &(const std::string &)> centre_line)
        : _script(script), _out(out), _centre_line(std::move(centre_line)) {}

    void run() {
        Json objects = Json::array();
        for (const ScriptChain &chain : _script.chains) _place_chain(chain, objects);
        // Joins wait until every chain is placed, so a chain may join a piece of one that comes
        // later in the script, or of itself.
        for (const ScriptChain &chain : _script.chains)
            if (chain.join) _check_join(chain);
        _route();
        _portals(objects);

        Json level = Level::create_empty(LevelManager::level_title(_script.course));
        // Both stamps are a constant rather than the current time, so baking an unchanged script
        // again does not alter them.
        level["created_at"] = CourseExpander::COURSE_DATE;
        level["updated_at"] = CourseExpander::COURSE_DATE;
        level["lives"] = LevelManager::starting_lives(_script.course);
        level["music"] = "none";
        level["test_passed"] = true;
        level["objects"] = std::move(objects);
        // Validation sees the complete record, portals included, and its messages are gathered
        // into one error instead of stopping at the first.
        const ValidationResult valid = Level::validate(level);
        if (!valid.valid) {
            std::string all;
            for (const std::string &message : valid.errors) all += " " + message;
            fail("the level record", "does not validate:" + all);
        }
        _out.course = _script.course;
        _out.level = std::move(level);
        _out.bonus = _script.bonus;
    }

private:
    // Finds a piece by chain name and index, and fails with `what` naming the script entry at
    // fault. The reference points into `_chains`, so it must not be held across a push to that
    // vector.
    const PlacedPiece &_piece(const PieceRef &ref, const std::string &where, const char *what) {
        for (const PlacedChain &chain : _chains) {
            if (chain.name != ref.chain) continue;
            if (ref.piece < 0 || ref.piece >= int(chain.pieces.size()))
                fail(where, printed("%s names piece %d of chain \"%s\", which has %d pieces", what,
                                    ref.piece, ref.chain.c_str(), int(chain.pieces.size())));
            return chain.pieces[std::size_t(ref.piece)];
        }
        fail(where, printed("%s names chain \"%s\", which is not placed before this one", what,
                            ref.chain.c_str()));
    }

    // Pieces, attachments, checkpoints and portals share one set of ids. Default ids can meet:
    // attachment 0 of piece 1 in chain "a" is "a-1-0", and so is piece 0 of a chain named "a-1".
    void _unique(const std::string &id, const std::string &where) {
        if (!_ids.insert(id).second) fail(where, "a second object with the id \"" + id + "\"");
    }

    // A speed given in the script wins, even for an asset that is not animated. Without one,
    // animated assets take the script-wide speed and the others 1.0.
    double _speed(const std::string &asset, const std::optional<double> &given) const {
        if (given) return *given;
        return Catalog::is_animated(asset) ? _script.animation_speed : 1.0;
    }

    // Appends each piece's record, then its attachments, then its checkpoint. Every piece after
    // the first is snapped to the one before it; the first follows the chain's start rule.
    void _place_chain(const ScriptChain &chain, Json &objects) {
        PlacedChain placed{chain.name, {}};
        for (std::size_t i = 0; i < chain.pieces.size(); ++i) {
            const ScriptPiece &piece = chain.pieces[i];
            const std::string where = piece_where(chain.name, int(i));
            if (!Catalog::has_asset(piece.asset))
                fail(where, "\"" + piece.asset + "\" is not in the asset catalog");
            const ConnectorFrames frames = EditorCourseTools::connectors(piece.asset);
            if (!frames.entry || !frames.exit)
                fail(where, "\"" + piece.asset + "\" has no Entry and Exit to chain by");

            Transform3D place;
            if (i > 0) {
                const PlacedPiece &previous = placed.pieces.back();
                place = _connect(previous, piece.asset, where, "the piece before it");
                // The id is spelled out here because the new piece has none yet. It must match the
                // one built below, or the link would name an object that does not exist.
                _out.course_links.push_back(
                    {previous.id, chain.name + "-" + std::to_string(i), false});
            } else if (chain.start.kind == ChainStart::Kind::POSITION) {
                place = Transform3D(
                    Basis::from_axis_angle(Vector3::up(),
                                           float(chain.start.heading_degrees) * RADIANS_PER_DEGREE),
                    chain.start.position);
            } else if (chain.start.kind == ChainStart::Kind::AFTER) {
                const PlacedPiece &anchor = _piece(chain.start.after, where, "\"after\"");
                place = _connect(anchor, piece.asset, where, "its anchor");
                if (chain.start.ahead > 0.0) {
                    // An opening, not a connection: no Entry meets the anchor's Exit.
                    const Basis along = anchor.exit().basis.orthonormalized();
                    // The snapped place is moved along the anchor's travel direction: an `ahead`
                    // of 4 leaves an opening of 4 units. The axis has unit length, so a scaled
                    // anchor does not stretch the distance.
                    place.origin += along.z * float(chain.start.ahead);
                } else {
                    // Only a start that really meets the anchor's Exit counts as a link.
                    _out.course_links.push_back({anchor.id, chain.name + "-0", false});
                }
            }

            const std::string id = chain.name + "-" + std::to_string(i);
            _unique(id, where);
            Json record = Level::create_object(piece.asset, place, id);
            record["animation_speed"] = _speed(piece.asset, piece.speed);
            // Later pieces snap onto the stored transform, the one the course is built from.
            const Transform3D stored = Level::object_transform(record);
            // The record is moved away here, which is why its transform is read back beforehand.
            objects.push_back(std::move(record));
            placed.pieces.push_back({piece.asset, id, stored, frames});

            for (std::size_t k = 0; k < piece.attach.size(); ++k)
                objects.push_back(_attachment(piece.attach[k], stored, id + "-" + std::to_string(k),
                                              where + ", attachment " + std::to_string(k)));
            if (piece.checkpoint) {
                // Measured from the stored Entry, with scale removed, so the checkpoint stands
                // CHECKPOINT_IN along the direction of travel whatever the piece's scale.
                const Transform3D entry = placed.pieces.back().entry();
                const Basis basis = entry.basis.orthonormalized();
                const std::string checkpoint_id = id + "-checkpoint";
                _unique(checkpoint_id, where);
                objects.push_back(Level::create_object(
                    Catalog::CHECKPOINT_ID,
                    Transform3D(basis, entry.origin + basis.z * CourseExpander::CHECKPOINT_IN),
                    checkpoint_id));
            }
        }
        // The chain becomes visible to `_piece` only now, so its own start cannot be anchored to
        // itself. It also means no `anchor` reference is in use when the vector grows.
        _chains.push_back(std::move(placed));
    }

    Transform3D _connect(const PlacedPiece &after, const std::string &asset,
                         const std::string &where, const char *what) {
        const PlacementResult snapped =
            EditorCourseTools::connect_after(after.asset, after.transform, asset);
        if (!snapped.connected)
            fail(where, "\"" + asset + "\" cannot be joined after " + what + " (\"" + after.asset +
                            "\": track and tube do not join)");
        return snapped.transform;
    }

    // Builds the record of one object that rides on a piece. `id` is only the default; an id given
    // in the script replaces it.
    Json _attachment(const ScriptAttachment &a, const Transform3D &piece, const std::string &id,
                     const std::string &where) {
        if (!Catalog::has_asset(a.asset))
            fail(where, "\"" + a.asset + "\" is not in the asset catalog");
        if (a.asset == Catalog::START_ID || a.asset == Catalog::FINISH_ID ||
            a.asset == Catalog::PLAYER_ID)
            fail(where, "\"" + a.asset + "\" is placed by the baker itself");
        const std::string object_id = a.id.empty() ? id : a.id;
        _unique(object_id, where);
        // The offset is in the piece's frame, so the attachment moves, turns and scales with the
        // stored piece.
        Json record = Level::create_object(
            a.asset, piece * degrees_transform(a.at, a.rotation_degrees, a.scale), object_id);
        record["animation_speed"] = _speed(a.asset, a.speed);
        const std::vector<SettingsField> fields = Catalog::settings_fields(a.asset);
        // Each setting must be a known key of this asset and hold a value its field accepts. The
        // first that fails ends the expansion, and the message lists the keys that would have been
        // accepted.
        for (auto it = a.settings.begin(); it != a.settings.end(); ++it) {
            const SettingsField *field = nullptr;
            for (const SettingsField &known : fields)
                if (known.key == it.key()) field = &known;
            if (!field) {
                std::string keys;
                for (const SettingsField &known : fields)
                    keys += (keys.empty() ? "" : ", ") + known.key;
                fail(where, "\"" + a.asset + "\" has no setting \"" + it.key() +
                                "\" (it has: " + (keys.empty() ? "none" : keys) + ")");
            }
            if (!Level::setting_is_valid(it.value(), *field))
                fail(where, "setting \"" + it.key() + "\" of \"" + a.asset + "\" cannot be " +
                                engine::canonical_json(it.value()));
            record[it.key()] = it.value();
        }
        return record;
    }

    // Nothing is moved to close a loop: the last Exit must already lie on the target's Entry
    // within both limits. Values equal to a limit pass.
    void _check_join(const ScriptChain &chain) {
        const std::string where = "chain \"" + chain.name + "\", join";
        const PlacedPiece &last = _placed(chain.name).pieces.back();
        const PlacedPiece &target = _piece(*chain.join, where, "\"join\"");
        const Transform3D exit = last.exit(), entry = target.entry();
        const float distance = exit.origin.distance_to(entry.origin);
        const float angle = frame_angle(exit, entry);
        if (distance > CourseExpander::JOIN_DISTANCE || angle > CourseExpander::JOIN_DEGREES)
            fail(where, printed("the last Exit misses the Entry of %s/%d by %.3f m and %.2f "
                                "degrees (at most %.2f m and %.1f degrees)",
                                chain.join->chain.c_str(), chain.join->piece, distance, angle,
                                CourseExpander::JOIN_DISTANCE, CourseExpander::JOIN_DEGREES));
        // The true flag sets a join apart from the links made while placing, which carry false.
        _out.course_links.push_back({last.id, target.id, true});
    }

    const PlacedChain &_placed(const std::string &name) const {
        for (const PlacedChain &chain : _chains)
            if (chain.name == name) return chain;
        fail("route", "no chain \"" + name + "\"");
    }

    // Index of the point, which is not added again when it is where the route already is.
    int _add_point(const Vector3 &point, bool merge) {
        // Returns an index because the route's gaps refer to points by position. When an Exit at z
        // = 10 is followed by an Entry at z = 10.0004, merging gives both the same index. Without
        // `merge` the point is added even if it repeats the last one.
        std::vector<Vector3> &points = _out.route_points;
        if (merge && !points.empty() && points.back().distance_to(point) < SAME_POINT)
            return int(points.size()) - 1;
        points.push_back(point);
        return int(points.size()) - 1;
    }

    // The piece's stretches on the track, in course space; the ball flies between two of them.
    std::vector<std::vector<Vector3>> _stretches(const PlacedPiece &piece) {
        const Vector3 entry = piece.frames.entry->origin, exit = piece.frames.exit->origin;
        std::vector<std::vector<Vector3>> local;
        // A jump whose landing is its Exit gets a second stretch of just that point. The drop
        // lands short of its Exit, so its second stretch runs from the landing to the Exit.
        if (const AirStretch *air = air_stretch(piece.asset)) {
            local.push_back({entry, air->lip});
            if (air->landing.distance_to(exit) < SAME_POINT)
                local.push_back({exit});
            else
                local.push_back({air->landing, exit});
        } else {
            // This is a copy, so adding the ends below leaves the cached line untouched. An asset
            // without a centre line ends up with the straight from Entry to Exit.
            std::vector<Vector3> line = _centre_line(piece.asset);
            if (line.empty() || line.front().distance_to(entry) > SAME_POINT)
                line.insert(line.begin(), entry);
            if (line.back().distance_to(exit) > SAME_POINT) line.push_back(exit);
            local.push_back(std::move(line));
        }
        // Ends are compared in the piece's frame above; only the finished stretches are moved into
        // course space.
        for (std::vector<Vector3> &stretch : local)
            for (Vector3 &p : stretch) p = piece.transform.xform(p);
        return local;
    }

    // Walks the segments in order, each piece from `from` to `to` inclusive, and writes the route
    // points and the gaps between them. An empty route in the script means the whole first chain.
    void _route() {
        std::vector<RouteSegment> route = _script.route;
        if (route.empty())
            route.push_back(
                {_chains.front().name, 0, int(_chains.front().pieces.size()) - 1, false});
        for (std::size_t s = 0; s < route.size(); ++s) {
            const RouteSegment &segment = route[s];
            const std::string where = "route segment " + std::to_string(s);
            const PlacedChain &chain = _placed(segment.chain);
            if (segment.to >= int(chain.pieces.size()))
                fail(where, printed("\"to\" is %d but chain \"%s\" has %d pieces", segment.to,
                                    chain.name.c_str(), int(chain.pieces.size())));
            bool first_of_segment = true;
            for (int i = segment.from; i <= segment.to; ++i) {
                const PlacedPiece &piece = chain.pieces[std::size_t(i)];
                bool first_of_piece = true;
                int previous_end = -1;
                for (const std::vector<Vector3> &stretch : _stretches(piece)) {
                    const std::vector<Vector3> points =
                        sampled(stretch, CourseExpander::ROUTE_STEP);
                    // Stays -1 until the stretch's first point is in the route; a transit adds
                    // that point itself.
                    int begin = -1;
                    if (first_of_segment && s > 0) {
                        // Copied rather than referenced, because adding points may reallocate the
                        // vector it comes from.
                        const Vector3 end = _out.route_points.back();
                        const float gap = end.distance_to(points.front());
                        if (segment.transit) {
                            // Taken before any points across are added, so the recorded gap spans
                            // from the old end to the new start, with those points in between.
                            const int from = int(_out.route_points.size()) - 1;
                            if (segment.across) {
                                // The straight way over the modules, point by point.
                                const std::vector<Vector3> line =
                                    sampled({end, points.front()}, CourseExpander::ROUTE_STEP);
                                // Both ends are left out: the old end is already in the route and
                                // the new start is added next.
                                for (std::size_t k = 1; k + 1 < line.size(); ++k)
                                    _add_point(line[k], false);
                            }
                            // Not merged, so the gap has two different indexes even when both ends
                            // are at the same place.
                            begin = _add_point(points.front(), false);
                            _out.route_gaps.push_back({from, begin, "transit", segment.across});
                        } else if (segment.bridge) {
                            // Along the straight across the opening, with no gap recorded, so
                            // whatever bridges it must carry the ball as any track does.
                            const std::vector<Vector3> across =
                                sampled({end, points.front()}, CourseExpander::ROUTE_STEP);
                            // Again only the inner points. The far end is added below, as for an
                            // ordinary start.
                            for (std::size_t k = 1; k + 1 < across.size(); ++k)
                                _add_point(across[k], false);
                        } else if (gap > CourseExpander::JOIN_DISTANCE) {
                            fail(where, printed("starts %.2f m from where the route was (%s/%d); a "
                                                "route that jumps says \"via\": \"transit\" "
                                                "(or \"bridge\" over an opening it rolls across)",
                                                gap, segment.chain.c_str(), segment.from));
                        }
                    }
                    // A start within SAME_POINT of the last point reuses it. A wider step that is
                    // still within JOIN_DISTANCE is allowed but keeps both points.
                    if (begin < 0) begin = _add_point(points.front(), true);
                    // Only a later stretch of the same piece gets here, so the gap runs from the
                    // lip to the landing of one jump or drop.
                    if (!first_of_piece) _out.route_gaps.push_back({previous_end, begin, "jump"});
                    // Starts at 1 because the first point is already in. A landing of a single
                    // point adds nothing here.
                    for (std::size_t k = 1; k < points.size(); ++k) _add_point(points[k], false);
                    previous_end = int(_out.route_points.size()) - 1;
                    first_of_piece = false;
                    first_of_segment = false;
                }
            }
        }
        // These pointers stay valid because no chain is placed after the route. The portals need
        // them, so `_route` must run first.
        _first = &_placed(route.front().chain).pieces[std::size_t(route.front().from)];
        _last = &_placed(route.back().chain).pieces[std::size_t(route.back().to)];
    }

    // The Start Portal is offset in the first piece's own frame and turned half round about its up
    // axis. The Finish Portal is set back from the last piece's Exit against the direction of
    // travel, and raised along that Exit's up axis.
    void _portals(Json &objects) {
        const Transform3D start =
            _first->transform *
            Transform3D(Basis::from_axis_angle(Vector3::up(), PI),
                        Vector3(0, CourseExpander::START_Y, CourseExpander::START_Z));
        _unique("start", "the Start Portal");
        objects.push_back(Level::create_object(Catalog::START_ID, start, "start"));
        const Transform3D exit = _last->exit();
        const Basis basis = exit.basis.orthonormalized();
        _unique("finish", "the Finish Portal");
        objects.push_back(Level::create_object(
            Catalog::FINISH_ID,
            Transform3D(basis, exit.origin - basis.z * CourseExpander::FINISH_BACK +
                                   basis.y * CourseExpander::FINISH_UP),
            "finish"));
    }

    const CourseScript &_script;
    ExpandedCourse &_out;
    std::function<const std::vector<Vector3> &(const std::string &)> _centre_line;
    std::vector<PlacedChain> _chains;
    std::set<std::string> _ids;
    const PlacedPiece *_first = nullptr;
    const PlacedPiece *_last = nullptr;
};

}  // namespace

// Each asset's scene is read at most once per expander. The entry is made before loading, so a
// scene that fails to load or has no centre line is remembered as an empty line and not tried
// again.
const std::vector<Vector3> &CourseExpander::_centre_line(const std::string &asset) {
    if (auto it = _centre_lines.find(asset); it != _centre_lines.end()) return it->second;
    std::vector<Vector3> &line = _centre_lines[asset];
    auto scene = engine::ResourceLoader::instance().load_scene(Catalog::scene_path(asset));
    std::unique_ptr<engine::Node> root(scene ? scene->instantiate() : nullptr);
    if (root && root->has_meta("centre_line")) {
        const engine::Variant meta = root->get_meta("centre_line");
        if (const auto *points = meta.get_if<engine::VariantArray>())
            for (const engine::Variant &p : *points)
                if (const auto *v = p.get_if<Vector3>()) line.push_back(*v);
    }
    return line;
}

bool CourseExpander::expand(const CourseScript &script, ExpandedCourse &out, std::string &error) {
    // Results of an earlier call are dropped first, since the expansion appends to the lists in
    // `out`.
    out = ExpandedCourse{};
    try {
        Expansion(script, out, [this](const std::string &asset) -> const std::vector<Vector3> & {
            return _centre_line(asset);
        }).run();
    } catch (const ExpandError &e) {
        // The course number is padded to two digits, so a message starts like "course 07, chain
        // "a", piece 2: ". Exceptions of other types are not caught here.
        error = printed("course %02d, ", script.course) + e.message;
        // Links and route points are written as the work goes on, so a failure halfway would
        // otherwise leave part of a course behind.
        out = ExpandedCourse{};
        return false;
    }
    error.clear();
    return true;
}

}  // namespace velmora::baker
