// A short course assembled here as the fixed courses are baked: pieces of the kit snapped Exit
// to Entry, the Start, a checkpoint, a jump, a trap and the Finish placed by the starter rules,
// built by the community builder under "CourseContent", with the root metas the checks read. It
// stands in for a baked course when none is baked yet, and it is the course the checks must pass
// whatever the designers have made so far.
#pragma once

namespace velmora {
class FixedCourseRoot;
}

namespace velmora::test {

class FixtureCourse {
public:
    // The checks take it for a course of this number (Facile, where 3 m jumps begin).
    static constexpr int NUMBER = 9;

    // Needs the game's resources registered and the asset catalog installed. With `bonus` the
    // content lies under a bonus controller ("RunController") that carries the route too, as on
    // the bonus course.
    static FixedCourseRoot *build(bool bonus = false);
};

}  // namespace velmora::test
