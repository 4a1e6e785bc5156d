/*
 * Reads a course script from JSON into plain structs and refuses whatever has the wrong shape,
 * range or member name. load reads the file and hands the parsed value to parse, which walks down
 * through chains, pieces and attachments, then the route and the bonus settings. The first thing
 * found wrong throws a ScriptError carrying its place in the script; parse turns that into an
 * error text and an empty result, so no half-read script gets out. References to chains and pieces
 * are checked for form only, not looked up.
 */
#include "course_script.h"

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string_view>

#include "game/core/level_manager.h"
#include "printed.h"

namespace velmora::baker {

namespace {

using engine::Json;
using engine::Vector3;

// Thrown inside the parser only, caught by `parse`: the message says where and what.
struct ScriptError {
    std::string message;
};

// An empty where leaves out the prefix, so the message is the bare text; otherwise the place and a
// colon go in front. It never returns, so code after a failed check can rely on what was checked.
[[noreturn]] void fail(const std::string &where, const std::string &what) {
    throw ScriptError{where.empty() ? what : where + ": " + what};
}

// Reports the first member outside the known list. A new script key has to be added to the list at
// the matching call as well as read there, or scripts that use it are refused.
void only_members(const Json &object, std::initializer_list<std::string_view> known,
                  const std::string &where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        bool found = false;
        for (std::string_view key : known) found = found || it.key() == key;
        if (!found) fail(where, "unknown member \"" + it.key() + "\"");
    }
}

const Json &object_of(const Json &value, const std::string &where) {
    if (!value.is_object()) fail(where, "must be an object");
    return value;
}

double number(const Json &value, const std::string &where, const char *what, double low,
              double high) {
    // Finiteness is tested first because a NaN compares false with both bounds and would slip
    // through the range check below.
    if (!value.is_number() || !std::isfinite(value.get<double>()))
        fail(where, std::string(what) + " must be a number");
    const double n = value.get<double>();
    if (n < low || n > high)
        fail(where, printed("%s must lie between %g and %g (found %g)", what, low, high, n));
    return n;
}

int whole(const Json &value, const std::string &where, const char *what, int low, int high) {
    if (!value.is_number_integer()) fail(where, std::string(what) + " must be a whole number");
    // Held in 64 bits until the range check has passed, so a number too large for an int is
    // refused with its own value in the message instead of being narrowed into one that looks
    // valid.
    const long long n = value.get<long long>();
    if (n < low || n > high)
        fail(where, printed("%s must lie between %d and %d (found %lld)", what, low, high, n));
    return int(n);
}

std::string text(const Json &value, const std::string &where, const char *what) {
    if (!value.is_string() || value.get<std::string>().empty())
        fail(where, std::string(what) + " must be a non-empty text");
    return value.get<std::string>();
}

Vector3 vector(const Json &value, const std::string &where, const char *what) {
    if (!value.is_array() || value.size() != 3)
        fail(where, std::string(what) + " must be a list of three numbers");
    float c[3];
    for (int i = 0; i < 3; ++i) c[i] = float(number(value[i], where, what, -100000.0, 100000.0));
    return Vector3(c[0], c[1], c[2]);
}

// Chain names become part of object ids, so they keep to letters, digits, "_" and "-".
bool plain_name(const std::string &name) {
    if (name.empty() || name.size() > 32) return false;
    // The cast is needed because isalnum is undefined for a negative char, which a byte of
    // non-ASCII text can be.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    return true;
}

// Splits at the last slash: "main/12" becomes chain "main", piece 12, while "main/" and "/3" are
// refused. "a/b/3" splits into "a/b" and 3, and since plain_name accepts no slash, that can match
// no chain.
PieceRef piece_ref(const Json &value, const std::string &where, const char *what) {
    const std::string ref = text(value, where, what);
    const auto slash = ref.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == ref.size())
        fail(where,
             std::string(what) + " must name a piece as \"chain/index\", not \"" + ref + "\"");
    PieceRef result;
    result.chain = ref.substr(0, slash);
    const std::string index = ref.substr(slash + 1);
    for (char c : index)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            fail(where, std::string(what) + " must end in a piece index: \"" + ref + "\"");
    // With at most four digits stoi cannot overflow. Leading zeros count towards them: "0012"
    // passes as 12 and "00012" is refused.
    if (index.size() > 4) fail(where, std::string(what) + " has too large an index: " + ref);
    result.piece = std::stoi(index);
    return result;
}

