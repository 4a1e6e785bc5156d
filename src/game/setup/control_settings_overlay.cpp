/*
 * Builds and runs the settings overlay: a sidebar of tabs beside five pages, with further screens
 * opened on top. The controls are made once in _ready() and looked up by name afterwards; open()
 * and close() only fade and scale the finished tree. Input goes through _input() in a fixed order:
 * screens on top, the full-screen touch editor, a running binding capture, page turning, then
 * closing. Screens on top are tracked in slots that _process() polls, and the layout under them is
 * hidden until they are gone. Callbacks deferred to later hold weak references, as the overlay may
 * be freed first.
 */
#include "game/setup/control_settings_overlay.h"

#include <algorithm>
#include <optional>

#include "engine/core/scene_tree.h"
#include "engine/core/service_registry.h"
#include "engine/core/tween.h"
#include "engine/input/input.h"
#include "engine/io/translation_server.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/check_box.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/slider.h"
#include "game/core/game_settings.h"
#include "game/setup/device_setup.h"
#include "game/setup/setup_style.h"

namespace velmora {

using engine::Side;
using engine::Vector2;
namespace style = setup_style;

// The index in this list ties a page to its tab name, its caption and its entry in the array built
// by _build(), so a new or moved page has to change in all of them. It is also the order in which
// the bumpers turn the pages.
const std::vector<std::string> ControlSettingsOverlay::PAGE_ORDER = {"touch", "camera", "keyboard",
                                                                     "controller", "audio"};

namespace {

const char *const TAB_NAMES[] = {"TouchTabButton", "CameraTabButton", "KeyboardTabButton",
                                 "ControllerTabButton", "AudioTabButton"};
const char *const TAB_CAPTIONS[] = {"TOUCH", "CAMERA", "KEYBOARD", "CONTROLLER", "AUDIO"};
const char *const PAGE_NAMES[] = {"TouchPage", "CameraPage", "KeyboardPage", "ControllerPage",
                                  "AudioPage"};

// Each control's up and previous neighbour is the one before it, its down and next neighbour
// the one after it; with `wrap` the ends join.
void link_vertical_focus(const std::vector<engine::Control *> &controls, bool wrap) {
    // Entries must not be null, as each one is dereferenced. Without `wrap` the outer links of the
    // first and last control are left as they were, not cleared, so a caller can set them before
    // or after. With three controls and `wrap`, the first gets the third as its previous one and
    // the third gets the first as its next.
    const std::size_t count = controls.size();
    for (std::size_t i = 0; i < count; ++i) {
        engine::Control *previous = i > 0 ? controls[i - 1] : wrap ? controls[count - 1] : nullptr;
        engine::Control *next = i + 1 < count ? controls[i + 1] : wrap ? controls[0] : nullptr;
        if (previous) {
            controls[i]->set_focus_neighbor(Side::Top, previous);
            controls[i]->set_focus_previous(previous);
        }
        if (next) {
            controls[i]->set_focus_neighbor(Side::Bottom, next);
            controls[i]->set_focus_next(next);
        }
    }
}

// Sliders and option lists get no left link to the tab, which leaves left and right to the control
// itself.
bool keeps_left_right(const engine::Control *control) {
    return dynamic_cast<const engine::Slider *>(control) ||
           dynamic_cast<const engine::OptionButton *>(control);
}

// A column of a page under its tab: no wrap, the ends lead back to the tab, and everything but
// sliders and lists goes left to the tab.
void configure_page_column(engine::Control *tab, const std::vector<engine::Control *> &controls) {
    // An empty column has no front or back to link, so the tab keeps the links it has.
    if (controls.empty()) return;
    link_vertical_focus(controls, false);
    // Right enters the page. The tab's own next and bottom links are not touched here, so they
    // still follow the sidebar ring.
    tab->set_focus_neighbor(Side::Right, controls.front());
    controls.front()->set_focus_neighbor(Side::Top, tab);
    controls.front()->set_focus_previous(tab);
    controls.back()->set_focus_neighbor(Side::Bottom, tab);
    controls.back()->set_focus_next(tab);
    for (engine::Control *control : controls) {
        if (!keeps_left_right(control)) control->set_focus_neighbor(Side::Left, tab);
    }
}

// Matches the press alone, so that letting go of the bumper does not turn a second page.
bool is_bumper_press(const engine::InputEvent &event, int button) {
    const auto *joy = event.as<engine::InputEventJoypadButton>();
    return joy && joy->pressed && joy->button_index == button;
}

}  // namespace

// Covers the whole parent, keeps mouse events from the controls behind it and goes on processing
// while the game is paused.
ControlSettingsOverlay::ControlSettingsOverlay() {
    set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    set_mouse_filter(MouseFilter::Stop);
    set_process_mode(ProcessMode::ALWAYS);
}

ControlSettingsOverlay::~ControlSettingsOverlay() = default;

// Looked up afresh on each call and may be null, so the callers check the result before they use
// it.
GameSettings *ControlSettingsOverlay::_settings() const {
    return services().find<GameSettings>();
}

engine::Control *ControlSettingsOverlay::find_control(std::string_view name) const {
    auto it = _controls.find(name);
    return it == _controls.end() ? nullptr : it->second;
}

engine::Button *ControlSettingsOverlay::keyboard_binding_button(std::string_view action) const {
    auto it = _keyboard_buttons.find(action);
    return it == _keyboard_buttons.end() ? nullptr : it->second;
}

engine::Button *ControlSettingsOverlay::controller_binding_button(std::string_view action) const {
    auto it = _controller_buttons.find(action);
    return it == _controller_buttons.end() ? nullptr : it->second;
}

void ControlSettingsOverlay::_enter_tree() {
    add_to_group(GROUP);
}

void ControlSettingsOverlay::_ready() {
    // The controls must be built only once, even if _ready() runs again.
    if (_set_up) return;
    _build();
    _connect_settings();
    resized.connect(this, [this] { _update_responsive_layout(); });
    // From here on open() and translation changes may touch the controls, which now exist.
    _set_up = true;
    _sync_all();
    _update_responsive_layout();
    // The layout is worked out a second time after the current call has finished.
    engine::WeakRef<ControlSettingsOverlay> self(this);
    call_deferred([self] {
        if (self) self->_update_responsive_layout();
    });
    // Needs the finished controls, as it dereferences the results of its look-ups.
    _configure_focus_navigation();
    // Sets the first page and the tab styles before the overlay hides itself to wait for open().
    show_page("touch");
    hide();
    set_process_input(true);
    set_process(true);
}

// A capture must not outlive the overlay's stay in the tree.
void ControlSettingsOverlay::_exit_tree() {
    cancel_capture(false);
}

void ControlSettingsOverlay::_build() {
    auto *safe = _named(new engine::MarginContainer(), "SafeMargin");
    safe->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    add_child(safe);
    auto *layout = _named(new engine::HBoxContainer(), "Layout");
    layout->set_separation(18);
    safe->add_child(layout);

    auto *sidebar = _named(new engine::PanelContainer(), "Sidebar");
    sidebar->add_theme_stylebox_override("panel",
                                         style::box(style::PANEL, style::MUTED_EDGE, 1, 14, 0, 0));
    layout->add_child(sidebar);
    auto *sidebar_margin = _named(new engine::MarginContainer(), "SidebarMargin");
    sidebar->add_child(sidebar_margin);
    auto *sidebar_scroll = _named(new engine::ScrollContainer(), "SidebarScroll");
    sidebar_scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    sidebar_scroll->set_follow_focus(true);
    sidebar_margin->add_child(sidebar_scroll);
    auto *content = _named(new engine::VBoxContainer(), "SidebarContent");
    content->set_h_size_flags(SIZE_EXPAND_FILL);
    content->set_v_size_flags(SIZE_EXPAND_FILL);
    sidebar_scroll->add_child(content);
    _build_sidebar(content);

    auto *host = _named(new engine::ScrollContainer(), "PageHost");
    host->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    host->set_follow_focus(true);
    host->set_h_size_flags(SIZE_EXPAND_FILL);
    layout->add_child(host);
    auto *pages = new engine::VBoxContainer();
    pages->set_name("Pages");
    pages->set_h_size_flags(SIZE_EXPAND_FILL);
    host->add_child(pages);
    // The array is matched to PAGE_ORDER by index, so the five builders have to be listed in that
    // order: the third entry is the page "keyboard".
    engine::Control *built[] = {_build_touch_page(), _build_camera_page(), _build_keyboard_page(),
                                _build_controller_page(), _build_audio_page()};
    for (std::size_t i = 0; i < PAGE_ORDER.size(); ++i) {
        built[i]->set_h_size_flags(SIZE_EXPAND_FILL);
        pages->add_child(built[i]);
        _pages[PAGE_ORDER[i]] = built[i];
    }
    _build_capture_overlay();
}

void ControlSettingsOverlay::_build_sidebar(engine::VBoxContainer *content) {
    auto *title_box = _named(new engine::VBoxContainer(), "TitleBox");
    content->add_child(title_box);
    auto *title = _named(style::make_label("SETTINGS", 27), "Title");
    title_box->add_child(title);

    // Made and styled here but added to its row near the end of this method, which places it
    // beside the privacy button.
    auto *close_button = _named(new engine::Button("CLOSE"), "CloseButton");
    close_button->set_focus_mode(FocusMode::All);
    style::style_button(*close_button, false, 14);
    close_button->set_custom_minimum_size(Vector2(0, 46));

    auto *language = _named(new engine::VBoxContainer(), "LanguageChoice");
    language->set_separation(6);
    content->add_child(language);
    language->add_child(style::make_label("LANGUAGE", 12, style::MUTED_TEXT));
    auto *selector = _named(new engine::Button(), "LanguageSelector");
    selector->set_auto_translate(false);
    selector->set_clip_text(true);
    selector->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
    selector->set_focus_mode(FocusMode::All);
    style::style_button(*selector, false, 16);
    selector->set_custom_minimum_size(Vector2(0, 48));
    language->add_child(selector);
    // The last argument names the control that gets the focus back once the picker has gone.
    selector->pressed.connect(this, [this] {
        _open_sub_overlay("Menu/language_picker", _language_picker, "LanguageSelector");
    });

    content->add_child(
        _named(style::make_label("CONTROLS", 12, style::MUTED_TEXT), "NavigationLabel"));
    auto *tabs = _named(new engine::VBoxContainer(), "Tabs");
    content->add_child(tabs);
    for (std::size_t i = 0; i < PAGE_ORDER.size(); ++i) {
        auto *tab = _named(new engine::Button(TAB_CAPTIONS[i]), TAB_NAMES[i]);
        tab->set_toggle_mode(true);
        tab->set_focus_mode(FocusMode::All);
        tab->set_text_alignment(engine::HorizontalAlignment::Left);
        // The handler keeps its own copy of the page id, since it runs long after the loop has
        // ended.
        const std::string page = PAGE_ORDER[i];
        tab->pressed.connect(this, [this, page] { show_page(page); });
        tabs->add_child(tab);
        _tabs[page] = tab;
    }
    // Takes up the height left over and so pushes the two rows of buttons to the bottom, with a
    // gap of at least 8.
    auto *spacer = new engine::Control();
    spacer->set_v_size_flags(SIZE_EXPAND_FILL);
    spacer->set_custom_minimum_size(Vector2(0, 8));
    spacer->set_mouse_filter(MouseFilter::Ignore);
    content->add_child(spacer);

    auto *guide = _named(new engine::Button("GAME GUIDE"), "GameGuideButton");
    auto *wizard = _named(new engine::Button("TOUCH SETUP"), "ControlSetupButton");
    auto *privacy = _named(new engine::Button("PRIVACY OPTIONS"), "PrivacyOptionsButton");
    privacy->set_tooltip_text("PRIVACY OPTIONS");
    // Two to a row, so that the whole sidebar fits the design height without scrolling.
    auto *help_row = new engine::HBoxContainer();
    help_row->set_name("HelpRow");
    help_row->set_separation(6);
    content->add_child(help_row);
    auto *exit_row = new engine::HBoxContainer();
    exit_row->set_name("ExitRow");
    exit_row->set_separation(6);
    content->add_child(exit_row);
    for (engine::Button *button : {guide, wizard, privacy}) {
        button->set_focus_mode(FocusMode::All);
        style::style_button(*button, false, 13);
        button->set_custom_minimum_size(Vector2(0, 46));
        button->set_autowrap_mode(engine::TextBreakMode::WordSmart);
        button->set_h_size_flags(SIZE_EXPAND_FILL);
    }
    help_row->add_child(guide);
    help_row->add_child(wizard);
    exit_row->add_child(privacy);
    // The loop above leaves this button out because it already has its own font size, so it needs
    // the expand flag here to share the row evenly.
    close_button->set_h_size_flags(SIZE_EXPAND_FILL);
    exit_row->add_child(close_button);
    guide->pressed.connect(this, [this] {
        _open_sub_overlay("Menu/game_guide_overlay", _guide_overlay, "GameGuideButton");
    });
    wizard->pressed.connect(this, [this] {
        _open_sub_overlay("Menu/control_setup_overlay", _setup_overlay, "ControlSetupButton");
    });
    privacy->pressed.connect(this, [this] {
        _open_sub_overlay("Menu/privacy_panel", _privacy_panel, "PrivacyOptionsButton");
    });
    close_button->pressed.connect(this, [this] { close(); });
}

// ---- open and close ----

void ControlSettingsOverlay::open() {
    // Before _ready() there is no SafeMargin to show, and the look-up below is dereferenced
    // without a check.
    if (!_set_up) return;
    // Opening during the closing fade takes the close back: the fade is killed below, so its final
    // callback does not run, and neither the hiding nor the `closed` signal follows.
    _closing = false;
    _sync_all();
    find_control("SafeMargin")->show();
    show();
    _sync_touch_surface_input();
    // Scaling runs about the pivot, so it is set to the middle for the size the overlay has now;
    // otherwise the overlay would shrink towards a corner.
    set_pivot_offset(size() / 2.0f);
    if (_fade) _fade->kill();
    // The start values are set at once so that no frame shows the overlay at full size before the
    // tween takes its first step.
    set_modulate(engine::Color(1, 1, 1, 0));
    set_scale(Vector2(0.985f, 0.985f));
    _fade = create_tween();
    _fade->set_parallel(true);
    _fade
        ->tween_method<float>(
            this, [this](const float &a) { set_modulate(engine::Color(1, 1, 1, a)); }, 0.0f, 1.0f,
            0.18)
        ->set_trans(engine::TweenTransition::TRANS_CUBIC)
        ->set_ease(engine::TweenEase::EASE_OUT);
    _fade
        ->tween_method<float>(
            this, [this](const float &s) { set_scale(Vector2(s, s)); }, 0.985f, 1.0f, 0.24)
        ->set_trans(engine::TweenTransition::TRANS_CUBIC)
        ->set_ease(engine::TweenEase::EASE_OUT);
    // The page from the last visit is still active, so the focus goes to its tab, not to the first
    // one.
    if (auto it = _tabs.find(_active_page); it != _tabs.end()) it->second->grab_focus_deferred();
}

void ControlSettingsOverlay::close() {
    // A second call during the fade would otherwise start another fade and save again.
    if (!is_visible() || _closing) return;
    // While a device setup sheet is open the overlay stays, as it needs
    // set_device_setup_active(false) before it can close.
    if (_device_setup_open) return;
    // With the privacy panel open, this call closes just the panel and the overlay stays;
    // _process() then notices that it has gone. Closing the overlay takes another call. The
    // language picker below is treated the same way.
    if (_privacy_panel) {
        engine::ClassDB::instance().call(*_privacy_panel.node.get(), "close");
        return;
    }
    if (_language_picker) {
        engine::ClassDB::instance().call(*_language_picker.node.get(), "close");
        return;
    }
    // Removed without their own closing steps; their blocking reasons go as they leave.
    for (SubOverlay *slot : {&_guide_overlay, &_setup_overlay}) {
        // The slot is emptied as well, so that _watch_sub_overlays() does not take the freed
        // screen for one that was just closed and move the focus.
        if (engine::Control *node = slot->node.get()) node->queue_free();
        *slot = SubOverlay();
    }
    cancel_capture(false);
    if (auto *editor = find_control("TouchFullscreenEditor")) editor->hide();
    // Saved before the fade starts, so the settings are written even if a new open() cuts the fade
    // short.
    if (GameSettings *settings = _settings()) settings->save_settings();
    _closing = true;
    if (_fade) _fade->kill();
    _fade = create_tween();
    _fade->set_parallel(true);
    _fade
        ->tween_method<float>(
            this, [this](const float &a) { set_modulate(engine::Color(1, 1, 1, a)); }, 1.0f, 0.0f,
            0.13)
        ->set_trans(engine::TweenTransition::TRANS_QUAD)
        ->set_ease(engine::TweenEase::EASE_IN);
    // Starts from the present scale, so that closing in the middle of the entrance, say at 0.992,
    // makes no jump in size.
    _fade
        ->tween_method<float>(
            this, [this](const float &s) { set_scale(Vector2(s, s)); }, scale().x, 0.99f, 0.13)
        ->set_trans(engine::TweenTransition::TRANS_QUAD)
        ->set_ease(engine::TweenEase::EASE_IN);
    // The tweeners above run in parallel; chain() makes the callback wait until both have
    // finished.
    _fade->chain()->tween_callback([this] { _finish_close(); }, this);
}

// Puts opacity and scale back for the next showing. `closed` comes last, so its listeners find the
// overlay hidden and `_closing` already lifted.
void ControlSettingsOverlay::_finish_close() {
    _closing = false;
    hide();
    set_modulate(engine::Color(1, 1, 1, 1));
    set_scale(Vector2(1, 1));
    closed.emit();
}

// ---- pages ----

void ControlSettingsOverlay::show_page(const std::string &page, bool focus_tab) {
    // An unknown id changes nothing, and the page shown so far stays.
    if (std::find(PAGE_ORDER.begin(), PAGE_ORDER.end(), page) == PAGE_ORDER.end()) return;
    _active_page = page;
    for (const auto &[id, control] : _pages) control->set_visible(id == page);
    for (const auto &[id, tab] : _tabs) {
        // Sets the toggle state without a signal, since this method is itself called from the
        // tabs' pressed handlers. It also puts a tab back to pressed when the user presses the
        // active one again and toggles it off.
        tab->set_pressed_no_signal(id == page);
        style::style_button(*tab, id == page, _compact ? 11 : 13);
    }
    // The pages share one scroll container, so without this a new page would start at the scroll
    // position of the one before.
    if (auto *host = dynamic_cast<engine::ScrollContainer *>(find_control("PageHost")))
        host->set_v_scroll(0);
    // Focus waits until the current call is over. By then a device setup may have opened or the
    // tab may be hidden, so both are checked again before the focus moves.
    if (focus_tab) {
        engine::WeakRef<engine::Button> tab = _tabs[page];
        engine::WeakRef<ControlSettingsOverlay> self(this);
        call_deferred([self, tab] {
            if (!self || !tab || self->_device_setup_open) return;
            if (tab->is_visible_in_tree() && tab->can_take_focus()) tab->grab_focus();
        });
    }
}

void ControlSettingsOverlay::cycle_page(int direction) {
    auto it = std::find(PAGE_ORDER.begin(), PAGE_ORDER.end(), _active_page);
    const int count = static_cast<int>(PAGE_ORDER.size());
    const int index = it == PAGE_ORDER.end() ? 0 : static_cast<int>(it - PAGE_ORDER.begin());
    // Adding `count` keeps the sum from going negative for a step of -1: from "touch" it is (0 - 1
    // + 5) % 5 = 4, "audio", and from "audio" a step of +1 gives (4 + 1 + 5) % 5 = 0, "touch".
    show_page(PAGE_ORDER[static_cast<std::size_t>((index + direction + count) % count)], true);
}

// ---- input ----

void ControlSettingsOverlay::_input(const engine::InputEvent &event) {
    if (!is_visible_in_tree()) return;
    // A screen on top handles its own input, so nothing here may react to it. The control setup
    // screen counts only while it is visible, as it can be hidden before its slot is cleared.
    if (_device_setup_open || _privacy_panel || _language_picker || _guide_overlay ||
        (_setup_overlay && _setup_overlay.node->is_visible_in_tree()))
        return;
    engine::GuiViewport *viewport = gui_viewport();
    if (!viewport) return;
    const engine::InputMap &map = viewport->input_map();
    const bool cancel = map.is_action_pressed(event, engine::InputMap::UI_CANCEL);
    auto *editor = find_control("TouchFullscreenEditor");
    // Cancel leaves the touch editor by way of its own Done button, so both ways out run the same
    // handlers. This has to come before the general cancel below, which would close the whole
    // overlay.
    if (editor && editor->is_visible() && cancel) {
        if (auto *done = dynamic_cast<engine::Button *>(find_control("FullscreenDoneButton")))
            done->pressed.emit();
        tree()->set_input_as_handled();
        return;
    }
    // Comes before the bumpers and cancel, so that during a controller capture a bumper becomes a
    // binding and does not turn the page.
    if (_capture.active()) {
        // Copied first, because handle() clears the action when the capture ends.
        const std::string action = _capture.action();
        const BindingCapture::Outcome outcome = _capture.handle(event, map);
        if (outcome.consumed) tree()->set_input_as_handled();
        // An event that does not end the capture stops here too, so the page shortcuts rest while
        // one is running.
        if (!outcome.ended) return;
        // A cancelled capture sets neither flag, so the old binding stays as it is.
        if (GameSettings *settings = _settings()) {
            if (outcome.bind_key) settings->set_keyboard_binding(action, outcome.keycode);
            if (outcome.bind_controller) settings->set_controller_binding(action, outcome.binding);
        }
        // Called after a new binding and after a cancellation alike; the capture object itself is
        // already inactive by now.
        cancel_capture(true);
        return;
    }
    if (is_bumper_press(event, BUTTON_LEFT_BUMPER) || is_bumper_press(event, BUTTON_RIGHT_BUMPER)) {
        cycle_page(is_bumper_press(event, BUTTON_LEFT_BUMPER) ? -1 : 1);
        tree()->set_input_as_handled();
        return;
    }
    if (cancel) {
        // Marked as handled before closing, so that the same press does not also act on a screen
        // behind the overlay.
        tree()->set_input_as_handled();
        close();
    }
}

void ControlSettingsOverlay::_draw() {
    // Multiplying by 0.97 in the alpha channel alone keeps the page colour and lets a little of
    // the scene show through.
    draw_rect(engine::Rect2(Vector2(), size()), style::PAGE * engine::Color(1, 1, 1, 0.97f));
}

void ControlSettingsOverlay::_notification(int what) {
    Control::_notification(what);
    // Before the controls are built there is nothing to update. The work is deferred, and the
    // layout follows the sync, since new captions can have other widths.
    if (what == engine::NOTIFICATION_TRANSLATION_CHANGED && _set_up) {
        engine::WeakRef<ControlSettingsOverlay> self(this);
        call_deferred([self] {
            if (!self) return;
            self->_sync_all();
            self->_update_responsive_layout();
        });
    }
}

// ---- sub-overlays ----

bool ControlSettingsOverlay::_sub_overlay_open() const {
    // The privacy panel is left out on purpose of this test; callers that care about it check its
    // slot as well.
    return _language_picker || _guide_overlay || _setup_overlay;
}

void ControlSettingsOverlay::_open_sub_overlay(const std::string &path, SubOverlay &slot,
                                               const std::string &focus_after) {
    // The privacy panel is held back only by itself, so it can open over another screen or a
    // device setup. The other three wait until none of them and no device setup is open.
    const bool privacy = &slot == &_privacy_panel;
    if (privacy ? static_cast<bool>(_privacy_panel) : (_sub_overlay_open() || _device_setup_open))
        return;
    engine::ResourceLoader &loader = engine::ResourceLoader::instance();
    if (!loader.exists(path)) return;
    auto scene = loader.load_scene(path);
    if (!scene) return;
    auto *overlay = dynamic_cast<engine::Control *>(scene->instantiate());
    if (!overlay) return;
    // For the language picker and the privacy panel, a running capture and the touch editor are
    // ended first, so that neither is left active underneath.
    if (&slot == &_language_picker || privacy) {
        cancel_capture(false);
        if (auto *editor = find_control("TouchFullscreenEditor")) editor->hide();
    }
    // The node joins the tree and its slot is filled before "open" is called by name, so the
    // overlay already counts the screen as open and has hidden its own layout when the screen
    // starts.
    add_child(overlay);
    slot.node = overlay;
    slot.focus_after = focus_after;
    slot.open = true;
    _update_safe_margin();
    engine::ClassDB &classes = engine::ClassDB::instance();
    std::optional<engine::Variant> opened;
    // The guide takes a start page and a caption for where it was opened from. The others take one
    // flag that is true for the control setup only, so the privacy panel and the language picker
    // get false.
    if (&slot == &_guide_overlay)
        opened = classes.call(*overlay, "open",
                              {engine::Variant("contents"), engine::Variant("SETTINGS")});
    else
        opened = classes.call(*overlay, "open", {engine::Variant(&slot == &_setup_overlay)});
    if (!opened) {
        // A screen that cannot be opened is not shown at all.
        overlay->queue_free();
        // Emptying the slot before the margin update matters: while it is still filled, the layout
        // would stay hidden behind a screen that never opened.
        slot = SubOverlay();
        _update_safe_margin();
    }
}

// The screens are polled every frame and no closing signal is needed, so one that frees itself, is
// freed from outside or just hides is noticed in the same way.
void ControlSettingsOverlay::_process(double) {
    _watch_sub_overlays();
}

void ControlSettingsOverlay::_watch_sub_overlays() {
    for (SubOverlay *slot :
         {&_language_picker, &_guide_overlay, &_setup_overlay, &_privacy_panel}) {
        // `open` stays set after the node has gone, which tells a screen that has just closed from
        // a slot that was never used.
        if (!slot->open) continue;
        engine::Control *node = slot->node.get();
        if (node && !node->is_queued_for_deletion() && node->is_visible()) continue;
        _sub_overlay_closed(*slot);
    }
}

void ControlSettingsOverlay::_sub_overlay_closed(SubOverlay &slot) {
    // Copied before the slot is reset, which would wipe the name.
    const std::string focus_after = slot.focus_after;
    // The control setup may have only hidden itself, so its node is freed here; the other screens
    // are not freed by this method.
    if (&slot == &_setup_overlay) {
        if (engine::Control *node = slot.node.get()) node->queue_free();
    }
    slot = SubOverlay();
    // The controls are synced after the language picker and the control setup, but not after the
    // privacy panel or the guide.
    if (&slot != &_privacy_panel && &slot != &_guide_overlay) _sync_all();
    // Has to follow the reset, as a filled slot keeps the layout hidden, and a control in a hidden
    // layout fails the visibility check before the focus is given back.
    _update_safe_margin();
    engine::WeakRef<engine::Control> focus = find_control(focus_after);
    engine::WeakRef<ControlSettingsOverlay> self(this);
    call_deferred([self, focus] {
        if (!self || !self->is_visible() || !focus || !focus->is_visible_in_tree()) return;
        focus->grab_focus();
    });
}

// The one place that weighs the reasons for hiding the layout against each other, so it is called
// after each change to a slot or to the device setup flag. The touch surfaces are synced
// afterwards to match the new visibility.
void ControlSettingsOverlay::_update_safe_margin() {
    if (auto *safe = find_control("SafeMargin"))
        safe->set_visible(is_visible() && !_device_setup_open && !_sub_overlay_open() &&
                          !_privacy_panel);
    _sync_touch_surface_input();
}

// ---- device setup ----

void ControlSettingsOverlay::_request_device_setup(const std::string &device) {
    if (_sub_overlay_open() || _device_setup_open) return;
    // Any device other than "keyboard" leads to the controller page. The page is turned first, so
    // that the button remembered below is on the visible page when the focus comes back.
    show_page(device == "keyboard" ? "keyboard" : "controller");
    _device_setup_focus =
        find_control(device == "keyboard" ? "KeyboardSetupButton" : "ControllerSetupButton");
    // Without a setup host the request ends here. The open flag is not set in this method; that
    // happens in set_device_setup_active().
    if (auto *host = services().find<DeviceSetup>())
        host->request_setup(device, true);
}

void ControlSettingsOverlay::set_device_setup_active(bool active) {
    // The flag is set before the margin update, which reads it to hide or show the layout.
    _device_setup_open = active;
    if (active) {
        cancel_capture(false);
        if (auto *editor = find_control("TouchFullscreenEditor")) editor->hide();
    }
    _update_safe_margin();
    if (active) return;
    // On the way back the controls take up what the setup may have changed, then the focus returns
    // to the button that asked for it. If no button was remembered, the deferred step does
    // nothing.
    _sync_all();
    engine::WeakRef<engine::Control> focus = _device_setup_focus;
    engine::WeakRef<ControlSettingsOverlay> self(this);
    call_deferred([self, focus] {
        if (!self || !self->is_visible() || !focus || !focus->is_visible_in_tree()) return;
        focus->grab_focus();
    });
}

// ---- focus ----

void ControlSettingsOverlay::_configure_focus_navigation() {
    // The sidebar is linked first, because the page code below replaces some of the tabs' links.
    // The privacy button joins the ring only if it is visible at this moment, so a later change of
    // its visibility needs the links made again.
    std::vector<engine::Control *> sidebar = {find_control("LanguageSelector")};
    for (const std::string &page : PAGE_ORDER) sidebar.push_back(_tabs[page]);
    sidebar.push_back(find_control("GameGuideButton"));
    sidebar.push_back(find_control("ControlSetupButton"));
    if (auto *privacy = find_control("PrivacyOptionsButton"); privacy && privacy->is_visible())
        sidebar.push_back(privacy);
    sidebar.push_back(find_control("CloseButton"));
    link_vertical_focus(sidebar, true);

    // Touch page: the three modes side by side, then one chain down.
    auto *tab = find_control("TouchTabButton");
    auto *mode4 = find_control("Mode4Button");
    auto *mode8 = find_control("Mode8Button");
    auto *joystick = find_control("ModeJoystickButton");
    auto *size_slider = find_control("TouchSizeSlider");
    tab->set_focus_neighbor(Side::Right, mode4);
    const std::vector<engine::Control *> modes = {mode4, mode8, joystick};
    // Left from the first mode leads to the tab and the last mode gets no right link. Up and down
    // leave the row from any of the three.
    for (std::size_t i = 0; i < modes.size(); ++i) {
        modes[i]->set_focus_neighbor(Side::Left, i == 0 ? tab : modes[i - 1]);
        if (i + 1 < modes.size()) modes[i]->set_focus_neighbor(Side::Right, modes[i + 1]);
        modes[i]->set_focus_neighbor(Side::Top, tab);
        modes[i]->set_focus_neighbor(Side::Bottom, size_slider);
    }
    std::vector<engine::Control *> chain;
    for (const char *name :
         {"TouchSizeSlider", "TouchSpacingSlider", "TouchOpacitySlider", "HideTouchControls",
          "AlwaysShowTouchToggle", "HapticsToggle", "EditFullscreenButton", "ResetTouchButton"})
        chain.push_back(find_control(name));
    link_vertical_focus(chain, false);
    // Of the three modes above the slider, up leads to the middle one. The chain was linked
    // without wrap, so this link was still open.
    size_slider->set_focus_neighbor(Side::Top, mode8);
    chain.back()->set_focus_neighbor(Side::Bottom, tab);
    // Next and previous run through the modes one by one: tab, Mode4Button, Mode8Button,
    // ModeJoystickButton, size slider, the rest of the chain and back to the tab. This replaces
    // the tab's next link from the sidebar ring, where it was the following tab.
    tab->set_focus_next(mode4);
    mode4->set_focus_previous(tab);
    mode4->set_focus_next(mode8);
    mode8->set_focus_previous(mode4);
    mode8->set_focus_next(joystick);
    joystick->set_focus_previous(mode8);
    joystick->set_focus_next(size_slider);
    size_slider->set_focus_previous(joystick);
    chain.back()->set_focus_next(tab);
    for (engine::Control *control : chain) {
        if (!keeps_left_right(control)) control->set_focus_neighbor(Side::Left, tab);
    }

    // Camera page.
    auto *camera_tab = find_control("CameraTabButton");
    auto *buttons = find_control("CameraButtonsButton");
    auto *stick = find_control("CameraJoystickButton");
    auto *speed = find_control("CameraSpeedSlider");
    // Links the first two buttons as if they stood one above the other; the lines below then turn
    // them into a row. The order matters, as the column would otherwise overwrite the row's links.
    // Next and previous are left alone and still go from `buttons` to `stick` to `speed`.
    configure_page_column(camera_tab, {buttons, stick, speed, find_control("InvertCameraToggle"),
                                       find_control("ResetCameraButton")});
    buttons->set_focus_neighbor(Side::Right, stick);
    stick->set_focus_neighbor(Side::Left, buttons);
    buttons->set_focus_neighbor(Side::Left, camera_tab);
    buttons->set_focus_neighbor(Side::Top, camera_tab);
    stick->set_focus_neighbor(Side::Top, camera_tab);
    buttons->set_focus_neighbor(Side::Bottom, speed);
    stick->set_focus_neighbor(Side::Bottom, speed);
    speed->set_focus_neighbor(Side::Top, stick);

    // Keyboard and controller pages.
    std::vector<engine::Control *> keyboard = {find_control("KeyboardSetupButton"),
                                               find_control("KeyboardInvertToggle")};
    std::vector<engine::Control *> controller = {find_control("ControllerProfile"),
                                                 find_control("ControllerSetupButton"),
                                                 find_control("ControllerInvertToggle")};
    // Each input action needs a button in both maps, since a null entry would be dereferenced
    // while linking. The order of the actions is the order of the focus, with the reset button
    // last.
    for (std::string_view action : GameSettings::INPUT_ACTIONS) {
        keyboard.push_back(keyboard_binding_button(action));
        controller.push_back(controller_binding_button(action));
    }
    keyboard.push_back(find_control("ResetKeyboardButton"));
    controller.push_back(find_control("ResetControllerButton"));
    configure_page_column(find_control("KeyboardTabButton"), keyboard);
    configure_page_column(find_control("ControllerTabButton"), controller);

    // Audio page.
    configure_page_column(
        find_control("AudioTabButton"),
        {find_control("MusicEnabled"), find_control("MusicVolume"), find_control("SfxEnabled"),
         find_control("SfxVolume"), find_control("ResetAudioButton")});
}

}  // namespace velmora
