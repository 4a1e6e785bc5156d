// The fragile tile: a 4 m square floor tile that shakes with a growing glow once the ball lands
// or rolls on its top, vanishes after `break_delay` and lets the ball fall, and returns after
// `respawn_delay`, but only on the third physics step in a row on which nothing movable stands
// in its space. It runs its own cycle: a respawn of the ball does not reset it.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class CollisionShape3D;
class StandardMaterial;
class StaticBody3D;
}  // namespace engine

namespace velmora {

class FragileTile final : public SpecialModule {
public:
    enum class State { READY, CRACKING, BROKEN };

    static constexpr const char *CLASS_NAME = "FragileTile";
    static constexpr double DEFAULT_BREAK_DELAY = 0.8;
    static constexpr double DEFAULT_RESPAWN_DELAY = 4.0;
    static constexpr double MIN_BREAK_DELAY = 0.15;
    static constexpr double MIN_RESPAWN_DELAY = 0.5;
    static constexpr int CLEAR_STEPS_TO_RETURN = 3;
    static constexpr float REST_GLOW = 0.5f;
    static constexpr float TOP_HALF_SIZE = 2.03f;
    static constexpr float TOP_TOLERANCE = 0.05f;
    static constexpr float TOP_MIN_DOT = 0.75f;
    // The space the tile needs back: a slab from 0.3 m below to 0.1 m above its top.
    static constexpr float CLEARANCE_SIDE = 4.04f;
    static constexpr float CLEARANCE_HEIGHT = 0.4f;
    static constexpr float CLEARANCE_DROP = 0.1f;

    engine::Signal<engine::Node3D *> cracking_started;
    engine::Signal<> broken;
    engine::Signal<> restored;

    double break_delay() const { return _break_delay; }
    void set_break_delay(double value);  // stored; the rule uses at least 0.15
    double respawn_delay() const { return _respawn_delay; }
    void set_respawn_delay(double value);  // stored; the rule uses at least 0.5

    State state() const { return _state; }
    bool is_broken() const { return _state == State::BROKEN; }
    // "ready", "cracking" or "broken".
    const char *cycle_state() const;
    bool is_tracking(const engine::Node *body) const;
    // Ready and whole again, with the balls standing on it tracked anew.
    void reset_state();

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    void _step_ready();
    void _step_cracking(double delta);
    void _step_broken(double delta);
    bool _space_is_clear() const;
    void _set_collision_later(bool enabled);
    void _set_glow(float energy);
    void _apply_live();

    double _break_delay = DEFAULT_BREAK_DELAY;
    double _respawn_delay = DEFAULT_RESPAWN_DELAY;
    State _state = State::READY;
    double _timer = 0.0;
    int _clear_steps = 0;
    bool _initialised = false;
    std::unordered_map<engine::ObjectId, engine::WeakRef<engine::RigidBody3D>> _tracked;

    engine::StaticBody3D *_platform = nullptr;
    engine::CollisionShape3D *_platform_shape = nullptr;
    engine::Area3D *_candidates = nullptr;
    engine::Node3D *_visual = nullptr;
    engine::Vector3 _visual_rest;
    std::shared_ptr<engine::StandardMaterial> _warning;
};

}  // namespace velmora
