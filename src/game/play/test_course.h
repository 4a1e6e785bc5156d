// A short course built in code, so course play can be played and measured before the fixed
// courses exist: a straight deck from the Start Portal, a 90-degree right turn, a deck with a
// checkpoint, a 3 m slope down, a kicker before a 3 m gap, and a landing deck with the Finish
// Portal. 4 m wide wooden decks float in the sky above a layer of clouds.
//
// The root carries the course's route (meta "route_points", centre-line points on the track in
// the root's frame, Start to Finish). Outside the course table it is a practice page with
// unlimited lives; the autopilot's --as-course plays it as a course of the table.
#pragma once

#include <string>
#include <vector>

#include "engine/math/vector3.h"

namespace engine {
class Node;
class StaticBody3D;
}  // namespace engine

namespace velmora {

class FixedCourseRoot;

class TestCourse {
public:
    static constexpr float DECK_WIDTH = 4.0f;
    static constexpr float DECK_THICKNESS = 0.5f;
    static constexpr float GAP_LENGTH = 3.0f;

    static FixedCourseRoot *build();
    // The centre line from the Start to the Finish, on the track's surface.
    static std::vector<engine::Vector3> route();
    // Where the course's checkpoint and Finish Portal stand.
    static engine::Vector3 checkpoint_position();
    static engine::Vector3 finish_position();
    // One straight deck of the course's kind whose top runs along the centre line from `from`
    // to `to`, with dark trims along its edges when asked (tests build small courses of them).
    static engine::StaticBody3D *deck(engine::Node *parent, const std::string &name,
                                      engine::Vector3 from, engine::Vector3 to, bool trims = true);
};

}  // namespace velmora
