// The destructible block: a resizable wooden block that shatters when the ball or a movable
// block hits it fast enough, by its speed into the block or by the impulse of the blow, and
// stays broken for the rest of the run. Its body, collision, visual and trim are rebuilt at the
// placed object's world size whenever the creator moves or resizes it.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/math/transform_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class CollisionShape3D;
class Material;
class MeshInstance3D;
class StaticBody3D;
}  // namespace engine

namespace velmora {

class DestructibleBlock final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "DestructibleBlock";
    static constexpr const char *BAND_MATERIAL = "Module/Special/destructible_band";
    static constexpr const char *PUSHABLE_GROUP = "special_pushable";
    static constexpr double DEFAULT_BREAK_SPEED = 4.0;
    static constexpr double MIN_BREAK_SPEED = 1.0;
    static constexpr float SENSOR_REACH = 1.0f;  // beyond every face
    static constexpr double FRAGMENT_LIFE = 1.35;
    static constexpr double FRAGMENT_SHRINK = 0.5;
    static constexpr float FRAGMENT_SPIN = 3.5f;
    static constexpr float GRAVITY = 9.8f;

    engine::Signal<engine::Node3D *> broken;
    engine::Signal<> restored;

    double break_speed() const { return _break_speed; }
    void set_break_speed(double value);  // stored as given; a non-finite value gives 4
    const engine::Vector3 &dimensions() const { return _dimensions; }
    void set_dimensions(const engine::Vector3 &value);  // through BoxGeometry::safe_dimensions

    bool is_broken() const { return _broken; }
    // Unbroken, with nothing tracked and no fragments; rebuilt and announced once set up.
    void reset_state();

    // The fragments flying now (empty once they are gone).
    int fragment_count() const { return static_cast<int>(_fragments.size()); }
    bool is_tracking(const engine::Node *body) const;

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _process(double delta) override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    struct Tracked {
        engine::WeakRef<engine::RigidBody3D> body;
        engine::Vector3 velocity;  // as sampled one physics step earlier
    };
    struct Fragment {
        engine::WeakRef<engine::MeshInstance3D> mesh;
        engine::Vector3 velocity;
    };

    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    bool _hits_hard_enough(const engine::RigidBody3D &body, const engine::Vector3 &before) const;
    void _break(engine::RigidBody3D &body);
    void _spawn_fragments();
    void _update_fragments(double delta);
    void _clear_fragments();
    void _refresh_geometry(bool forced);
    void _set_collision_later(bool enabled);
    void _apply_live();

    double _break_speed = DEFAULT_BREAK_SPEED;
    engine::Vector3 _dimensions{1.5f, 1.5f, 1.5f};
    bool _broken = false;
    bool _initialised = false;

    engine::StaticBody3D *_body = nullptr;
    engine::CollisionShape3D *_collision = nullptr;
    engine::Node3D *_visual = nullptr;
    engine::MeshInstance3D *_wood = nullptr;
    engine::Node3D *_bands = nullptr;
    engine::Area3D *_candidates = nullptr;
    engine::CollisionShape3D *_candidate_shape = nullptr;
    std::shared_ptr<engine::Material> _band;

    std::unordered_map<engine::ObjectId, Tracked> _tracked;
    bool _placed = false;
    engine::Transform3D _last_placement;
    engine::Vector3 _last_dimensions;
    engine::Vector3 _world_size{1.5f, 1.5f, 1.5f};
    std::vector<Fragment> _fragments;
    engine::Basis _fragment_turn;  // the block's rotation when it broke
    double _fragment_age = 0.0;
};

}  // namespace velmora
