// The size gates: carved arches that, when the ball rolls through, ask the ball-size controller
// for their factor (shrink, grow or back to normal), once per passage, from either side. The
// whole model, its collision and its trigger are built in code.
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
class Label3D;
class ShaderMaterial;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class SpecialPlayerSize;

class SizeGate final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "SizeGate";
    static constexpr const char *FIELD_SHADER = "Module/Special/size_gate_surface";
    static constexpr double DEFAULT_SIZE = 0.45;
    static constexpr double PULSE_FALL = 1.8;

    engine::Signal<engine::Node3D *, double> size_requested;

    double target_size() const { return _target_size; }
    // Clamped to 0.35..2.5, a non-finite value stored as 1; restyles a gate already set up.
    void set_target_size(double value);
    bool enabled() const { return _enabled; }
    void set_enabled(bool value) { _enabled = value; }

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;

    // What the gate shows for a factor: "MINI", "NORMAL" or "GÉANT", its colour and the way its
    // field runs (-1 inward, +1 outward).
    struct Style {
        const char *symbol;
        engine::Color color;
        float direction;
    };
    static Style style_for(double factor);

    float pulse() const { return _pulse; }
    engine::Label3D *symbol() const { return _symbol; }
    std::shared_ptr<engine::ShaderMaterial> field_material() const { return _field; }
    std::shared_ptr<engine::StandardMaterial> glow_material() const { return _glow; }

    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    struct Occupant {
        engine::WeakRef<engine::RigidBody3D> ball;
        bool applied = false;
    };

    void _build();
    void _restyle();
    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    void _attempt(std::uint64_t id);

    double _target_size = DEFAULT_SIZE;
    bool _enabled = true;
    engine::Area3D *_trigger = nullptr;
    engine::Label3D *_symbol = nullptr;
    engine::Node3D *_runes = nullptr;
    std::shared_ptr<engine::StandardMaterial> _glow;
    std::shared_ptr<engine::ShaderMaterial> _field;
    std::unordered_map<std::uint64_t, Occupant> _occupants;
    std::unordered_map<std::uint64_t, engine::WeakRef<SpecialPlayerSize>> _affected;
    float _pulse = 0.0f;
    double _clock = 0.0;
};

}  // namespace velmora
