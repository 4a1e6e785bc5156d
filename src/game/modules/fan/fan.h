// The directional fan: blows a visible air column away from its face. A ball inside the column,
// with nothing solid between it and the face, is accelerated along the column up to a top wind
// speed: full strength in the core, fading smoothly to nothing at the rim.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class CollisionShape3D;
class StaticBody3D;
}  // namespace engine

namespace velmora {

class Fan final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "Fan";
    static constexpr double DEFAULT_WIND_ACCELERATION = 22.0;
    static constexpr double DEFAULT_MAX_WIND_SPEED = 18.0;
    static constexpr double DEFAULT_WIND_LENGTH = 7.0;
    static constexpr double DEFAULT_WIND_RADIUS = 1.5;
    static constexpr double MOMENTUM_PROTECTION = 0.2;

    engine::Signal<engine::Node3D *, engine::Vector3> wind_applied;

    bool enabled = true;

    double wind_acceleration() const { return _wind_acceleration; }
    void set_wind_acceleration(double value);  // 0..60; 0 turns the fan off
    double max_wind_speed() const { return _max_wind_speed; }
    void set_max_wind_speed(double value);  // 1..35
    double wind_length() const { return _wind_length; }
    void set_wind_length(double value);  // 1..16; re-shapes the column once set up
    double wind_radius() const { return _wind_radius; }
    void set_wind_radius(double value);  // 0.6..3; re-shapes the column once set up
    void set_preview_playing(bool playing);

    // The wind's way: the fan's local +y axis in world space.
    engine::Vector3 wind_direction() const;
    // Share of the full acceleration at `radius` from the column's axis.
    double edge_factor(double radius) const;
    float rotor_angle() const;

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;
    void _apply_mode() override;

private:
    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    void _shape_column();
    void _pose_rings();
    bool _wind_blocked(const engine::RigidBody3D &ball, const engine::Vector3 &local) const;

    double _wind_acceleration = DEFAULT_WIND_ACCELERATION;
    double _max_wind_speed = DEFAULT_MAX_WIND_SPEED;
    double _wind_length = DEFAULT_WIND_LENGTH;
    double _wind_radius = DEFAULT_WIND_RADIUS;
    bool _preview_playing = false;
    engine::Area3D *_candidates = nullptr;
    engine::CollisionShape3D *_column = nullptr;
    engine::Node3D *_rotor = nullptr;
    engine::Node3D *_air = nullptr;
    engine::StaticBody3D *_platform = nullptr;
    std::unordered_map<engine::ObjectId, engine::WeakRef<engine::RigidBody3D>> _tracked;
    std::unordered_set<engine::ObjectId> _marked;
    double _clock = 0.0;
};

}  // namespace velmora
