// The accelerator strip: while the ball touches its top face it is pushed along the strip's
// arrows, at once to 60 % of the target speed on the first touch of a visit, then by a steady
// acceleration up to the target speed, never beyond; speed across the strip is left alone.
#pragma once

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class StaticBody3D;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class Accelerator final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "Accelerator";
    static constexpr double DEFAULT_TARGET_SPEED = 24.0;
    static constexpr double DEFAULT_ACCELERATION = 48.0;
    static constexpr double ENTRY_SPEED_FRACTION = 0.6;
    static constexpr double MOMENTUM_PROTECTION = 0.35;
    static constexpr float PREVIEW_GLOW = 0.7f;

    engine::Signal<engine::Node3D *, engine::Vector3> accelerated;

    bool enabled = true;

    double target_speed() const { return _target_speed; }
    void set_target_speed(double value);  // clamps to 8..40; not finite gives 24
    double acceleration() const { return _acceleration; }
    void set_acceleration(double value);  // clamps to 8..100; not finite gives 48
    void set_preview_playing(bool playing);

    // The push direction: the strip's local -z axis in world space.
    engine::Vector3 boost_direction() const;
    // Emission energy of arrow row `row` now.
    float row_glow(int row) const;
    int row_count() const { return static_cast<int>(_rows.size()); }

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
    bool _touching_top(const engine::RigidBody3D &ball, const engine::Vector3 &normal) const;
    void _set_glow(float energy);

    double _target_speed = DEFAULT_TARGET_SPEED;
    double _acceleration = DEFAULT_ACCELERATION;
    bool _preview_playing = false;
    engine::StaticBody3D *_platform = nullptr;
    engine::Area3D *_candidates = nullptr;
    struct Row {
        std::shared_ptr<engine::StandardMaterial> material;
    };
    std::vector<Row> _rows;
    std::unordered_map<engine::ObjectId, engine::WeakRef<engine::RigidBody3D>> _tracked;
    std::unordered_set<engine::ObjectId> _entered;
    double _clock = 0.0;
};

}  // namespace velmora
