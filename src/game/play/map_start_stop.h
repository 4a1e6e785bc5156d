// The Start and Finish Portals, one behaviour on the portal scene "Dev/map_start_stop". The role
// follows from the node's name: a name containing "stop", "finish" or "goal" in any case makes a
// Finish Portal, any other a Start Portal.
//
// Start: shortly after the course is in the tree, asks for the page's music and starts the run
// clock. Finish: watches a player body inside "FinishArea"; once that body touches the stone
// under "StoneMesh" and its path since the last sample passes within FINISH_SAFE_SURFACE_RADIUS
// of the portal's centre line (a swept test, so a fast ball that steps over the centre still
// counts), it plays the ball's finish effect, waits for it, completes the run, gives the advert
// pacing its chance and opens the results panel, each step only while the same page is shown.
#pragma once

#include <string_view>

#include "engine/core/node_3d.h"
#include "engine/core/object.h"
#include "engine/core/task.h"
#include "engine/math/vector3.h"
#include "game/core/run_result.h"

namespace engine {
class Area3D;
class StaticBody3D;
}  // namespace engine

namespace velmora {

// What the results panel offers the portal once it is in the course scene.
class RunResultsPanel {
public:
    virtual ~RunResultsPanel() = default;
    virtual void setup(const RunResult &result) = 0;
};

class MapStartStop : public engine::Node3D {
public:
    static constexpr float FINISH_SAFE_SURFACE_RADIUS = 0.5f;
    static constexpr std::string_view COMPLETE_OVERLAY = "Menu/level_complete_overlay";
    static constexpr double DEFAULT_FINISH_WAIT = 1.46;
    static constexpr double MIN_FINISH_WAIT = 0.2;
    static constexpr double RESULTS_DELAY = 0.16;
    static constexpr std::string_view SCENE_PATH = "Dev/map_start_stop";
    static constexpr const char *STONE_BODY_PATH = "StoneMesh/StoneBody";

    // ---- finish state ----
    bool _finish_started = false;
    engine::WeakRef<engine::Node3D> _finish_candidate;
    engine::Vector3 _candidate_previous_local_position;
    engine::WeakRef<engine::Node> _scene_at_finish;
    // When the start role started the run clock, and when the finish completed the run (tree
    // clock seconds, negative until then): tools time a run on them when no course table
    // records it.
    double _run_started_at = -1.0;
    double _run_completed_at = -1.0;
    RunResult _result;

    static bool is_finish_name(std::string_view name);
    // The swept crossing test in the portal's frame: the segment's closest point to the centre
    // line, on the portal's horizontal plane, lies within the safe radius.
    static bool crossing_passes(const engine::Vector3 &previous, const engine::Vector3 &current);

    bool is_finish() const { return _finish_role; }
    bool has_role() const { return _has_area; }

    // The scene connects the area's body-entered event here.
    void _on_finish_area_body_entered(engine::Node3D *body);
    void _on_finish_area_body_exited(engine::Node3D *body);

    const char *class_name() const override { return "map_start_stop"; }

protected:
    void _enter_tree() override;
    void _physics_process(double delta) override;

private:
    engine::Area3D *_area() const;
    void _start_run();
    void _contact_test();
    void _drop_candidate();
    void _begin_finish();
    engine::Task<> _finish_sequence(double wait);
    bool _page_still_current() const;

    bool _has_area = false;
    bool _finish_role = false;
    bool _role_set = false;
};

}  // namespace velmora
