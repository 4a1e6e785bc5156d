// The linked teleporter: an arched portal whose glowing face sends a ball rolling into it out of
// the front of the one other portal of its link name in its link scope, turned to match and at
// the same speed. A ball just sent is locked to the arrival portal until it has left both
// portals and a short grace has passed, so it cannot bounce straight back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class ShaderMaterial;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class Teleporter final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "Teleporter";
    static constexpr const char *GROUP = "special_teleporters";
    static constexpr const char *BODY_LOCK = "special_teleporter_lock";
    static constexpr const char *SURFACE_SHADER = "Module/Special/portal_surface";
    static constexpr const char *DEFAULT_LINK = "portal-a";
    static constexpr double MIN_ENTRY_SPEED = 0.05;
    static constexpr float MIN_EXIT_HEIGHT = 0.6f;
    static constexpr float MAX_EXIT_HEIGHT = 2.4f;
    static constexpr float EXIT_DISTANCE = 1.5f;
    static constexpr double ARRIVAL_GRACE = 0.25;
    static constexpr double PAIR_REFRESH = 0.25;
    static constexpr double PULSE_FALL = 3.0;

    engine::Signal<engine::Node3D *, engine::Node3D *> teleported;

    const std::string &link_id() const { return _link_id; }
    void set_link_id(std::string value) { _link_id = std::move(value); }
    bool enabled() const { return _enabled; }
    void set_enabled(bool value) { _enabled = value; }

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;

    engine::Node *get_link_scope() const;
    // The one other live portal of this link name in this scope, or null (none, or more than
    // one, or this portal disabled, in preview or without a name).
    Teleporter *_partner() const;
    // Called by the sending portal before it moves the ball: the ball is locked to this portal.
    void _lock_arrival(engine::RigidBody3D &ball, Teleporter &source);

    bool is_paired() const { return _paired; }
    float pulse() const { return _pulse; }
    bool holds_lock(const engine::Node *ball) const;
    std::shared_ptr<engine::StandardMaterial> glow_material() const { return _glow; }
    std::shared_ptr<engine::ShaderMaterial> surface_material() const { return _surface; }

    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    struct Lock {
        engine::WeakRef<engine::RigidBody3D> ball;
        engine::WeakRef<Teleporter> source;
        double grace = ARRIVAL_GRACE;
    };

    bool _live() const { return is_set_up() && !is_preview() && is_inside_tree(); }
    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    void _try_teleport(engine::WeakRef<engine::RigidBody3D> handle);
    void _clear_locks();
    void _update_color();
    void _flash() { _pulse = 1.0f; }

    std::string _link_id = DEFAULT_LINK;
    bool _enabled = true;
    engine::Area3D *_trigger = nullptr;
    std::shared_ptr<engine::StandardMaterial> _glow;
    std::shared_ptr<engine::ShaderMaterial> _surface;
    std::unordered_map<std::uint64_t, engine::WeakRef<engine::RigidBody3D>> _inside;
    std::unordered_map<std::uint64_t, Lock> _locks;
    float _pulse = 0.0f;
    double _refresh = 0.0;
    bool _paired = false;
};

}  // namespace velmora
