/*
 * Derives the height below which the ball is lost from what the course draws, and answers the
 * ball's two hooks. Measuring happens in _ready or at the first position query, whichever comes
 * first.
 */
#include "game/play/fixed_course_root.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/visual_instance_3d.h"
#include "game/play/gameplay_hud.h"

namespace velmora {

namespace {

void lowest_point(const engine::Node *node, float &lowest) {
    if (node->name() == "Scenery" || dynamic_cast<const Ball *>(node)) return;
    if (auto *visual = dynamic_cast<const engine::VisualInstance3D *>(node)) {
        const engine::AABB box = visual->get_global_aabb();
        // A box without size would otherwise enter its bare position as a lowest point.
        if (box.size.length_squared() > 0.0f) lowest = std::min(lowest, box.position.y);
    }
    for (const engine::Node *child : node->children()) lowest_point(child, lowest);
}

}  // namespace

void FixedCourseRoot::_ready() {
    if (!_measured) measure();
}

void FixedCourseRoot::measure() {
    float lowest = std::numeric_limits<float>::infinity();
    lowest_point(this, lowest);
    // A lowest point of -5 gives -25; if nothing was measured, lowest is still infinite and the
    // far fallback applies.
    _death_floor = std::isfinite(lowest) ? lowest - DEATH_FLOOR_MARGIN : -1.0e9f;
    _measured = true;
}

bool FixedCourseRoot::community_should_player_die(const engine::Vector3 &position) {
    if (!_measured) measure();
    return position.y < _death_floor;
}

bool FixedCourseRoot::community_player_died() {
    auto *ball = find_child_of_type<Ball>();
    GameplayHud *hud = ball ? ball->hud() : nullptr;
    return hud ? hud->consume_life() : true;
}

}  // namespace velmora
