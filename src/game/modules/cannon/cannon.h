// The ball cannon: a ball that rolls into its rear entrance is taken hold of, drawn into the
// chamber while a charge ring glows from cyan to amber, and fired along the barrel at the set
// speed and angle. Rotating the object aims it; the firing angle tilts only the barrel.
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
class Mesh;
class MeshInstance3D;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class Cannon final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "Cannon";
    static constexpr const char *CAPTURE_OWNER = "special_cannon_capture_owner";
    static constexpr double MIN_ENTRY_SPEED = 0.35;
    static constexpr float TELEPORT_TOLERANCE = 0.45f;
    static constexpr float BARREL_FRONT = -2.65f;
    static constexpr float BARREL_REAR = 0.55f;
    static constexpr float MUZZLE_CLEARANCE = 0.7f;
    static constexpr double MOMENTUM_PROTECTION = 0.6;
    static constexpr double DRAW_IN_SHARE = 0.62;

    engine::Signal<engine::Node3D *> capture_started;
    engine::Signal<engine::Node3D *, engine::Vector3> launched;
    engine::Signal<engine::Node3D *> capture_cancelled;

    double launch_speed() const { return _launch_speed; }
    void set_launch_speed(double value);  // stored; clamped to 8..40 when firing
    double elevation_degrees() const { return _elevation_degrees; }
    void set_elevation_degrees(double value);  // clamps to 0..80; re-aims once set up
    double capture_duration() const { return _capture_duration; }
    void set_capture_duration(double value);
    double rearm_delay() const { return _rearm_delay; }
    void set_rearm_delay(double value);
    bool enabled() const { return _enabled; }
    void set_enabled(bool enabled);
    bool preview_only() const { return is_preview(); }

    bool is_loaded() const;
    engine::Vector3 launch_direction() const;
    float charge() const { return _charge; }
    float recoil() const { return _recoil; }

    // The barrel in `BarrelPivot`'s frame: a hollow cylinder about z from +0.55 to -2.65, outer
    // radius 0.76, inner 0.59, 40 segments; 960 vertices without an index.
    static std::shared_ptr<engine::Mesh> _tube_mesh();

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    void _try_capture(engine::WeakRef<engine::RigidBody3D> handle);
    void _fire();
    void _cancel_capture(bool leave_in_place);
    void _restore_body(bool restore_velocities);
    void _aim();
    void _build_barrel_collision();
    void _show_charge();
    bool _rearm_pending(engine::ObjectId id) const;
    engine::Vector3 _chamber_position() const;

    double _launch_speed = 22.0;
    double _elevation_degrees = 25.0;
    double _capture_duration = 0.55;
    double _rearm_delay = 1.2;
    bool _enabled = true;

    engine::Node3D *_pivot = nullptr;
    engine::Node3D *_barrel_visual = nullptr;
    engine::Node3D *_chamber = nullptr;
    engine::Node3D *_muzzle = nullptr;
    engine::Node3D *_flash = nullptr;
    engine::Area3D *_intake = nullptr;
    std::shared_ptr<engine::StandardMaterial> _ring_material;

    BallHold _hold;
    std::unordered_map<engine::ObjectId, engine::WeakRef<engine::RigidBody3D>> _inside;
    std::unordered_map<engine::ObjectId, double> _rearm_until;
    double _clock = 0.0;
    double _capture_time = 0.0;
    engine::Vector3 _capture_start;
    engine::Vector3 _last_position;
    float _recoil = 0.0f;
    float _charge = 0.0f;
};

}  // namespace velmora