ScriptAttachment attachment(const Json &value, const std::string &where) {
    object_of(value, where);
    only_members(value, {"asset", "at", "rotation", "scale", "speed", "settings", "id"}, where);
    ScriptAttachment a;
    if (!value.contains("asset")) fail(where, "an attachment needs \"asset\"");
    a.asset = CourseScript::asset_id(text(value["asset"], where, "\"asset\""));
    if (!value.contains("at")) fail(where, "an attachment needs \"at\"");
    a.at = vector(value["at"], where, "\"at\"");
    if (value.contains("rotation"))
        a.rotation_degrees = vector(value["rotation"], where, "\"rotation\"");
    if (value.contains("scale")) {
        a.scale = vector(value["scale"], where, "\"scale\"");
        // vector alone lets zero and negative components through; this bound keeps out flattened
        // and mirrored attachments. A script's 0.01 narrows to the same float as the bound and so
        // passes.
        if (a.scale.x < 0.01f || a.scale.y < 0.01f || a.scale.z < 0.01f || a.scale.x > 100.0f ||
            a.scale.y > 100.0f || a.scale.z > 100.0f)
            fail(where, "\"scale\" must lie between 0.01 and 100 on each axis");
    }
    if (value.contains("speed")) a.speed = number(value["speed"], where, "\"speed\"", 0.1, 4.0);
    if (value.contains("settings")) a.settings = object_of(value["settings"], where + ", settings");
    if (value.contains("id")) {
        a.id = text(value["id"], where, "\"id\"");
        if (!plain_name(a.id))
            fail(where, "\"id\" keeps to letters, digits, \"_\" and \"-\" (at most 32): " + a.id);
    }
    return a;
}

ScriptPiece piece(const Json &value, const std::string &where) {
    ScriptPiece p;
    // The short form: "module_clean_deck" alone gives the asset "module:module_clean_deck" with no
    // speed of its own, no checkpoint and nothing attached.
    if (value.is_string()) {
        p.asset = CourseScript::asset_id(text(value, where, "a piece"));
        return p;
    }
    object_of(value, where);
    only_members(value, {"piece", "speed", "checkpoint", "attach"}, where);
    if (!value.contains("piece")) fail(where, "needs \"piece\"");
    p.asset = CourseScript::asset_id(text(value["piece"], where, "\"piece\""));
    if (value.contains("speed")) p.speed = number(value["speed"], where, "\"speed\"", 0.1, 4.0);
    if (value.contains("checkpoint")) {
        if (!value["checkpoint"].is_boolean()) fail(where, "\"checkpoint\" must be true or false");
        p.checkpoint = value["checkpoint"].get<bool>();
    }
    if (value.contains("attach")) {
        if (!value["attach"].is_array()) fail(where, "\"attach\" must be a list");
        for (std::size_t i = 0; i < value["attach"].size(); ++i)
            p.attach.push_back(
                attachment(value["attach"][i], where + ", attachment " + std::to_string(i)));
    }
    return p;
}

