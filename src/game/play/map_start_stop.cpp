/*
 * Runs one portal as the start or the finish of a course. The role is fixed the first time the
 * node enters the tree with its area present. A start portal then makes a single deferred call
 * that opens the run. A finish portal holds one candidate body, tests it on physics steps, and
 * hands over to a coroutine once the crossing counts. _finish_started is the latch between those
 * stages and is not cleared here, so a portal finishes at most once.
 */
#include "game/play/map_start_stop.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/physics/area_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "game/core/audio_manager.h"
#include "game/core/level_manager.h"
#include "game/play/ball.h"
#include "game/services/interstitial_ads.h"

namespace velmora {

// A plain substring test on a lowered copy: "Map_Finish2" becomes "map_finish2" and matches, while
// an empty name gives a start portal.
bool MapStartStop::is_finish_name(std::string_view name) {
    std::string lowered(name);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for non-ASCII bytes.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    for (const char *word : {"stop", "finish", "goal"})
        if (lowered.find(word) != std::string::npos) return true;
    return false;
}

// Height is ignored. From (-2, 0.3) to (2, 0.3) in x and z, t is 8 / 16 = 0.5 and the closest
// point is (0, 0.3). Its squared distance 0.09 is within 0.25, so the crossing passes although
// both samples lie 2 m out.
bool MapStartStop::crossing_passes(const engine::Vector3 &previous,
                                   const engine::Vector3 &current) {
    const float ax = previous.x, az = previous.z;
    const float bx = current.x, bz = current.z;
    const float dx = bx - ax, dz = bz - az;
    const float length_squared = dx * dx + dz * dz;
    float px = bx, pz = bz;
    // Below 1 mm of movement the current point is tested by itself, which also keeps the division
    // away from zero.
    if (length_squared >= 0.001f * 0.001f) {
        // The clamp keeps the point on the segment: from x = 1 to x = 3, t would be -0.5 and reach
        // the centre behind the ball; clamped to 0, the distance stays 1 and fails.
        const float t = std::clamp(-(ax * dx + az * dz) / length_squared, 0.0f, 1.0f);
        px = ax + dx * t;
        pz = az + dz * t;
    }
    return px * px + pz * pz <= FINISH_SAFE_SURFACE_RADIUS * FINISH_SAFE_SURFACE_RADIUS;
}

engine::Area3D *MapStartStop::_area() const {
    return get_node<engine::Area3D>("FinishArea");
}

void MapStartStop::_enter_tree() {
    set_physics_process(false);
    engine::Area3D *area = _area();
    _has_area = area != nullptr;
    if (!area) return;
    // Guards against a second entry into the tree, which would otherwise connect the events twice
    // or restart the run. A rename after this point no longer changes the role.
    if (!_role_set) {
        _role_set = true;
        _finish_role = is_finish_name(name());
        if (_finish_role) {
            // Connected here, not where the portal is built, so a packed copy of a course (its
            // portal stored node by node) still sees the ball arrive.
            area->body_entered.connect(this, &MapStartStop::_on_finish_area_body_entered);
            area->body_exited.connect(this, &MapStartStop::_on_finish_area_body_exited);
        } else {
            call_deferred([weak = engine::WeakRef<MapStartStop>(this)] {
                if (weak && weak->is_inside_tree()) weak->_start_run();
            });
        }
    }
    area->set_monitoring(_finish_role);
    area->set_monitorable(_finish_role);
}

void MapStartStop::_start_run() {
    engine::Node *page = tree()->current_scene();
    if (page) {
        if (auto *audio = services().find<AudioManager>())
            audio->start_for_scene(page->scene_file_path());
    }
    if (auto *levels = services().find<LevelManager>()) levels->begin_current_level_run();
    _run_started_at = tree()->clock().seconds();
}

void MapStartStop::_on_finish_area_body_entered(engine::Node3D *body) {
    if (!_finish_role || _finish_started || !body || !body->is_in_group(Ball::GROUP)) return;
    // A second ball is ignored while the first is still in the tree; a candidate that has left it
    // may be replaced.
    if (_finish_candidate && _finish_candidate->is_inside_tree()) return;
    _finish_candidate = engine::WeakRef<engine::Node3D>(body);
    _candidate_previous_local_position =
        global_transform().affine_inverse().xform(body->global_position());
    // Switched on before the test, because the test may begin the finish and switch it off again.
    set_physics_process(true);
    _contact_test();
}

void MapStartStop::_on_finish_area_body_exited(engine::Node3D *body) {
    if (_finish_started || !body || _finish_candidate.get() != body) return;
    _drop_candidate();
}

void MapStartStop::_drop_candidate() {
    _finish_candidate = {};
    set_physics_process(false);
}

void MapStartStop::_physics_process(double delta) {
    (void)delta;
    if (_finish_candidate) _contact_test();
}

void MapStartStop::_contact_test() {
    if (_finish_started) {
        set_physics_process(false);
        return;
    }
    engine::Node3D *candidate = _finish_candidate.get();
    if (!candidate || candidate->is_queued_for_deletion() || !candidate->is_inside_tree()) {
        _drop_candidate();
        return;
    }
    // Working in the portal's own frame lets the centre test hold for a portal that is moved or
    // turned.
    const engine::Vector3 local =
        global_transform().affine_inverse().xform(candidate->global_position());
    if (auto *rigid = dynamic_cast<engine::RigidBody3D *>(candidate)) {
        auto *stone = get_node<engine::StaticBody3D>(STONE_BODY_PATH);
        if (stone) {
            const auto touching = rigid->get_colliding_bodies();
            if (std::find(touching.begin(), touching.end(), stone) != touching.end() &&
                crossing_passes(_candidate_previous_local_position, local)) {
                _begin_finish();
                return;
            }
        }
    }
    // Each step's end becomes the next one's start, so the tested segments join without gaps.
    _candidate_previous_local_position = local;
}

void MapStartStop::_begin_finish() {
    _finish_started = true;
    // Copied before the candidate is cleared, since the finish effect below still needs the ball.
    engine::WeakRef<engine::Node3D> ball = _finish_candidate;
    _finish_candidate = {};
    set_physics_process(false);
    _scene_at_finish = engine::WeakRef<engine::Node>(tree()->current_scene());
    // Not inside the physics step's own event delivery: after it.
    call_deferred([area = engine::WeakRef<engine::Area3D>(_area())] {
        if (area) {
            area->set_monitoring(false);
            area->set_monitorable(false);
        }
    });
    // An effect of 0.05 s is raised to 0.2 s and one of 1 s is kept; a body that is not a Ball
    // leaves 1.46 s.
    double wait = DEFAULT_FINISH_WAIT;
    if (auto *player = dynamic_cast<Ball *>(ball.get()))
        wait = std::max(MIN_FINISH_WAIT, player->play_finish_effect());
    call_deferred([weak = engine::WeakRef<MapStartStop>(this), wait] {
        if (weak && weak->is_inside_tree()) weak->_finish_sequence(wait);
    });
}

bool MapStartStop::_page_still_current() const {
    return is_inside_tree() && _scene_at_finish &&
           tree()->current_scene() == _scene_at_finish.get();
}

engine::Task<> MapStartStop::_finish_sequence(double wait) {
    co_await tree()->wait_seconds(wait, true);
    if (!_page_still_current()) co_return;
    auto *levels = services().find<LevelManager>();
    // Stamped before the manager check, so the time exists even when no LevelManager is registered
    // and the sequence ends here.
    _run_completed_at = tree()->clock().seconds();
    if (!levels) co_return;
    _result = levels->complete_current_level();

    co_await tree()->wait_seconds(RESULTS_DELAY, true);
    if (!_page_still_current()) co_return;

    if (auto *ads = services().find<InterstitialAds>()) {
        co_await ads->before_level_results(_result, _scene_at_finish.get());
        if (!_page_still_current()) co_return;
    }

    auto &loader = engine::ResourceLoader::instance();
    if (!loader.exists(COMPLETE_OVERLAY)) {
        engine::log_error("Unable to open the results panel: %s", std::string(COMPLETE_OVERLAY));
        co_return;
    }
    auto scene = loader.load_scene(COMPLETE_OVERLAY);
    engine::Node *panel = scene ? scene->instantiate() : nullptr;
    if (!panel) co_return;
    // The panel joins the page before setup() hands it the result.
    _scene_at_finish->add_child(panel);
    if (auto *results = dynamic_cast<RunResultsPanel *>(panel)) results->setup(_result);
}

}  // namespace velmora
