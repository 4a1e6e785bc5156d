// The round pressure plate: pressed while the ball or a movable block rests on its top face, it
// opens every linked door of its link name in its link scope. With an open time of 0 the first
// press opens them for the rest of the run; otherwise they stay open while it is pressed and
// that many seconds after.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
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

class SwitchDoor;

class PressureSwitch final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "PressureSwitch";
    static constexpr const char *PUSHABLE_GROUP = "special_pushable";
    static constexpr const char *DEFAULT_LINK = "door-a";
    static constexpr float PLATE_TOP = 0.06f;
    static constexpr float CONTACT_TOLERANCE = 0.035f;
    static constexpr float MIN_NORMAL_UP = 0.7f;
    static constexpr float PRESS_DEPTH = 0.025f;
    static constexpr double PRESS_RATE = 8.0;  // a full travel in 0.125 s

    engine::Signal<engine::Node3D *> activated;
    engine::Signal<> released;

    const std::string &link_id() const { return _link_id; }
    void set_link_id(std::string value) { _link_id = std::move(value); }
    double open_duration() const { return _open_duration; }
    void set_open_duration(double value);  // not finite counts as 0

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;

    engine::Node *get_link_scope() const;

    bool is_pressed() const { return _pressed; }
    bool is_latched() const { return _latched; }
    float press_level() const { return _press_level; }
    std::shared_ptr<engine::StandardMaterial> light_material() const { return _light; }

    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _exit_tree() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    struct Candidate {
        std::uint64_t id = 0;
        engine::WeakRef<engine::RigidBody3D> body;
    };

    void _on_body_entered(engine::Node3D *body);
    void _on_body_exited(engine::Node3D *body);
    engine::RigidBody3D *_pressing_body();
    bool _has_top_contact(const engine::RigidBody3D &body) const;
    void _activate_doors();
    void _release_doors();
    void _show_light();

    std::string _link_id = DEFAULT_LINK;
    double _open_duration = 0.0;
    engine::StaticBody3D *_platform = nullptr;
    engine::Area3D *_candidates_area = nullptr;
    engine::Node3D *_visual = nullptr;
    std::shared_ptr<engine::StandardMaterial> _light;
    std::vector<Candidate> _candidates;
    std::vector<engine::WeakRef<SwitchDoor>> _doors;
    bool _pressed = false;
    bool _latched = false;
    float _press_level = 0.0f;
};

}  // namespace velmora
