// Decides whether the game may use online services and advertising: three switches stored in
// privacy_settings.cfg, migration of files from older privacy models, and the restart notice
// when the native services say a choice needs a restart. Fails closed: a damaged file means the
// protected profile for the whole run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace engine {
class CanvasLayer;
}

namespace velmora {

class PrivacySettings final : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "PrivacySettings";
    static constexpr int SERVICE_MODEL_VERSION = 3;
    static constexpr std::string_view SAVE_PATH = "userdata://privacy_settings.cfg";
    static constexpr std::string_view SECTION = "privacy";
    static constexpr int RESTART_LAYER_ORDER = 500;
    static constexpr const char *PRIVACY_PANEL_GROUP = "privacy_panel";

    // What the platform services' privacy panel offers the restart flow. Panels join the group
    // "privacy_panel" while they are open.
    class Panel {
    public:
        virtual ~Panel() = default;
        virtual void _refresh() = 0;
        virtual void open(bool first_launch) = 0;
    };
    // What AndroidServices offers when it can tell that a privacy choice needs a restart.
    class RestartSource {
    public:
        // Served by the platform bridge.
        static constexpr const char *SERVICE_NAME = "AndroidServices";
        virtual ~RestartSource() = default;
        engine::Signal<> privacy_restart_required;
    };
    // Makes a new privacy panel node (one that is also a Panel); set by the platform services.
    using PanelFactory = std::function<engine::Node *()>;

    engine::Signal<> privacy_changed;

    PrivacySettings();

    bool is_configured() const { return true; }
    // "child" for the protected profile, else "standard".
    std::string get_privacy_mode() const;
    bool is_restricted() const { return _protected_profile; }
    bool is_online_enabled() const { return _online_enabled; }
    bool is_ads_enabled() const { return _ads_enabled; }
    bool can_use_online_services() const { return !_protected_profile && _online_enabled; }
    // A protected profile may receive advertising; an unprotected player who turned online
    // services off may not.
    bool can_use_ads() const { return _ads_enabled && (_protected_profile || _online_enabled); }

    // False without a change when the write fails (the switches roll back) or when online
    // services are asked for on a protected profile.
    bool set_online_enabled(bool enabled);
    bool set_ads_enabled(bool enabled);

    // Reads the file once at start (also called when the service enters the tree).
    void load_settings();

    // The restart flow: refresh an open privacy panel, else show one on the restart layer.
    void _on_privacy_restart_required();
    void set_panel_factory(PanelFactory factory) { _panel_factory = std::move(factory); }
    engine::CanvasLayer *restart_layer() const { return _restart_layer.get(); }

    const char *class_name() const override { return "PrivacySettings"; }

protected:
    void _enter_tree() override;

private:
    bool _save() const;
    void _connect_restart_source();

    bool _protected_profile = false;
    bool _online_enabled = true;
    bool _ads_enabled = true;
    bool _loaded = false;
    PanelFactory _panel_factory;
    engine::WeakRef<engine::CanvasLayer> _restart_layer;
};

}  // namespace velmora
