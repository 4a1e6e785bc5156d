// The ball-size controller: a plain node under the ball that changes its collision sphere and
// its sphere mesh gradually toward the size a gate asked for, keeping the ball on its floor,
// waiting while there is no room for the larger ball, back to the ball's own size on a respawn,
// and still while a ball holder owns the ball. The first gate to act adds it; it stays for the
// ball's life.
#pragma once

#include <memory>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/math/vector3.h"

namespace engine {
class CollisionShape3D;
class MeshInstance3D;
class RigidBody3D;
class SphereMesh;
class SphereShape3D;
}  // namespace engine

namespace velmora {

class SpecialPlayerSize final : public engine::Node {
public:
    static constexpr const char *CLASS_NAME = "SpecialPlayerSize";
    static constexpr const char *NODE_NAME = "SpecialPlayerSize";
    static constexpr double MIN_SIZE = 0.35;
    static constexpr double MAX_SIZE = 2.5;
    static constexpr double RATE = 3.1;   // factor units per second
    static constexpr int PRIORITY = 100;  // after the modules in the same physics step
    static constexpr const char *TELEPORT_LOCK = "special_teleporter_lock";

    engine::Signal<double> size_changed;
    engine::Signal<double> size_blocked;

    SpecialPlayerSize();

    // The ball's controller, made and added as its child when it has none.
    static SpecialPlayerSize *for_player(engine::RigidBody3D &ball);

    // Asks for a factor; refused when not set up, not finite, or the ball is frozen or held.
    bool request_size(double value, engine::Node *source = nullptr);
    // Back to factor 1: at once where the ball is (`reposition` false), or by one step to it
    // when there is room and otherwise as room allows.
    void restore_original(bool reposition = true);
    // A transport put the ball where it is now: not a respawn.
    void acknowledge_transport_position();

    double current_size() const { return _current; }
    double target_size() const { return _target; }
    bool is_blocked() const { return _blocked; }
    bool is_set_up() const { return _set_up; }
    engine::Node *source() const { return _source.get(); }

    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;

private:
    void _set_up_on(engine::RigidBody3D *ball);
    bool _fits(const engine::Vector3 &position, float radius) const;
    engine::Vector3 _candidate(double factor) const;
    bool _step_to(double factor);
    void _apply(double factor, const engine::Vector3 &position);
    bool _held() const;
    bool _frozen() const;
    double _member(const char *name, bool has) const;

    engine::WeakRef<engine::RigidBody3D> _ball;
    engine::WeakRef<engine::CollisionShape3D> _shape_node;
    engine::WeakRef<engine::MeshInstance3D> _mesh_node;
    std::shared_ptr<engine::SphereShape3D> _own_shape, _shape;
    std::shared_ptr<engine::SphereMesh> _own_mesh, _mesh;
    float _r0 = 0.5f;
    float _h0 = 1.0f;
    double _current = 1.0;
    double _target = 1.0;
    engine::WeakRef<engine::Node> _source;
    engine::Vector3 _last_position;
    double _last_grace = 0.0, _last_cooldown = 0.0;
    bool _has_grace = false, _has_cooldown = false;
    bool _blocked = false;
    bool _set_up = false;
    bool _held_last = false;
};

}  // namespace velmora
