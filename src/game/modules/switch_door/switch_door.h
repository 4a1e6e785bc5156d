// The linked door: a wooden leaf that slides up out of its doorway while a pressure switch of
// its link name asks it to, and comes down again once no switch does. It never closes on a body
// in the doorway; a door that is fully shut does not look at its doorway.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "game/modules/special_module.h"

namespace engine {
class Area3D;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class SwitchDoor final : public SpecialModule {
public:
    static constexpr const char *CLASS_NAME = "SwitchDoor";
    static constexpr const char *GROUP = "special_switch_doors";
    static constexpr const char *DEFAULT_LINK = "door-a";
    static constexpr float OPEN_HEIGHT = 3.35f;
    static constexpr double OPEN_RATE = 1.3;  // a full travel in about 0.77 s

    engine::Signal<bool> opening_changed;

    const std::string &link_id() const { return _link_id; }
    void set_link_id(std::string value) { _link_id = std::move(value); }

    bool set_setting(std::string_view key, const engine::Variant &value) override;
    engine::Variant get_setting(std::string_view key) const override;

    engine::Node *get_link_scope() const;

    // A switch asks the door to open: for good with duration 0, otherwise while it holds and
    // `duration` seconds after it lets go. Refused in preview and from a source that is gone,
    // offers no link scope, lies in another scope or bears another link name, or with a
    // negative or non-finite duration.
    void request_open(engine::Node *source, double duration);
    // The switch stopped being pressed: its request starts to count down.
    void release_switch(engine::Node *source);

    bool is_open() const { return _open_amount >= 0.99f; }
    float open_amount() const { return _open_amount; }
    bool is_requested() const;
    bool is_permanently_open() const { return _permanent; }
    bool is_opening() const { return _opening; }
    std::shared_ptr<engine::StandardMaterial> stripe_material() const { return _stripe; }

    const char *class_name() const override { return CLASS_NAME; }

protected:
    void _ready() override;
    void _physics_process(double delta) override;
    void _apply_mode() override;

private:
    struct Request {
        engine::WeakRef<engine::Node> source;
        bool held = true;
        double remaining = 0.0;
    };

    bool _doorway_obstructed() const;
    void _place_panel();
    void _show_status(bool requested, bool obstructed);

    std::string _link_id = DEFAULT_LINK;
    engine::Node3D *_panel = nullptr;
    engine::Area3D *_safety = nullptr;
    std::shared_ptr<engine::StandardMaterial> _stripe;
    std::map<std::uint64_t, Request> _requests;
    bool _permanent = false;
    bool _opening = false;
    float _open_amount = 0.0f;
};

}  // namespace velmora
