// The movable block: a resizable wooden block on a free rigid body that the ball pushes around,
// that presses pressure switches and breaks destructible blocks. The physics engine alone moves
// it; the module sizes its body to the placed object, keeps it frozen in the editor's view, and
// sounds a push when the ball shoves it.
#pragma once

#include <memory>

#include "engine/math/transform_3d.h"
#include "game/modules/special_module.h"

namespace engine {
class CollisionShape3D;
class Material;
class MeshInstance3D;
class RigidBody3D;
}  // namespace engine

namespace velmora {

class PushableCube final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "PushableCube";
    static constexpr const char *BAND_MATERIAL = "Module/Special/pushable_band";
    static constexpr const char *GROUP = "special_pushable";
    static constexpr double DEFAULT_BODY_MASS = 0.65;
    static constexpr double MIN_BODY_MASS = 0.1;
    static constexpr double MAX_BODY_MASS = 10.0;
    static constexpr double PUSH_COOLDOWN = 0.95;
    static constexpr float PUSH_SPEED = 0.4f;
    static constexpr float PUSH_IMPULSE_PER_KG = 0.8f;

    double body_mass() const { return _body_mass; }
    void set_body_mass(double value);  // stored; clamped to 0.1..10 when applied
    const engine::Vector3 &dimensions() const { return _dimensions; }
    void set_dimensions(const engine::Vector3 &value);  // through BoxGeometry::safe_dimensions

    // Back at its placement, at rest.
    void reset_state();
    engine::RigidBody3D *get_physics_body() const { return _body; }
    double push_cooldown() const { return _push_cooldown; }

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    void _refresh_geometry(bool forced);

    double _body_mass = DEFAULT_BODY_MASS;
    engine::Vector3 _dimensions{1.5f, 1.5f, 1.5f};

    engine::RigidBody3D *_body = nullptr;
    engine::CollisionShape3D *_collision = nullptr;
    engine::MeshInstance3D *_wood = nullptr;
    engine::Node3D *_straps = nullptr;
    std::shared_ptr<engine::Material> _band;

    bool _placed = false;
    engine::Transform3D _last_placement;
    engine::Vector3 _last_dimensions;
    double _last_mass = -1.0;  // so that the first refresh always runs
    double _push_cooldown = 0.0;
};

}  // namespace velmora
