// Expands a course script into what a fixed course is made of: an ordinary level record (every
// piece snapped onto the one before it with the editor's own `connect_after`, the attachments in
// course space, Start, Finish and checkpoints by the starter rules) and the course's route, its
// gaps and the links between pieces, which the scene carries for the checks and the autopilot.
//
//   CourseExpander expander;             // keeps each piece's centre line once it has read it
//   ExpandedCourse course;
//   std::string error;
//   if (!expander.expand(script, course, error)) fail(error);   // names chain and piece
//
// Deterministic: the same script gives the same record, ids and floats on every run. Needs the
// game's resources registered and the asset catalog installed; main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "course_script.h"
#include "engine/io/json.h"
#include "engine/math/vector3.h"

namespace velmora::baker {

struct RouteGap {
    int from = 0;  // route point indices; the ball is off the track between them
    int to = 0;
    std::string kind;  // "jump" or "transit"
    bool across = false;  // a transit crossed on modules, steered along its straight line
};

struct CourseLink {
    std::string exit;   // object id of the piece left
    std::string entry;  // object id of the piece entered
    bool join = false;
};

struct ExpandedCourse {
    int course = 0;
    engine::Json level;
    // The centre line on the track top, Start to Finish, in course space.
    std::vector<engine::Vector3> route_points;
    std::vector<RouteGap> route_gaps;
    std::vector<CourseLink> course_links;
    std::optional<BonusSettings> bonus;
};

class CourseExpander final {
public:
    // The Start stands this far in the first piece's frame, turned half round.
    static constexpr float START_Y = 0.13f;
    static constexpr float START_Z = -7.3f;
    // The Finish stands this far back from the last Exit and this far up.
    static constexpr float FINISH_BACK = 1.7f;
    static constexpr float FINISH_UP = 0.13f;
    static constexpr float CHECKPOINT_IN = 1.0f;
    static constexpr float ROUTE_STEP = 2.0f;
    // A join or a route segment meets where it should within these.
    static constexpr float JOIN_DISTANCE = 0.05f;
    static constexpr float JOIN_DEGREES = 1.0f;
    // The dates every fixed course carries, so the record is the same on every run.
    static constexpr const char *COURSE_DATE = "2026-12-01T12:00:00";

    // False with `error` (chain, piece and what) when the script cannot be expanded.
    bool expand(const CourseScript &script, ExpandedCourse &out, std::string &error);

private:
    // The piece's centre line in its own frame, Entry to Exit; empty for a straight piece.
    const std::vector<engine::Vector3> &_centre_line(const std::string &asset);

    std::map<std::string, std::vector<engine::Vector3>> _centre_lines;
};

}  // namespace velmora::baker
