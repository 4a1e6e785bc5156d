/*
 * Shows a list of languages as an overlay, previews a choice by switching the running locale at
 * once, and stores it only on confirmation. The owner adds the picker to the tree, where _ready
 * builds it hidden, and then calls open(), which remembers the locale to return to.
 * choose_language changes the preview, confirm_selection keeps it, and close or removal from the
 * tree puts the old locale back. Both regular endings go through _dismiss, which frees the picker,
 * so each showing needs a new one. Size, view and search changes run through _layout or
 * _filter_languages, and both relink the focus order for what is visible.
 */
#include "game/frontend/language_picker/language_picker.h"

#include <algorithm>
#include <cmath>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "engine/text/text_line.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box_flat.h"
#include "game/core/game_settings.h"
#include "game/core/language_catalog.h"
#include "game/frontend/language_picker/language_search.h"
#include "game/frontend/sky_backdrop.h"
#include "game/setup/device_setup.h"

namespace velmora {

namespace {

using engine::Color;
using engine::Side;
using engine::Vector2;

const Color ACCENT = Color::from_rgb24(0x41e9ff);
const Color SELECTED_FILL = Color::from_rgb24(0x10404c);
const Color PLAIN_FILL = Color::from_rgb24(0x152b37);
const Color PLAIN_EDGE = Color::from_rgb24(0x355463);
const Color LIGHT_TEXT = Color::from_rgb24(0xe8f4fa);
const Color MUTED_TEXT = Color::from_rgb24(0x9fb8c7);
const Color PANEL_FILL = Color::from_rgb24(0x0b1c27, 0.94f);
const Color DARK_TEXT = Color::from_rgb24(0x06131a);
const Color FOCUS_RING = Color::from_rgb24(0xffe6a4);
const Color SKY_TINT(0.32f, 0.44f, 0.53f, 1.0f);
constexpr float SHADE = 0.68f;

// Each call makes a new style, so a caller such as focus_ring can alter its copy without changing
// another control. margin_x applies to left and right, margin_y to top and bottom.
std::shared_ptr<engine::StyleBoxFlat> box(Color fill, Color edge, float edge_width, float radius,
                                          float margin_x = 14, float margin_y = 8) {
    auto style = std::make_shared<engine::StyleBoxFlat>();
    style->bg_color = fill;
    style->border_color = edge;
    style->set_border_width_all(edge_width);
    style->set_corner_radius_all(radius);
    style->set_content_margin(Side::Left, margin_x);
    style->set_content_margin(Side::Right, margin_x);
    style->set_content_margin(Side::Top, margin_y);
    style->set_content_margin(Side::Bottom, margin_y);
    return style;
}

// The focus ring drawn over a control's own box, so the key or controller position is always
// visible whatever the control's state.
std::shared_ptr<engine::StyleBoxFlat> focus_ring(float radius) {
    // The ring grows 3 units beyond the control and its border is 3 wide, so it lies around the
    // box and leaves the state colours inside visible. The corner radius grows with it: a 12 box
    // gets a 14 ring.
    auto ring = box(Color(0, 0, 0, 0), FOCUS_RING, 3, radius + 2);
    ring->draw_center = false;
    ring->set_expand_margin_all(3);
    return ring;
}

// Every listed state gets the same colour, so the text does not fall back to a theme colour when
// the button is hovered, pressed or focused.
void set_button_colours(engine::Button &button, Color text) {
    for (const char *name : {"font_color", "font_hover_color", "font_pressed_color",
                             "font_hover_pressed_color", "font_focus_color"})
        button.add_theme_color_override(name, text);
}

void style_plain_button(engine::Button &button, int font_size) {
    button.add_theme_stylebox_override("normal", box(PLAIN_FILL, PLAIN_EDGE, 1, 12));
    button.add_theme_stylebox_override("hover",
                                       box(Color::from_rgb24(0x1b3846), LIGHT_TEXT, 1, 12));
    button.add_theme_stylebox_override("pressed", box(SELECTED_FILL, ACCENT, 2, 12));
    button.add_theme_stylebox_override("hover_pressed", box(SELECTED_FILL, ACCENT, 2, 12));
    button.add_theme_stylebox_override("disabled", box(PLAIN_FILL, PLAIN_EDGE, 1, 12));
    button.add_theme_stylebox_override("focus", focus_ring(12));
    set_button_colours(button, LIGHT_TEXT);
    button.add_theme_font_size_override("font_size", font_size);
}

// The fill is bright in all of these states, hence the dark text; the focus ring is the same one
// the plain buttons use.
void style_primary_button(engine::Button &button, int font_size) {
    button.add_theme_stylebox_override("normal", box(ACCENT, ACCENT, 2, 12));
    button.add_theme_stylebox_override("hover",
                                       box(Color::from_rgb24(0x7ff1ff), LIGHT_TEXT, 2, 12));
    button.add_theme_stylebox_override("pressed", box(Color::from_rgb24(0x2fbfd2), ACCENT, 2, 12));
    button.add_theme_stylebox_override("hover_pressed",
                                       box(Color::from_rgb24(0x2fbfd2), ACCENT, 2, 12));
    button.add_theme_stylebox_override("focus", focus_ring(12));
    set_button_colours(button, DARK_TEXT);
    button.add_theme_font_size_override("font_size", font_size);
}

engine::Label *make_label(const std::string &text, int font_size, Color colour) {
    auto *label = new engine::Label(text);
    // A paragraph reads in the direction of its own first letters: a text that has no
    // translation yet stays English, left to right, also while a right-to-left language shows.
    label->set_text_direction(engine::TextDirection::Auto);
    label->add_theme_font_size_override("font_size", font_size);
    label->add_theme_color_override("font_color", colour);
    return label;
}

// Hands back the same pointer with its own type, so a node can be created, named and stored in one
// expression.
template <class T>
T *named(T *node, const char *name) {
    node->set_name(name);
    return node;
}

// The threshold keeps the small drift of a resting stick from counting as input: 0.2 is ignored,
// -0.8 counts.
bool is_stick_motion(const engine::InputEvent &event) {
    const auto *motion = dynamic_cast<const engine::InputEventJoypadMotion *>(&event);
    return motion && std::abs(motion->axis_value) > 0.5f;
}

}  // namespace

LanguagePicker::LanguagePicker() {
    set_name("LanguagePicker");
    // Keeps the picker running while the tree is paused, to match the pause mode of the fade tween
    // in open().
    set_process_mode(ProcessMode::ALWAYS);
    set_z_index(DRAW_ORDER);
    // Pointer input stops at the picker; _input and _unhandled_input hold back the other kinds.
    set_mouse_filter(MouseFilter::Stop);
    set_anchors_preset(PRESET_FULL_RECT);
    // _order is the one source of display order: grid, search and focus chain all walk it, and
    // _buttons serves for lookup by code.
    for (std::string_view code : LanguageCatalog::CODES) _order.emplace_back(code);
}

void LanguagePicker::_enter_tree() {
    if (auto *host = services().find<DeviceSetup>())
        host->set_blocked(DeviceSetup::REASON_LANGUAGE_SELECTION, true);
}

void LanguagePicker::_exit_tree() {
    // Removed by its parent while a preview was showing: the interface goes back to what it was.
    if (_opened && !_committed)
        engine::TranslationServer::process().set_locale(_initial_locale);
    _opened = false;
    // _dismiss has released this block on the regular ways out; the call here covers removal by
    // the parent.
    if (auto *host = services().find<DeviceSetup>())
        host->set_blocked(DeviceSetup::REASON_LANGUAGE_SELECTION, false);
}

void LanguagePicker::_ready() {
    // May be null. open() then starts from "en", and a confirmed choice is announced but not
    // stored.
    _settings = services().find<GameSettings>();
    _build();
    resized.connect(this, [this] { _layout(); });
    _layout();
    hide();
    set_process(true);
    // The handlers stay on while the picker is hidden, so _process, _input and _unhandled_input
    // each test _opened first.
    set_process_input(true);
    set_process_unhandled_input(true);
}

// Creates every control once; the later methods only change, show or hide them. The order of the
// add_child calls on _rows is the order from top to bottom, with search and list sharing the
// column with the "Change language" button that stands in for them in the collapsed view.
void LanguagePicker::_build() {
    _background = named(new SkyBackdrop(SKY), "Background");
    _background->set_modulate(SKY_TINT);
    add_child(_background);
    _shade = named(new engine::ColorRect(Color(0, 0, 0, SHADE)), "Shade");
    _shade->set_anchors_preset(PRESET_FULL_RECT);
    _shade->set_mouse_filter(MouseFilter::Ignore);
    add_child(_shade);

    _panel = named(new engine::PanelContainer(), "Panel");
    add_child(_panel);
    _rows = named(new engine::VBoxContainer(), "Rows");
    _panel->add_child(_rows);

    _brand = named(make_label(BRAND, 13, ACCENT), "Brand");
    _brand->set_auto_translate(false);  // the brand line is the same in every language
    _brand->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    _rows->add_child(_brand);
    _title = named(make_label("Choose your language", 32, LIGHT_TEXT), "Title");
    _title->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    _title->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    _rows->add_child(_title);
    _subtitle = named(
        make_label("You can change your language anytime in Settings.", 17, MUTED_TEXT),
        "Subtitle");
    _subtitle->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    _subtitle->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    _rows->add_child(_subtitle);

    _search = named(new engine::LineEdit(), "LanguageSearch");
    _search->set_placeholder("Search languages");
    _search->set_clear_button_enabled(true);
    _search->set_custom_minimum_size(Vector2(0, 52));
    _search->add_theme_font_size_override("font_size", 18);
    _search->add_theme_stylebox_override(
        "normal", box(Color::from_rgb24(0x0e2330), PLAIN_EDGE, 1, 12, 16, 8));
    _search->add_theme_stylebox_override("focus", focus_ring(12));
    _search->add_theme_color_override("font_color", LIGHT_TEXT);
    _search->add_theme_color_override("font_placeholder_color", MUTED_TEXT);
    _search->set_focus_mode(FocusMode::All);
    _search->text_changed.connect(this, [this](const std::string &text) { _filter_languages(text); });
    _rows->add_child(_search);

    _scroll = named(new engine::ScrollContainer(), "LanguageScroll");
    _scroll->set_horizontal_scroll_mode(engine::ScrollContainer::ScrollMode::Disabled);
    // Moving the focus by key or controller scrolls the list along, so the focused language stays
    // in view.
    _scroll->set_follow_focus(true);
    _scroll->set_v_size_flags(SIZE_EXPAND_FILL);
    _rows->add_child(_scroll);
    _grid = named(new engine::GridContainer(), "Languages");
    _grid->set_h_size_flags(SIZE_EXPAND_FILL);
    _grid->add_theme_constant_override("h_separation", 10);
    _grid->add_theme_constant_override("v_separation", 10);
    // The grid reads in catalog order in every language, also under right-to-left ones.
    _grid->set_layout_direction(LayoutDirection::LeftToRight);
    _scroll->add_child(_grid);
    for (const std::string &code : _order) {
        auto *button = new engine::Button(LanguageCatalog::native_name(code));
        button->set_name("Language_" + code);
        button->set_auto_translate(false);  // a language's own name is never translated
        // Toggle mode gives the chosen language a lasting pressed state; _refresh_selection keeps
        // exactly the chosen one pressed.
        button->set_toggle_mode(true);
        button->set_focus_mode(FocusMode::All);
        // Clipping lets a button be narrower than its text. _fit_language_name shrinks the font
        // first, and the ellipsis is left for names too long even at the smallest size.
        button->set_clip_text(true);
        button->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
        button->set_text_direction(LanguageCatalog::is_rtl(code)
                                       ? engine::TextDirection::RightToLeft
                                       : engine::TextDirection::LeftToRight);
        button->set_h_size_flags(SIZE_EXPAND_FILL);
        _style_language_button(button, false);
        // The code is captured by value, because the loop variable is gone when the button is
        // pressed.
        button->pressed.connect(this, [this, code] { choose_language(code); });
        button->resized.connect(this, [this, button] { _fit_language_name(button); });
        _grid->add_child(button);
        _buttons[code] = button;
    }

    _empty_notice = named(make_label("No language found", 17, MUTED_TEXT), "EmptyNotice");
    _empty_notice->set_autowrap_mode(engine::TextBreakMode::WordSmart);
    _empty_notice->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    _empty_notice->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
    _empty_notice->set_v_size_flags(SIZE_EXPAND_FILL);
    // Appears only when a search leaves no language, in place of the grid.
    _empty_notice->hide();
    _rows->add_child(_empty_notice);

    _selected_line = named(make_label("", 18, LIGHT_TEXT), "SelectedLanguage");
    _selected_line->set_auto_translate(false);  // built from a translated part and an autonym
    _selected_line->set_horizontal_alignment(engine::HorizontalAlignment::Center);
    _selected_line->set_vertical_alignment(engine::Label::VerticalAlignment::Center);
    _selected_line->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
    _rows->add_child(_selected_line);

    _change = named(new engine::Button("Change language"), "ChangeLanguage");
    _change->set_focus_mode(FocusMode::All);
    _change->set_custom_minimum_size(Vector2(0, 48));
    style_plain_button(*_change, 17);
    _change->pressed.connect(this, [this] { _expand_languages(); });
    _rows->add_child(_change);

    _footer = named(new engine::HBoxContainer(), "Footer");
    _footer->set_separation(12);
    _rows->add_child(_footer);
    _cancel = named(new engine::Button("Cancel"), "CancelLanguage");
    _confirm = named(new engine::Button("Continue"), "ConfirmLanguage");
    for (engine::Button *button : {_cancel, _confirm}) {
        button->set_focus_mode(FocusMode::All);
        button->set_h_size_flags(SIZE_EXPAND_FILL);
        button->set_custom_minimum_size(Vector2(0, 52));
        button->set_clip_text(true);
        button->set_text_overrun_behavior(engine::TextOverrun::Ellipsis);
        _footer->add_child(button);
    }
    style_plain_button(*_cancel, 18);
    style_primary_button(*_confirm, 18);
    _cancel->pressed.connect(this, [this] { close(); });
    _confirm->pressed.connect(this, [this] { confirm_selection(); });
}

// Restyles one button for either role and overwrites the states the other role set, so a button
// can switch back and forth. The plain role gives "pressed" the same look as "normal", so the
// accent colour marks the chosen language alone.
void LanguagePicker::_style_language_button(engine::Button *button, bool selected) {
    const float radius = 12;
    if (selected) {
        for (const char *state : {"normal", "hover", "pressed", "hover_pressed"})
            button->add_theme_stylebox_override(state, box(SELECTED_FILL, ACCENT, 2, radius));
        set_button_colours(*button, ACCENT);
    } else {
        button->add_theme_stylebox_override("normal", box(PLAIN_FILL, PLAIN_EDGE, 1, radius));
        button->add_theme_stylebox_override(
            "hover", box(Color::from_rgb24(0x1b3846), LIGHT_TEXT, 1, radius));
        button->add_theme_stylebox_override("pressed", box(PLAIN_FILL, PLAIN_EDGE, 1, radius));
        button->add_theme_stylebox_override(
            "hover_pressed", box(Color::from_rgb24(0x1b3846), LIGHT_TEXT, 1, radius));
        set_button_colours(*button, LIGHT_TEXT);
    }
    button->add_theme_stylebox_override("focus", focus_ring(radius));
}

// ---- operations ----

void LanguagePicker::open(bool first_launch) {
    // Outside the tree there is no viewport or frame to work with, and the controls used below
    // come from _ready.
    if (!is_inside_tree()) return;
    _first_launch = first_launch;
    // A first launch starts collapsed, with the current language, "Change language" and
    // "Continue"; otherwise the full list shows at once.
    _expanded = !first_launch;
    _committed = false;
    _opened = true;
    _opening_focus_pending = true;
    _open_time = 0.0;
    // Taken before any preview, so close() and _exit_tree can return to the locale that was active
    // when the picker opened.
    _initial_locale = engine::TranslationServer::process().get_locale();
    // Brought into the catalog's form, since this value is compared with the button codes and used
    // to look them up.
    _selected_code =
        LanguageCatalog::normalize_locale(_settings ? _settings->language() : std::string("en"));
    // A first launch offers no way back, which close() enforces for the cancel key as well.
    _cancel->set_visible(!first_launch);
    _search->set_visible(_expanded);
    _scroll->set_visible(_expanded);
    _change->set_visible(!_expanded);
    show();
    // Keys and buttons must not reach a control of the page below that still holds the focus.
    if (engine::GuiViewport *viewport = gui_viewport()) {
        engine::Control *owner = viewport->focus_owner();
        if (owner && owner != this && !is_ancestor_of(owner)) owner->release_focus();
    }
    _refresh_text();
    _refresh_selection();
    _layout();
    // Starts transparent and fades in over FADE_SECONDS; the tween is set to run during a pause
    // too.
    set_modulate(Color(1, 1, 1, 0));
    if (auto tween = create_tween()) {
        tween->set_pause_mode(engine::Tween::TWEEN_PAUSE_PROCESS);
        tween->tween_method<float>(
                 this, [this](const float &a) { set_modulate(Color(1, 1, 1, a)); }, 0.0f, 1.0f,
                 FADE_SECONDS)
            ->set_trans(engine::Tween::TRANS_CUBIC)
            ->set_ease(engine::Tween::EASE_OUT);
    }
    // Returns at its first wait; the focus itself moves about two frames later, unless the player
    // acts before that.
    _focus_selection();
}

// Only a preview: the locale changes at once, but the settings stay untouched until
// confirm_selection.
void LanguagePicker::choose_language(const std::string &code) {
    // The player has taken over, so the focus move still waiting from open() must not pull the
    // position away.
    _opening_focus_pending = false;
    _selected_code = LanguageCatalog::normalize_locale(code);
    engine::TranslationServer::process().set_locale(_selected_code);
    _refresh_text();
    _refresh_selection();
    engine::WeakRef<LanguagePicker> self(this);
    // New words have new lengths, so the layout is computed again after the current signal has run
    // its course. The weak reference covers a picker that is gone by then.
    call_deferred([self] {
        if (self) self->_layout();
    });
}

void LanguagePicker::confirm_selection() {
    // A second press, or one that arrives after closing, must not store or announce the choice
    // again.
    if (!_opened || _committed) return;
    // The order matters: the choice is marked and stored before confirmed goes out, so listeners
    // find the settings up to date. closed follows from _dismiss, and the startup page counts on
    // that sequence.
    _committed = true;
    if (_settings) _settings->confirm_language(_selected_code);
    confirmed.emit(_selected_code);
    _dismiss();
}

void LanguagePicker::close() {
    // With no way back on a first launch, a cancel press ends here without effect; the picker
    // stays open until a language is confirmed.
    if (_first_launch || !_opened) return;
    engine::TranslationServer::process().set_locale(_initial_locale);
    _dismiss();
}

void LanguagePicker::_dismiss() {
    // Cleared first, so the later _exit_tree does not take this for an interrupted preview and
    // undo a confirmed language.
    _opened = false;
    _opening_focus_pending = false;
    hide();
    if (auto *host = services().find<DeviceSetup>())
        host->set_blocked(DeviceSetup::REASON_LANGUAGE_SELECTION, false);
    closed.emit();
    // Queued because this usually runs inside the pressed signal of one of the picker's own
    // buttons.
    queue_free();
}

// A one-way step: there is no return to the collapsed view. The layout must follow the change of
// _expanded, since both the metrics and the focus links depend on it, and then the focus moves
// from the hidden button to the selected language.
void LanguagePicker::_expand_languages() {
    if (!_opened || _expanded) return;
    _expanded = true;
    _change->hide();
    _search->show();
    _scroll->show();
    _layout();
    _opening_focus_pending = true;
    _focus_selection();
}

// ---- what is shown ----

engine::Button *LanguagePicker::language_button(const std::string &code) const {
    auto it = _buttons.find(code);
    return it == _buttons.end() ? nullptr : it->second;
}

// Reports what the search left visible, in catalog order.
std::vector<std::string> LanguagePicker::shown_codes() const {
    std::vector<std::string> shown;
    for (const std::string &code : _order)
        if (_buttons.at(code)->is_visible()) shown.push_back(code);
    return shown;
}

bool LanguagePicker::is_empty_notice_shown() const { return _empty_notice->is_visible(); }

engine::Control *LanguagePicker::panel() const { return _panel; }

void LanguagePicker::_refresh_text() {
    _title->set_text("Choose your language");
    _subtitle->set_text("You can change your language anytime in Settings.");
    _confirm->set_text(_first_launch ? "Continue" : "Apply language");
    _cancel->set_text("Cancel");
    // This line is not translated by its label, so it has to be put together again after each
    // locale change: the translated words, a dot, then the language's own name.
    _selected_line->set_text(engine::tr("Selected language") + " · " +
                             LanguageCatalog::native_name(_selected_code));
    _search->set_placeholder("Search languages");
    _empty_notice->set_text("No language found");
    _change->set_text("Change language");
}

void LanguagePicker::_refresh_selection() {
    for (const auto &[code, button] : _buttons) {
        const bool selected = code == _selected_code;
        // Set without a signal, since this runs inside the handling of a press. Clicking the
        // chosen language again toggles its button off, and this line turns it back on.
        button->set_pressed_no_signal(selected);
        _style_language_button(button, selected);
    }
}

void LanguagePicker::_filter_languages(const std::string &query) {
    // Typing means the search field is in use; the pending opening focus would otherwise take the
    // cursor away.
    _opening_focus_pending = false;
    bool any = false;
    for (const std::string &code : _order) {
        const bool shown = language_search::matches(query, code);
        _buttons[code]->set_visible(shown);
        any = any || shown;
    }
    _grid->set_visible(any);
    _empty_notice->set_visible(!any);
    // A shorter list starts at the top, so matches are not left above the old scroll position.
    _scroll->set_v_scroll(0);
    // Buttons hidden by the search must drop out of the focus chain, or the focus could move to
    // something invisible.
    _link_focus();
}

// ---- layout ----

void LanguagePicker::_layout() {
    const Vector2 s = size();
    if (s.x <= 0 || s.y <= 0 || !_panel) return;
    _metrics = LanguagePickerLayout::compute(s, _expanded);
    const LanguagePickerLayout &m = _metrics;

    // The sky overhangs the page by 20 on each side, which is more than the 8 and 5 it drifts in
    // _process. A page 1000 wide gets a sky 1040 wide, and at the widest drift it still covers -12
    // to 1028.
    _background->set_position(Vector2(-20, -20));
    _background->set_size(Vector2(s.x + 40, s.y + 40));
    _panel->add_theme_stylebox_override("panel", box(PANEL_FILL, Color::from_rgb24(0x2a4a5a), 1, 22,
                                                     m.inner_margin, m.inner_margin));
    _panel->set_position(m.panel.position);
    _panel->set_size(m.panel.size);
    _rows->set_separation(int(m.row_gap));
    _title->add_theme_font_size_override("font_size", m.title_font);
    _subtitle->add_theme_font_size_override("font_size", m.subtitle_font);
    for (const auto &[code, button] : _buttons)
        button->set_custom_minimum_size(Vector2(0, m.language_button_height));
    _selected_line->add_theme_font_size_override("font_size", m.selected_font);
    _selected_line->set_custom_minimum_size(Vector2(0, m.selected_min_height));
    // In the collapsed view the line takes the panel's free height, its text centred in it.
    _selected_line->set_v_size_flags(_expanded ? SIZE_FILL : SIZE_EXPAND_FILL);
    // The column count also decides the up and down neighbours, so _link_focus comes after the
    // metrics are renewed.
    _grid->set_columns(m.columns);
    _footer->set_vertical(m.footer_stacked);
    _link_focus();

    // The containers settle their children within this frame; the panel's size and the names'
    // fit are set once they have.
    engine::WeakRef<LanguagePicker> self(this);
    call_deferred([self] {
        if (!self || !self->_panel) return;
        // Set a second time, because the panel may have been stretched by the old minimum sizes of
        // its contents.
        self->_panel->set_position(self->_metrics.panel.position);
        self->_panel->set_size(self->_metrics.panel.size);
        self->_fit_all_names();
    });
}

void LanguagePicker::_fit_all_names() {
    for (const auto &[code, button] : _buttons) _fit_language_name(button);
}

// Tries sizes from NAME_FONT downwards, one at a time, until the measured name fits.
// NAME_FONT_SMALLEST is accepted unmeasured, and what is still too long then ends in an ellipsis.
void LanguagePicker::_fit_language_name(engine::Button *button) {
    // A hidden or unsized button cannot be measured; it gets its turn on its next resize or the
    // next layout.
    if (!button->is_visible_in_tree() || button->size().x <= 0) return;
    // The 30 covers the two side margins of 14 from box and leaves 2 to spare, so a 200 wide
    // button has 170 for its name. The floor of 20 keeps very narrow buttons from giving a
    // negative width.
    const float available = std::max(20.0f, button->size().x - 30.0f);
    engine::TextLine line;
    line.set_text(button->text());
    line.set_font(button->get_theme_font("font"));
    int size = NAME_FONT;
    for (; size > NAME_FONT_SMALLEST; --size) {
        engine::TextLayoutOptions options;
        options.size = float(size);
        line.set_options(options);
        if (line.size().x <= available) break;
    }
    // Overrides only on a real change, since this runs after every resize of the button.
    if (button->get_theme_font_size("font_size") != size)
        button->add_theme_font_size_override("font_size", size);
}

// ---- focus ----

void LanguagePicker::_link_focus() {
    if (!_expanded) {
        _change->set_focus_next(_confirm);
        _change->set_focus_previous(_confirm);
        _change->set_focus_neighbor(Side::Bottom, _confirm);
        _confirm->set_focus_next(_change);
        _confirm->set_focus_previous(_change);
        _confirm->set_focus_neighbor(Side::Top, _change);
        // With no Cancel beside it in this view, left and right stay on the button.
        _confirm->set_focus_neighbor(Side::Left, _confirm);
        _confirm->set_focus_neighbor(Side::Right, _confirm);
        return;
    }
    std::vector<engine::Control *> shown;
    for (const std::string &code : _order)
        if (_buttons[code]->is_visible() && _grid->is_visible()) shown.push_back(_buttons[code]);
    std::vector<engine::Control *> order = shown;
    if (_cancel->is_visible()) order.push_back(_cancel);
    order.push_back(_confirm);
    const std::size_t count = order.size();
    // Links the visible buttons into a ring. With three entries, the next of index 2 is 3 % 3 = 0
    // and the previous of index 0 is 2 % 3 = 2. The search field is spliced in between the last
    // and the first further down.
    for (std::size_t i = 0; i < count; ++i) {
        order[i]->set_focus_next(order[(i + 1) % count]);
        order[i]->set_focus_previous(order[(i + count - 1) % count]);
    }
    const int n = int(shown.size());
    const int c = std::max(1, _metrics.columns);
    // Neighbours follow from the position in the filtered list. With 7 languages in 3 columns,
    // index 4 has 3 and 5 beside it and 1 above; below would be 7, which does not exist, so down
    // leads to the confirm button. Right from index 2 goes on to 3 in the next row, and the first
    // and last languages stop at themselves.
    for (int i = 0; i < n; ++i) {
        engine::Control *button = shown[std::size_t(i)];
        button->set_focus_neighbor(Side::Left, shown[std::size_t(std::max(0, i - 1))]);
        button->set_focus_neighbor(Side::Right, shown[std::size_t(std::min(n - 1, i + 1))]);
        button->set_focus_neighbor(Side::Top,
                                   i >= c ? shown[std::size_t(i - c)] : (engine::Control *)_search);
        button->set_focus_neighbor(
            Side::Bottom, i + c < n ? shown[std::size_t(i + c)] : (engine::Control *)_confirm);
    }
    // Going up from the footer leads back to the chosen language; if the search hides it, to the
    // first match, and with no match to the search field.
    engine::Control *selected = language_button(_selected_code);
    engine::Control *up = selected && selected->is_visible() && _grid->is_visible()
                              ? selected
                              : (n > 0 ? shown.front() : (engine::Control *)_search);
    for (engine::Control *footer : {(engine::Control *)_cancel, (engine::Control *)_confirm}) {
        footer->set_focus_neighbor(Side::Top, up);
        footer->set_focus_neighbor(Side::Bottom, _search);
    }
    // Comes after the ring, since it overwrites two of its links: the route becomes search,
    // languages, footer, search. With no match, order.front() is the first visible footer button,
    // so the chain still closes.
    _search->set_focus_next(order.front());
    _search->set_focus_neighbor(Side::Bottom, order.front());
    _search->set_focus_previous(_confirm);
    _search->set_focus_neighbor(Side::Top, _confirm);
    order.front()->set_focus_previous(_search);
    _confirm->set_focus_next(_search);
    _cancel->set_focus_neighbor(Side::Right, _confirm);
    _confirm->set_focus_neighbor(Side::Left, _cancel->is_visible() ? (engine::Control *)_cancel
                                                                   : (engine::Control *)_confirm);
}

engine::Task<> LanguagePicker::_focus_selection() {
    // Two frames, so the containers have placed the buttons the scroll has to follow.
    for (int frame = 0; frame < 2; ++frame) {
        co_await tree()->next_frame();
        // Checked after each frame, because in the meantime the picker may have been closed or
        // removed, or the player may have pressed something that cleared the pending flag.
        if (!_opened || !is_inside_tree() || !_opening_focus_pending) co_return;
    }
    _opening_focus_pending = false;
    // The collapsed view starts on the confirm button, so one press accepts the language shown.
    if (!_expanded) {
        _confirm->grab_focus();
        co_return;
    }
    engine::Button *selected = language_button(_selected_code);
    // Falls back to the search field when the chosen language has no button or it is not visible.
    if (selected && selected->is_visible_in_tree())
        selected->grab_focus();
    else
        _search->grab_focus();
}

// ---- every frame and input ----

void LanguagePicker::_process(double delta) {
    if (!_opened) return;
    _open_time += delta;
    const double t = _open_time;
    // A slow drift around (-20, -20): 8 units sideways and 5 up and down, with periods of about 79
    // and 105 seconds. The two differ, so the path does not soon repeat.
    _background->set_position(Vector2(float(-20 + 8 * std::sin(0.08 * t)),
                                      float(-20 + 5 * std::cos(0.06 * t))));
}

void LanguagePicker::_input(const engine::InputEvent &event) {
    if (!_opened) return;
    const bool touch_drag = dynamic_cast<const engine::InputEventScreenDrag *>(&event) != nullptr;
    // Any deliberate act cancels the pending opening focus. Releases and key repeats do not count,
    // so letting go of the button that opened the picker leaves it in place.
    if ((event.is_pressed() && !event.is_echo()) || touch_drag || is_stick_motion(event))
        _opening_focus_pending = false;
    engine::GuiViewport *viewport = gui_viewport();
    // Pointer and touch events go on to the controls by position; the rest of this method concerns
    // keys and buttons, which follow the focus.
    if (!viewport || event.has_position()) return;
    if (event.is_pressed() &&
        viewport->input_map().is_action_pressed(event, engine::InputMap::UI_CANCEL)) {
        // On a first launch close() does nothing, but the event is still marked as handled, so the
        // page below does not react to it.
        close();
        tree()->set_input_as_handled();
        return;
    }
    // A control below that took the focus meanwhile gets no key or button while this is open.
    engine::Control *owner = viewport->focus_owner();
    if (owner && owner != this && !is_ancestor_of(owner)) tree()->set_input_as_handled();
}

void LanguagePicker::_unhandled_input(const engine::InputEvent &) {
    // Nothing below the picker reacts while it is open.
    if (_opened) tree()->set_input_as_handled();
}

}  // namespace velmora
