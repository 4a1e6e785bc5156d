// The full-stop zone: a square pad that stops a ball landing or rolling on its top face dead,
// movement and spin, holds it still for `stop_duration` and lets it go from rest. It stops the
// same ball again only once the ball has gone well clear of the pad and come back.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/kit/ball_hold.h"
#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class StaticBody3D;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class BrakeZone final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "BrakeZone";
    static constexpr double DEFAULT_STOP_DURATION = 0.35;
    static constexpr float STOP_TOLERANCE = 0.08f;
    static constexpr double FLASH_TIME = 0.6;

    engine::Signal<engine::Node3D *> stopped;
    engine::Signal<engine::Node3D *> released;

    double stop_duration() const { return _stop_duration; }
    void set_stop_duration(double value);  // stored; clamped to 0.15..2 each time it is used
    bool enabled() const { return _enabled; }
    void set_enabled(bool enabled);

    bool is_holding(const engine::Node *body) const;
    const engine::Color &glow_color() const;

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    struct Held {
        BallHold hold;
        double time = 0.0;
        engine::Vector3 stop_position;
    };

    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    bool _touching_top(const engine::RigidBody3D &ball, const engine::Vector3 &up) const;
    void _stop(engine::RigidBody3D &ball, const engine::Vector3 &up);
    void _release(engine::ObjectId id);
    void _release_all();
    void _update_glow(double delta);

    double _stop_duration = DEFAULT_STOP_DURATION;
    bool _enabled = true;
    engine::StaticBody3D *_platform = nullptr;
    engine::Area3D *_candidates = nullptr;
    std::shared_ptr<engine::StandardMaterial> _glow;
    std::unordered_map<engine::ObjectId, engine::WeakRef<engine::RigidBody3D>> _nearby;
    std::unordered_map<engine::ObjectId, engine::WeakRef<engine::RigidBody3D>> _latched;
    std::unordered_map<engine::ObjectId, Held> _held;
    double _flash = 0.0;
};

}  // namespace velmora
