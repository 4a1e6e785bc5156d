// The tilting platform: a wooden deck on a ball joint that leans toward the balls on it, in
// every direction and in proportion to where they stand, and levels out when nobody is on it;
// the tilt never changes faster than 25° a second. It announces a ball that crosses it from its
// +z end to its −z end. The whole model and its collision are built in code.
#pragma once

#include <memory>
#include <unordered_map>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/math/vector2.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/special_module.h"

namespace engine {
class AnimatableBody3D;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class TiltingPlatform final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "TiltingPlatform";
    static constexpr double DEFAULT_MAX_TILT_DEGREES = 30.0;
    static constexpr double DEFAULT_RESPONSE_SPEED = 2.0;
    static constexpr double DEFAULT_WIDTH = 10.0;
    static constexpr double DEFAULT_DEPTH = 12.0;
    static constexpr double SUPPORT_GRACE_SECONDS = 0.6;
    static constexpr double MAX_TILT_RATE = 0.4363;  // radians per second, 25°
    static constexpr float END_REACH = 0.6f;         // how far past either end a ball still counts
    static constexpr float MIN_HEIGHT = 0.05f;
    static constexpr float MAX_HEIGHT = 1.6f;
    static constexpr float REST_GLOW = 0.6f;

    engine::Signal<bool> occupancy_changed;
    engine::Signal<engine::Node3D *> platform_crossed;

    double max_tilt_degrees() const { return _max_tilt_degrees; }
    void set_max_tilt_degrees(double value);  // 0..45; not finite gives 30
    double response_speed() const { return _response_speed; }
    void set_response_speed(double value);  // 0.3..6; not finite gives 2
    double width() const { return _width; }
    void set_width(double value);  // 8..18; not finite gives 10; rebuilds once set up
    double depth() const { return _depth; }
    void set_depth(double value);  // 10..24; not finite gives 12; rebuilds once set up
    bool enabled() const { return _enabled; }
    void set_enabled(bool enabled) { _enabled = enabled; }

    // Level, empty, with no ball remembered.
    void reset_state();
    // (x angle, z angle) in radians.
    engine::Vector2 tilt_angles() const { return _tilt; }
    engine::AnimatableBody3D *deck_body() const { return _deck; }
    bool is_occupied() const { return _occupied; }
    float glow_energy() const;

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;
    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    struct Route {
        engine::WeakRef<engine::RigidBody3D> ball;
        bool done = false;
    };
    struct Support {
        engine::WeakRef<engine::RigidBody3D> ball;
        double remaining = 0.0;
    };

    void _build_model();
    void _queue_rebuild();
    void _sync_mode();
    bool _touches_deck(const engine::RigidBody3D &ball) const;
    void _follow_route(engine::RigidBody3D &ball, const engine::Vector3 &p);
    void _pose_deck();

    double _max_tilt_degrees = DEFAULT_MAX_TILT_DEGREES;
    double _response_speed = DEFAULT_RESPONSE_SPEED;
    double _width = DEFAULT_WIDTH;
    double _depth = DEFAULT_DEPTH;
    bool _enabled = true;
    bool _initialised = false;
    bool _rebuild_queued = false;

    engine::Node3D *_assembly = nullptr;
    engine::AnimatableBody3D *_deck = nullptr;
    std::shared_ptr<engine::StandardMaterial> _glow;
    engine::Vector2 _tilt;
    bool _occupied = false;
    std::unordered_map<engine::ObjectId, Support> _support;
    std::unordered_map<engine::ObjectId, Route> _route;
};

}  // namespace velmora
