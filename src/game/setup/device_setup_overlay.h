// The keyboard and controller setup sheet: the player picks a control profile and a camera
// direction, tries them live on the device drawing, and saves the choice into GameSettings.
// Nothing is written while the player only tries profiles. Its owner opens it, passes device
// changes on through `refresh_connection` and frees it after `finished`.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/signal.h"
#include "engine/ui/control.h"

namespace engine {
class BoxContainer;
class Button;
class Label;
class MarginContainer;
class ScrollContainer;
class VBoxContainer;
}  // namespace engine

namespace velmora {

class DeviceSetupArt;
class GameSettings;

class DeviceSetupOverlay final : public engine::Control {
public:
    // Emitted once per `open`, when the sheet closes: true after SAVE & CONTINUE.
    engine::Signal<bool> finished;

    DeviceSetupOverlay();
    const char *class_name() const override { return "DeviceSetupOverlay"; }

    void open(const std::string &device_type, bool replay = false);
    void choose_profile(const std::string &profile);
    void choose_camera(bool inverted);
    void save_setup();
    void keep_current();
    void refresh_connection();

    // What the sheet shows now.
    const std::string &device_type() const { return _device_type; }
    const std::string &pending_profile() const { return _profile; }
    bool pending_inverted() const { return _inverted; }
    bool is_closing() const { return _closing; }
    // The shown profile ids in display order.
    std::vector<std::string> profile_ids() const;
    engine::Button *profile_button(const std::string &profile) const;
    engine::Button *normal_button() const { return _normal; }
    engine::Button *reversed_button() const { return _reversed; }
    engine::Button *save_button() const { return _save; }
    engine::Button *keep_button() const { return _keep; }
    engine::Label *connection_label() const { return _connection; }
    engine::Label *header_label() const { return _header; }
    engine::Label *hint_label() const { return _hint; }
    DeviceSetupArt *illustration() const { return _art; }
    // The English detail line of a profile.
    static std::string detail_line(const std::string &profile);

protected:
    void _ready() override;
    void _input(const engine::InputEvent &event) override;
    void _draw() override;
    void _notification(int what) override;

private:
    GameSettings *_settings() const;
    void _build();
    void _rebuild_choices();
    void _refresh();
    void _relayout();
    void _link_focus_ring();
    void _close(bool saved);
    std::string _profile_title(const std::string &profile) const;

    std::string _device_type = "keyboard";
    std::string _profile = "arrows";
    bool _inverted = false;
    bool _replay = false;
    bool _closing = false;
    float _scale = 1.0f;
    std::vector<std::pair<std::string, engine::Button *>> _choices;

    engine::MarginContainer *_margin = nullptr;
    engine::VBoxContainer *_page = nullptr;
    engine::Label *_connection = nullptr;
    engine::Label *_header = nullptr;
    engine::Label *_description = nullptr;
    engine::ScrollContainer *_choices_scroll = nullptr;
    engine::VBoxContainer *_choices_box = nullptr;
    engine::Label *_camera_caption = nullptr;
    engine::Button *_normal = nullptr;
    engine::Button *_reversed = nullptr;
    engine::Label *_camera_note = nullptr;
    DeviceSetupArt *_art = nullptr;
    engine::Label *_hint = nullptr;
    engine::Label *_reminder = nullptr;
    engine::Button *_keep = nullptr;
    engine::Button *_save = nullptr;
    engine::BoxContainer *_row = nullptr;
    engine::BoxContainer *_camera_row = nullptr;
    engine::BoxContainer *_footer = nullptr;
};

}  // namespace velmora
