// A full-screen panel that shows the native bridge's advertising diagnostics in words a player
// can read and copy into a support message. Polls the bridge every 2 s while shown and follows
// its `ads_diagnostics_changed`. Registered as "Menu/ad_diagnostics_panel".
#pragma once

#include <string>

#include "engine/core/signal.h"
#include "engine/io/json.h"
#include "engine/ui/control.h"
#include "game/services/ad_diagnostics_report.h"

namespace engine {
class BoxContainer;
class Button;
class Label;
class PanelContainer;
class ScrollContainer;
}  // namespace engine

namespace velmora {

class AdDiagnosticsPanel final : public engine::Control {
public:
    static constexpr const char *PATH = "Menu/ad_diagnostics_panel";
    static constexpr double POLL_SECONDS = 2.0;
    static constexpr int DRAW_ORDER = 550;

    engine::Signal<> closed;

    AdDiagnosticsPanel();
    const char *class_name() const override { return "AdDiagnosticsPanel"; }

    void close();
    // Takes a record from the bridge (a text is decoded as JSON first).
    void _accept(const engine::Json &value);

    // Read-only views for tests.
    const engine::Json &snapshot() const { return _snapshot; }
    const ad_diagnostics::Report &report() const { return _report; }
    const std::string &summary_text() const;
    bool can_copy() const;
    bool is_copy_confirmation_shown() const;
    bool are_buttons_stacked() const;
    engine::Rect2 panel_rect() const;
    engine::Button *copy_button() const { return _copy; }
    engine::Button *close_button() const { return _close; }
    int refresh_count() const { return _refreshes; }

    void _on_copy_pressed();

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _process(double delta) override;
    void _notification(int what) override;
    void _gui_input(const engine::InputEvent &event) override;

private:
    void _build();
    void _layout();
    void _refresh();
    void _render();
    void _show_unavailable(const std::string &summary);

    engine::Json _snapshot = engine::Json::object();
    bool _has_snapshot = false;
    ad_diagnostics::Report _report;
    double _poll_clock = 0.0;
    bool _refreshing = false;
    bool _closing = false;
    int _refreshes = 0;
    std::string _unavailable;
    engine::WeakRef<engine::Control> _previous_focus;

    engine::PanelContainer *_panel = nullptr;
    engine::Label *_title = nullptr;
    engine::ScrollContainer *_scroll = nullptr;
    engine::Label *_version = nullptr;
    engine::Label *_summary = nullptr;
    engine::Label *_consent = nullptr;
    engine::Label *_sdk = nullptr;
    engine::Label *_rewarded = nullptr;
    engine::Label *_interstitial = nullptr;
    engine::Label *_banner = nullptr;
    engine::Label *_copied = nullptr;
    engine::BoxContainer *_footer = nullptr;
    engine::Button *_copy = nullptr;
    engine::Button *_close = nullptr;
};

}  // namespace velmora
