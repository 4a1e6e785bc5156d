// A course script as read from courses/NN.json: chains of pieces, what each piece carries, the
// route and the bonus settings, checked for shape and range but not yet placed (that is the
// expander's work). Reading is strict: an unknown member is refused, so a misspelt key in a
// script is an error instead of a silently ignored wish.
//
//   std::string error;
//   std::optional<CourseScript> script = CourseScript::parse(json, error);
//   if (!script) fail(error);   // "chain \"main\", piece 3: ..."
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"
#include "engine/math/vector3.h"

namespace velmora::baker {

// A piece of a chain named "chain/index" in a script.
struct PieceRef {
    std::string chain;
    int piece = 0;
};

struct ScriptAttachment {
    std::string asset;
    engine::Vector3 at;
    engine::Vector3 rotation_degrees;  // YXZ, in the piece's frame
    engine::Vector3 scale{1, 1, 1};
    std::optional<double> speed;
    engine::Json settings = engine::Json::object();
    std::string id;  // empty: generated
};

struct ScriptPiece {
    std::string asset;  // a catalog asset id ("module:module_clean_deck")
    std::optional<double> speed;
    bool checkpoint = false;
    std::vector<ScriptAttachment> attach;
};

struct ChainStart {
    enum class Kind { ORIGIN, AFTER, POSITION };
    Kind kind = Kind::ORIGIN;
    PieceRef after;
    // With AFTER: the chain begins this far beyond the anchor's Exit, along it, leaving an open
    // stretch for the script to bridge (a fragile tile over a short gap).
    double ahead = 0.0;
    engine::Vector3 position;
    double heading_degrees = 0.0;
};

struct ScriptChain {
    std::string name;
    ChainStart start;
    std::vector<ScriptPiece> pieces;
    std::optional<PieceRef> join;
};

struct RouteSegment {
    std::string chain;
    int from = 0;
    int to = 0;
    bool transit = false;  // the ball is carried from the previous segment's end to this start
    bool bridge = false;   // the ball rolls straight across what the script laid over the opening
    // A transit crossed on modules the still track does not show carrying the ball (an unfolding
    // bridge, whose panels hang folded until a ball comes; a trampoline's bounce; a tilting
    // platform that leans down to the lower deck after it): a "transit"
    // gap marked "across", steered along the straight line from the previous segment's end.
    bool across = false;
};

struct BonusSettings {
    double fall_respawn_distance = 26.0;
    double fall_check_interval = 0.15;
    double speed_limit = 58.0;
    int route_probe_stride = 4;
};

struct CourseScript {
    static constexpr double DEFAULT_ANIMATION_SPEED = 1.0;

    int course = 0;
    double animation_speed = DEFAULT_ANIMATION_SPEED;
    std::vector<ScriptChain> chains;
    std::vector<RouteSegment> route;  // empty: the whole first chain
    std::optional<BonusSettings> bonus;

    // The script, or nothing with `error` saying where and what is wrong.
    static std::optional<CourseScript> parse(const engine::Json &script, std::string &error);
    // Reads and parses a script file; `error` names the file.
    static std::optional<CourseScript> load(const std::string &path, std::string &error);
    // "module_clean_deck" and "module:module_clean_deck" are the same piece; special modules
    // and the system assets keep their prefix.
    static std::string asset_id(const std::string &name);
};

}  // namespace velmora::baker
