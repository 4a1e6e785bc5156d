// The unfolding bridge: a span of hinged wooden panels between two fixed landings. In play the
// panels hang folded below their hinges; those ahead of an approaching ball swing up one after
// another in a wave, and once the ball has passed they fold again after `fold_delay`, but never
// through or from under a ball or a movable block. It works in both directions and announces a
// ball that crosses from the departure end to the arrival end. The editor's view shows it open.
// The span runs from the module's origin along its local −z; the whole model is built in code.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/math/vector3.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/special_module.h"

namespace engine {
class AnimatableBody3D;
class CollisionObject3D;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class UnfoldingBridge final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "UnfoldingBridge";
    static constexpr int DEFAULT_PANEL_COUNT = 10;
    static constexpr double DEFAULT_PANEL_LENGTH = 1.4;
    static constexpr double DEFAULT_WIDTH = 3.4;
    static constexpr double DEFAULT_UNFOLD_SPEED = 2.6;
    static constexpr double DEFAULT_FOLD_DELAY = 1.2;
    static constexpr double DEFAULT_AHEAD_DISTANCE = 7.0;
    static constexpr double FOLD_RATE = 0.7;      // of the opening rate
    static constexpr double BEHIND_PANELS = 2.1;  // panel lengths behind the ball kept open
    static constexpr double WAVE_READY = 0.52;    // a neighbour this open lets the next start
    static constexpr double SOUND_HOLD_OFF = 1.1;
    static constexpr double CROSSING_REACH = 0.75;  // onto the arrival landing
    static constexpr double MIN_SPAN_SPEED = 0.3;   // below it a ball keeps its direction
    static constexpr float LANDING_LENGTH = 3.0f;

    engine::Signal<int> panel_opened;
    engine::Signal<int> panel_folded;
    engine::Signal<engine::Node3D *> crossing_completed;

    int panel_count() const { return _panel_count; }
    void set_panel_count(double value);  // rounded, 4..32; not finite gives 10; rebuilds
    double panel_length() const { return _panel_length; }
    void set_panel_length(double value);  // 0.8..2.5; not finite gives 1.4; rebuilds
    double width() const { return _width; }
    void set_width(double value);  // 2..6; not finite gives 3.4; rebuilds
    double unfold_speed() const { return _unfold_speed; }
    void set_unfold_speed(double value);  // 0.5..5; not finite gives 2.6
    double fold_delay() const { return _fold_delay; }
    void set_fold_delay(double value);  // 0.25..8; not finite gives 1.2
    double ahead_distance() const { return _ahead_distance; }
    void set_ahead_distance(double value);  // 3..15; not finite gives 7
    bool enabled() const { return _enabled; }
    void set_enabled(bool enabled) { _enabled = enabled; }

    // Every panel open in preview and folded in play; no ball remembered.
    void reset_state();
    double bridge_length() const { return _panel_count * _panel_length; }
    // 0 folded to 1 open; 0 for an index outside the span.
    double open_amount(int index) const;
    // Null for an index outside the span.
    engine::AnimatableBody3D *panel_body(int index) const;

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    struct Panel {
        engine::AnimatableBody3D *body = nullptr;
        double amount = 0.0;
        double timer = 0.0;
        std::shared_ptr<engine::StandardMaterial> glow;
    };
    struct Record {
        engine::WeakRef<engine::RigidBody3D> ball;
        int direction = 1;  // +1 toward the arrival end
        bool started_at_departure = false;
        bool done = false;
    };
    struct Visitor {
        double progress = 0.0;
        int direction = 1;
    };

    void _build_model();
    void _build_landing(const char *name, float centre_z);
    void _queue_rebuild();
    void _sync_mode();
    void _pose(int index);
    std::vector<Visitor> _gather_visitors();
    bool _box_is_clear(const engine::Vector3 &size, const engine::Vector3 &centre) const;
    bool _sweep_is_clear(int index, bool closing) const;
    double _centre(int index) const { return (index + 0.5) * _panel_length; }

    int _panel_count = DEFAULT_PANEL_COUNT;
    double _panel_length = DEFAULT_PANEL_LENGTH;
    double _width = DEFAULT_WIDTH;
    double _unfold_speed = DEFAULT_UNFOLD_SPEED;
    double _fold_delay = DEFAULT_FOLD_DELAY;
    double _ahead_distance = DEFAULT_AHEAD_DISTANCE;
    bool _enabled = true;
    bool _initialised = false;
    bool _rebuild_queued = false;

    engine::Node3D *_assembly = nullptr;
    std::vector<Panel> _panels;
    std::vector<engine::CollisionObject3D *> _excluded;  // every panel and both landings
    std::unordered_map<engine::ObjectId, Record> _records;
    engine::Vector3 _sweep_box;
    engine::Vector3 _occupancy_box;
    double _sound_hold_off = 0.0;
};

}  // namespace velmora
