/*
 * Builds a modal panel once, then keeps its labels in step with the advertising record held by the
 * AndroidServices bridge. Records come by two routes, a timed _refresh that asks the bridge and
 * the bridge's change signal, and both end in _accept. That method decodes and checks the value,
 * stores it in _snapshot and has _render turn it into label texts. Copying reads the same
 * _snapshot, so the button stays disabled until a record has been accepted. Once close sets
 * _closing, polling and late records are ignored until the queued deletion happens.
 */
#include "game/services/ad_diagnostics_panel.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/io/translation_server.h"
#include "engine/platform/platform.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "game/services/android_services.h"
#include "game/services/screen_style.h"

namespace velmora {

namespace {

// WAITING and UNAVAILABLE are kept as source texts and go through engine::tr when shown, so a
// language change can translate them afresh.
constexpr const char *WAITING = "Waiting for advertising diagnostics…";
constexpr const char *UNAVAILABLE = "Advertising diagnostics are unavailable in this installation.";
constexpr const char *COPIED = "Details copied. Paste them into your message.";

}  // namespace

AdDiagnosticsPanel::AdDiagnosticsPanel() = default;

// Needs _build to have run, since _summary is null until the panel first enters the tree.
const std::string &AdDiagnosticsPanel::summary_text() const {
    return _summary->text();
}
bool AdDiagnosticsPanel::can_copy() const {
    return _copy && !_copy->is_disabled();
}
bool AdDiagnosticsPanel::is_copy_confirmation_shown() const {
    return _copied->is_visible();
}
bool AdDiagnosticsPanel::are_buttons_stacked() const {
    return _footer->is_vertical();
}
engine::Rect2 AdDiagnosticsPanel::panel_rect() const {
    return _panel->rect();
}

void AdDiagnosticsPanel::_enter_tree() {
    set_name("AdDiagnosticsPanel");
    // Polling goes on while the tree is paused.
    set_process_mode(ProcessMode::ALWAYS);
    set_process(true);
    // The root takes the mouse itself; the shade ignores it, so clicks beside the panel end here
    // instead of reaching controls underneath.
    set_mouse_filter(MouseFilter::Stop);
    set_as_top_level(true);
    set_z_index(DRAW_ORDER);
    set_theme(screen_style::theme());
    screen_style::fit_to_view(this);
    // Read before the close button takes the focus below, or there would be nothing to hand back
    // in _exit_tree.
    if (engine::GuiViewport *viewport = engine::GuiViewport::of(this))
        _previous_focus = viewport->focus_owner();
    // Children outlive a removal from the tree, so entering again must not build a second set.
    if (!_panel) _build();
    if (auto *bridge = tree()->services().find<AndroidServices>())
        bridge->ads_diagnostics_changed.connect(this,
                                                [this](engine::Json value) { _accept(value); });
    resized.connect(this, [this] { _layout(); });
    _layout();
    screen_style::fade_and_scale_in(_panel, 0.2);
    _refresh();
    _close->grab_focus_deferred();
}

void AdDiagnosticsPanel::_exit_tree() {
    // The reference is weak because the earlier control may be freed while the panel is open; one
    // that is hidden or out of the tree is passed over too.
    engine::Control *previous = _previous_focus.get();
    if (previous && previous->is_inside_tree() && previous->is_visible_in_tree())
        previous->grab_focus();
}

void AdDiagnosticsPanel::_build() {
    auto *shade = new engine::ColorRect();
    shade->set_color(screen_style::backdrop().with_alpha(0.94f));
    shade->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    shade->set_mouse_filter(MouseFilter::Ignore);
    add_child(shade);

    _panel = new engine::PanelContainer();
    _panel->add_theme_stylebox_override("panel", screen_style::panel_box());
    add_child(_panel);
    auto *column = new engine::VBoxContainer();
    column->set_separation(14);
    _panel->add_child(column);
    _title = screen_style::add_label(column, "ADVERTISING DIAGNOSTICS", 24, screen_style::accent(),
                                     /*wrap=*/false);
    _scroll = new engine::ScrollContainer();
    _scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    _scroll->set_follow_focus(true);
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    column->add_child(_scroll);
    auto *body = new engine::VBoxContainer();
    body->set_separation(12);
    body->set_h_size_flags(SIZE_EXPAND_FILL);
    _scroll->add_child(body);
    screen_style::add_label(body,
                            "Copy these details to help identify why ads are unavailable on "
                            "this device.",
                            16, screen_style::muted_colour());
    // Makes a hidden, empty label for one line of the report; _render fills it and decides whether
    // it shows.
    auto line = [body](int size, engine::Color colour) {
        engine::Label *label = screen_style::add_label(body, "", size, colour);
        label->set_auto_translate(false);  // filled with texts already translated
        label->hide();                     // until there is something to say
        return label;
    };
    _version = line(16, screen_style::muted_colour());
    _summary = line(19, screen_style::accent_green());
    _consent = line(17, screen_style::text_colour());
    _sdk = line(17, screen_style::text_colour());
    _rewarded = line(17, screen_style::text_colour());
    _interstitial = line(17, screen_style::text_colour());
    _banner = line(17, screen_style::text_colour());
    screen_style::add_label(body,
                            "The timer only controls automatic full-screen ads. Rewarded ads "
                            "and the editor banner have separate availability.",
                            15, screen_style::muted_colour());
    _copied = screen_style::add_label(body, COPIED, 16, screen_style::accent_green());
    _copied->hide();

    _footer = new engine::HBoxContainer();
    _footer->set_separation(12);
    column->add_child(_footer);
    _copy = screen_style::add_button(_footer, "COPY DETAILS", 48, /*primary=*/true);
    _close = screen_style::add_button(_footer, "CLOSE", 48);
    for (engine::Button *button : {_copy, _close}) button->set_h_size_flags(SIZE_EXPAND_FILL);
    // Nothing can be copied yet; _accept enables the button with the first valid record.
    _copy->set_disabled(true);
    _copy->pressed.connect(this, &AdDiagnosticsPanel::_on_copy_pressed);
    _close->pressed.connect(this, [this] { close(); });
    screen_style::link_focus_ring({_copy, _close});
    _summary->set_text(engine::tr(WAITING));
    _summary->show();
}

// Centres the panel with 16 pixels around it, at most 820 wide. A 1280 x 720 view gives 820 x 688
// at (230, 16); a 400 wide view gives a width of 368 and, being under 480, stacked buttons. The
// minimum of 180 x 160 wins over the margin in very small views.
void AdDiagnosticsPanel::_layout() {
    if (!_panel) return;
    const engine::Vector2 view = size();
    const float width = std::min(820.0f, std::max(180.0f, view.x - 32));
    const float height = std::max(160.0f, view.y - 32);
    _panel->set_rect(
        engine::Rect2((view.x - width) * 0.5f, (view.y - height) * 0.5f, width, height));
    screen_style::shrink_to_fit(_title, view.y < 420 ? 20 : 24, 12);
    _footer->set_vertical(view.x < 480);
}

// The clock restarts from zero instead of keeping the remainder, so one long frame causes a single
// refresh, not a burst.
void AdDiagnosticsPanel::_process(double delta) {
    if (_closing || !is_visible_in_tree()) return;
    _poll_clock += delta;
    if (_poll_clock < POLL_SECONDS) return;
    _poll_clock = 0.0;
    _refresh();
}

void AdDiagnosticsPanel::_refresh() {
    if (_refreshing || _closing || !tree()) return;
    ++_refreshes;
    auto *bridge = tree()->services().find<AndroidServices>();
    if (!bridge || !bridge->has_ad_diagnostics()) {
        _show_unavailable(UNAVAILABLE);
        return;
    }
    // Stops a nested _refresh if the bridge call leads back here before it returns.
    _refreshing = true;
    const engine::Json answer = bridge->get_ad_diagnostics();
    _refreshing = false;
    _accept(answer);
}

void AdDiagnosticsPanel::_show_unavailable(const std::string &summary) {
    // Remembered untranslated so that _notification can translate it again.
    _unavailable = summary;
    _summary->set_text(engine::tr(summary));
    _summary->show();
    _copy->set_disabled(true);
}

void AdDiagnosticsPanel::_accept(const engine::Json &value) {
    if (_closing || !_panel) return;
    engine::Json record = value;
    // Text that fails to parse becomes a default Json value and is left for the record check to
    // judge.
    if (value.is_string()) {
        engine::JsonParseResult parsed = engine::parse_json(value.get<std::string>());
        record = parsed.ok ? parsed.value : engine::Json();
    }
    if (!ad_diagnostics::is_record(record)) {
        // A bad answer never replaces a good one: with a snapshot held, the last report stays on
        // screen.
        if (!_has_snapshot) _show_unavailable(WAITING);
        return;
    }
    _snapshot = record;
    _has_snapshot = true;
    _unavailable.clear();
    _copy->set_disabled(false);
    _render();
}

void AdDiagnosticsPanel::_render() {
    _report = ad_diagnostics::render(_snapshot, screen_style::build_version(*this));
    // The pointers refer to the _report member, so it must be assigned before this table is used.
    // An empty text hides its label, leaving no gap in the column.
    const std::pair<engine::Label *, const std::string *> lines[] = {
        {_version, &_report.version},   {_summary, &_report.summary},
        {_consent, &_report.consent},   {_sdk, &_report.sdk},
        {_rewarded, &_report.rewarded}, {_interstitial, &_report.interstitial},
        {_banner, &_report.banner}};
    for (auto [label, text] : lines) {
        label->set_text(*text);
        label->set_visible(!text->empty());
    }
}

void AdDiagnosticsPanel::_on_copy_pressed() {
    if (!_has_snapshot) return;
    engine::platform().set_clipboard(ad_diagnostics::copy_text(_snapshot));
    _copied->show();
    // Deferred because the label has only just become visible and its container has yet to give it
    // a place to scroll to.
    call_deferred([this] { _scroll->ensure_control_visible(_copied); });
}

void AdDiagnosticsPanel::close() {
    if (_closing) return;
    // Set before the signal, so a listener that calls close again returns at once and closed is
    // emitted only once. Deletion is queued because this can run inside the close button's own
    // signal.
    _closing = true;
    closed.emit();
    queue_free();
}

void AdDiagnosticsPanel::_notification(int what) {
    engine::Control::_notification(what);
    if (what != engine::NOTIFICATION_TRANSLATION_CHANGED || !_panel) return;
    // Report texts are already translated when stored, so they must be rendered anew from the
    // snapshot; without one, only the status line needs redoing.
    if (_has_snapshot)
        _render();
    else
        _summary->set_text(engine::tr(_unavailable.empty() ? WAITING : _unavailable));
}

void AdDiagnosticsPanel::_gui_input(const engine::InputEvent &event) {
    if (!is_visible() || !screen_style::is_cancel(*this, event)) return;
    // Marks the cancel event as handled so that it does not also act on something behind the
    // panel.
    accept_event();
    close();
}

}  // namespace velmora
