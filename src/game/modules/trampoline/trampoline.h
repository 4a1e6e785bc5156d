// The sprung pad: a ball that rolls or lands on its top face leaves it at `bounce_speed` along
// the pad's up axis, whatever it arrived with, keeping its sideways speed; the pad dips and
// springs back with a flash. It bounces one ball again only after two steps off the face and
// 0.18 s.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class Mesh;
class StaticBody3D;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class Trampoline final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "Trampoline";
    static constexpr double DEFAULT_BOUNCE_SPEED = 12.0;
    static constexpr int CONTACT_REARM_FRAMES = 2;
    static constexpr double REBOUND_COOLDOWN = 0.18;
    static constexpr float SURFACE_HALF_SIZE = 1.7f;
    static constexpr float SURFACE_TOLERANCE = 0.04f;
    static constexpr double MAX_OUTWARD_CONTACT_SPEED = 0.5;
    static constexpr float SPRING_HEIGHT = 0.55f;
    static constexpr double MOMENTUM_PROTECTION = 0.6;
    static constexpr float TARGET_REST_ENERGY = 0.8f;
    static constexpr double DEMONSTRATION_PERIOD = 1.8;

    engine::Signal<engine::Node3D *, engine::Vector3> bounced;

    double bounce_speed() const { return _bounce_speed; }
    void set_bounce_speed(double value);  // clamps to 6..30; not finite gives 12
    void set_preview_playing(bool playing);

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;

    // The pad's dip (local y of `BounceVisual`): 0 at rest.
    float visual_offset() const { return _offset; }
    bool is_tracking(const engine::Node *body) const;

    // The helical wire every spring shows: 486 vertices, 960 triangles, one indexed surface.
    static std::shared_ptr<engine::Mesh> _make_coil_mesh();

    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _process(double delta) override;
    void _apply_mode() override;

private:
    struct Tracked {
        engine::WeakRef<engine::RigidBody3D> body;
        bool nearby = true;
        bool latched = false;
        int separated_steps = CONTACT_REARM_FRAMES;
        double last_bounce = -REBOUND_COOLDOWN;
    };

    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    bool _touching(engine::RigidBody3D &ball, const engine::Vector3 &up) const;
    void _bounce(engine::RigidBody3D &ball, Tracked &record, const engine::Vector3 &up, double vn);
    void _play_bounce_visuals();
    void _reset_visuals();
    void _set_offset(float offset);
    void _update_processing();

    double _bounce_speed = DEFAULT_BOUNCE_SPEED;
    bool _preview_playing = false;
    engine::StaticBody3D *_platform = nullptr;
    engine::Area3D *_candidates = nullptr;
    engine::Node3D *_bounce_visual = nullptr;
    engine::Node3D *_springs = nullptr;
    std::shared_ptr<engine::StandardMaterial> _target_material;
    std::unordered_map<std::uint64_t, Tracked> _tracked;
    double _clock = 0.0;
    double _demo_clock = 0.0;
    double _animation_time = -1.0;  // negative while no bounce animation runs
    float _offset = 0.0f;
};

}  // namespace velmora
