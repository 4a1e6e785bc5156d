// The process-wide host of the keyboard and controller setup sheet: it queues the setups the
// player asks to see again, holds them back while any named reason is held or another modal
// screen is up, and while a sheet is shown pauses the game and takes the input and focus of the
// whole current scene away, giving all of it back when the sheet closes. Registered as
// "DeviceSetup"; a layer over every page that keeps running while the game is paused.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/render/canvas_layer.h"
#include "engine/ui/control.h"
#include "game/setup/scene_suspension.h"

namespace velmora {

class DeviceSetupOverlay;

class DeviceSetup final : public engine::CanvasLayer {
public:
    static constexpr const char *SERVICE_NAME = "DeviceSetup";
    static constexpr int LAYER = 180;
    static constexpr double POLL_INTERVAL = 0.2;
    static const std::vector<std::string> TYPES;

    // The reasons the game's screens hold.
    static constexpr const char *REASON_SCENE_TRANSITION = "scene_transition";
    static constexpr const char *REASON_CONTROLLER_TEXT_ENTRY = "controller_text_entry";
    static constexpr const char *REASON_START_SCREEN = "start_screen";
    static constexpr const char *REASON_STARTUP_INTRO = "startup_intro";
    static constexpr const char *REASON_GAME_GUIDE = "game_guide";
    static constexpr const char *REASON_EDITOR_GUIDE = "editor_guide";
    static constexpr const char *REASON_LANGUAGE_SELECTION = "language_selection";
    static constexpr const char *REASON_PLAY_GAMES_CONNECTION_PROMPT =
        "play_games_connection_prompt";
    static constexpr const char *REASON_PRIVACY_PANEL = "privacy_panel";

    // After a sheet opened / after it closed and the scene was given back.
    engine::Signal<std::string> opened;
    engine::Signal<std::string> closed;

    DeviceSetup();
    ~DeviceSetup() override;
    const char *class_name() const override { return "DeviceSetup"; }

    // True when a sheet of that type is open or now waits in the queue. Only setups the player
    // asks to see again (`replay`) are taken; "keyboard" and "controller" are the only types.
    bool request_setup(std::string_view device_type, bool replay = false);
    bool is_open() const;
    // Holding a reason keeps sheets from opening; it never closes one that is open.
    void set_blocked(std::string_view reason, bool blocked);

    // For the screens and tests that look at the host.
    bool is_blocked() const { return !_blocked.empty(); }
    const std::string &active_type() const { return _active_type; }
    std::vector<std::string> pending_types() const;
    DeviceSetupOverlay *overlay() const { return _overlay; }

protected:
    void _enter_tree() override;
    void _ready() override;
    void _process(double delta) override;

private:
    struct Request {
        std::string type;
        bool replay = false;
    };

    void _on_device_changed(const std::string &device_type, bool connected);
    void _attempt();
    bool _other_modal_visible() const;
    void _open(const Request &request);
    void _close();
    void _on_finished(bool saved);

    std::vector<Request> _pending;
    std::set<std::string, std::less<>> _blocked;
    DeviceSetupOverlay *_overlay = nullptr;
    std::string _active_type;
    SceneSuspension _suspended;
    std::vector<engine::WeakRef<engine::Control>> _settings_panels;
    engine::WeakRef<engine::Control> _previous_focus;
    engine::WeakRef<engine::Node> _previous_scene;
    bool _paused_before = false;
    double _poll = 0.0;
};

}  // namespace velmora