ChainStart chain_start(const Json &value, const std::string &where) {
    ChainStart start;
    if (value.is_string()) {
        if (value.get<std::string>() != "origin")
            fail(where, "\"start\" is \"origin\", {\"after\": ...} or {\"position\": ...}");
        return start;
    }
    object_of(value, where + ", start");
    // "after" is looked for first and each form has its own member list, so a start holding both
    // "after" and "position" is refused with "position" as the unknown member. "ahead" beside
    // "position" fails the same way.
    if (value.contains("after")) {
        only_members(value, {"after", "ahead"}, where + ", start");
        start.kind = ChainStart::Kind::AFTER;
        start.after = piece_ref(value["after"], where, "\"after\"");
        if (value.contains("ahead"))
            start.ahead = number(value["ahead"], where, "\"ahead\"", 0.0, 16.0);
        return start;
    }
    only_members(value, {"position", "heading"}, where + ", start");
    if (!value.contains("position")) fail(where, "\"start\" needs \"after\" or \"position\"");
    start.kind = ChainStart::Kind::POSITION;
    start.position = vector(value["position"], where, "\"position\"");
    if (value.contains("heading"))
        start.heading_degrees = number(value["heading"], where, "\"heading\"", -360.0, 360.0);
    return start;
}

ScriptChain chain(const Json &value, int index) {
    std::string where = "chain " + std::to_string(index);
    object_of(value, where);
    ScriptChain c;
    if (!value.contains("name")) fail(where, "needs \"name\"");
    // Errors name the chain by its index, counted from 0, until the name has been checked, and by
    // name from then on. Reading the name before only_members runs lets a misspelt key be reported
    // under chain "main" rather than chain 0.
    c.name = text(value["name"], where, "\"name\"");
    if (!plain_name(c.name))
        fail(where, "\"name\" keeps to letters, digits, \"_\" and \"-\" (at most 32): " + c.name);
    where = "chain \"" + c.name + "\"";
    only_members(value, {"name", "start", "pieces", "join"}, where);
    if (value.contains("start")) c.start = chain_start(value["start"], where);
    if (!value.contains("pieces") || !value["pieces"].is_array() || value["pieces"].empty())
        fail(where, "needs a non-empty list \"pieces\"");
    for (std::size_t i = 0; i < value["pieces"].size(); ++i)
        c.pieces.push_back(piece(value["pieces"][i], where + ", piece " + std::to_string(i)));
    if (value.contains("join")) c.join = piece_ref(value["join"], where, "\"join\"");
    return c;
}

RouteSegment route_segment(const Json &value, int index) {
    const std::string where = "route segment " + std::to_string(index);
    object_of(value, where);
    only_members(value, {"chain", "from", "to", "via"}, where);
    RouteSegment s;
    if (!value.contains("chain") || !value.contains("from") || !value.contains("to"))
        fail(where, "needs \"chain\", \"from\" and \"to\"");
    s.chain = text(value["chain"], where, "\"chain\"");
    s.from = whole(value["from"], where, "\"from\"", 0, 9999);
    s.to = whole(value["to"], where, "\"to\"", 0, 9999);
    // Equal ends are allowed and mean a segment of one piece: 3 to 3 passes, 3 to 2 is refused.
    if (s.to < s.from) fail(where, "\"to\" comes before \"from\"");
    if (value.contains("via")) {
        // "across" is a kind of transit and sets both flags, so code that tests transit alone
        // covers it too. "bridge" sets only its own flag, and without "via" all three stay false.
        if (value["via"] == "transit" || value["via"] == "across") {
            s.transit = true;
            s.across = value["via"] == "across";
        } else if (value["via"] == "bridge") {
            s.bridge = true;
        } else {
            fail(where, "\"via\" is \"transit\", \"bridge\" or \"across\"");
        }
    }
    return s;
}

BonusSettings bonus_settings(const Json &value) {
    const std::string where = "bonus";
    object_of(value, where);
    only_members(
        value,
        {"fall_respawn_distance", "fall_check_interval", "speed_limit", "route_probe_stride"},
        where);
    // The ranges are the controller's own; a value outside would be clamped there silently.
    BonusSettings b;
    // Members left out keep the struct's defaults: {"speed_limit": 40} changes the limit and
    // leaves the stride at 4.
    if (value.contains("fall_respawn_distance"))
        b.fall_respawn_distance =
            number(value["fall_respawn_distance"], where, "\"fall_respawn_distance\"", 8, 80);
    if (value.contains("fall_check_interval"))
        b.fall_check_interval =
            number(value["fall_check_interval"], where, "\"fall_check_interval\"", 0.05, 1.0);
    if (value.contains("speed_limit"))
        b.speed_limit = number(value["speed_limit"], where, "\"speed_limit\"", 20, 90);
    if (value.contains("route_probe_stride"))
        b.route_probe_stride =
            whole(value["route_probe_stride"], where, "\"route_probe_stride\"", 1, 16);
    return b;
}

}  // namespace

