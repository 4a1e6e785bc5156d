// The root of a course page built by the project (the fixed courses, the test course): answers
// the ball's two course hooks with the same rule as community courses. The ball is lost below
// the course's lowest point minus DEATH_FLOOR_MARGIN, measured once when the course is ready
// from everything it draws except its "Scenery" (clouds far below) and the player; a lost life
// is spent on the ball's HUD.
#pragma once

#include "engine/core/node_3d.h"
#include "game/play/ball.h"

namespace velmora {

class FixedCourseRoot : public engine::Node3D, public BallCoursePage {
public:
    static constexpr float DEATH_FLOOR_MARGIN = 20.0f;

    bool community_should_player_die(const engine::Vector3 &position) override;
    bool community_player_died() override;

    // The height below which the ball is lost (valid once the course is ready).
    float death_floor() const { return _death_floor; }
    // Measures the course again (after pieces were added or moved).
    void measure();

    const char *class_name() const override { return "FixedCourseRoot"; }

protected:
    void _ready() override;

private:
    float _death_floor = -1.0e9f;
    bool _measured = false;
};

}  // namespace velmora