// Any colon counts as a prefix already given, so applying this twice changes nothing.
std::string CourseScript::asset_id(const std::string &name) {
    return name.find(':') == std::string::npos ? "module:" + name : name;
}

std::optional<CourseScript> CourseScript::parse(const Json &value, std::string &error) {
    try {
        object_of(value, "the script");
        only_members(value, {"course", "animation_speed", "chains", "route", "bonus"}, "");
        CourseScript script;
        if (!value.contains("course")) fail("", "needs \"course\"");
        script.course = whole(value["course"], "", "\"course\"", 1, LevelManager::TOTAL_LEVELS);
        if (value.contains("animation_speed"))
            script.animation_speed =
                number(value["animation_speed"], "", "\"animation_speed\"", 0.1, 4.0);
        if (!value.contains("chains") || !value["chains"].is_array() || value["chains"].empty())
            fail("", "needs a non-empty list \"chains\"");
        std::set<std::string> names;
        for (std::size_t i = 0; i < value["chains"].size(); ++i) {
            script.chains.push_back(chain(value["chains"][i], int(i)));
            // Pieces are addressed as "chain/index", so a repeated name would make such a
            // reference ambiguous. insert gives false in second when the name was already there.
            if (!names.insert(script.chains.back().name).second)
                fail("chain \"" + script.chains.back().name + "\"", "a second chain of that name");
        }
        if (value.contains("route")) {
            if (!value["route"].is_array() || value["route"].empty())
                fail("", "\"route\" must be a non-empty list");
            for (std::size_t i = 0; i < value["route"].size(); ++i)
                script.route.push_back(route_segment(value["route"][i], int(i)));
        }
        if (value.contains("bonus")) {
            if (!LevelManager::is_bonus_level(script.course))
                fail("", "\"bonus\" belongs to the bonus course only");
            script.bonus = bonus_settings(value["bonus"]);
        } else if (LevelManager::is_bonus_level(script.course)) {
            // The bonus course gets the defaults when its script has no "bonus", so the field is
            // set exactly when the course is a bonus one. The scene builder goes by its presence
            // to decide whether to add the controller.
            script.bonus = BonusSettings{};
        }
        // Clears what an earlier attempt may have left, since a caller may test error for
        // emptiness as well as the result.
        error.clear();
        return script;
    } catch (const ScriptError &e) {
        error = e.message;
        return std::nullopt;
    }
}

// Every error set here starts with the path, which lets a caller see that the file is already
// named and not put it in front again.
std::optional<CourseScript> CourseScript::load(const std::string &path, std::string &error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const engine::JsonParseResult parsed = engine::parse_json(bytes);
    if (!parsed.ok) {
        error = path + ": not JSON: " + parsed.error;
        return std::nullopt;
    }
    std::optional<CourseScript> script = parse(parsed.value, error);
    if (!script) {
        // The course number, where the script gives one, helps when many scripts are baked.
        std::string course;
        // parse may have failed because the value is no object or its course no whole number, so
        // both are tested again before the number is read. A failure in course 7 then reads as the
        // path, " (course 07): " and the message from parse.
        if (parsed.value.is_object() && parsed.value.contains("course") &&
            parsed.value["course"].is_number_integer())
            course = printed(" (course %02d)", parsed.value["course"].get<int>());
        error = path + course + ": " + error;
    }
    return script;
}

}  // namespace velmora::baker
