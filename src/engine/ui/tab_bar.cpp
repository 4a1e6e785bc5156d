/*
 * Lays out a row of titled tabs, keeps one of them current and reports clicks and selection
 * through signals. Geometry is not stored: _tab_size measures a tab from its theme style and text,
 * tab_rect adds up the tabs before it, and both hit testing and drawing go through tab_rect.
 * Mouse, keyboard and set_current_tab all end in _select, which changes _current and then emits.
 * An index of -1 stands for no tab, in _current and _hovered alike.
 */
#include "engine/ui/tab_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "engine/ui/gui_viewport.h"

namespace engine {

TabBar::TabBar() {
    set_focus_mode(FocusMode::All);
}

void TabBar::add_tab(const std::string &title) {
    Tab tab;
    tab.title = title;
    _tabs.push_back(std::move(tab));
    // The first tab becomes current by itself, without emitting tab_changed.
    if (_current < 0) _current = 0;
    update_minimum_size();
    queue_redraw();
}

void TabBar::remove_tab(int index) {
    if (index < 0 || index >= tab_count()) return;
    _tabs.erase(_tabs.begin() + index);
    // When the last tab was current, the one before it takes over; removing the only tab gives 0 -
    // 1 = -1, meaning none. No signal is emitted.
    if (_current >= tab_count()) _current = tab_count() - 1;
    update_minimum_size();
    queue_redraw();
}

void TabBar::clear_tabs() {
    _tabs.clear();
    _current = -1;
    update_minimum_size();
    queue_redraw();
}

void TabBar::set_tab_title(int index, const std::string &title) {
    if (index < 0 || index >= tab_count()) return;
    _tabs[size_t(index)].title = title;
    update_minimum_size();
    queue_redraw();
}

std::string TabBar::tab_title(int index) const {
    return index >= 0 && index < tab_count() ? _tabs[size_t(index)].title : std::string();
}

void TabBar::set_tab_disabled(int index, bool disabled) {
    if (index < 0 || index >= tab_count()) return;
    _tabs[size_t(index)].disabled = disabled;
    queue_redraw();
}

bool TabBar::is_tab_disabled(int index) const {
    return index >= 0 && index < tab_count() && _tabs[size_t(index)].disabled;
}

void TabBar::set_tab_hidden(int index, bool hidden) {
    if (index < 0 || index >= tab_count()) return;
    _tabs[size_t(index)].hidden = hidden;
    update_minimum_size();
    queue_redraw();
}

bool TabBar::is_tab_hidden(int index) const {
    return index >= 0 && index < tab_count() && _tabs[size_t(index)].hidden;
}

void TabBar::set_current_tab(int index) {
    if (index < 0 || index >= tab_count()) return;
    _select(index, false);
}

// tab_changed is emitted only when the index differs, while tab_selected follows any choice by the
// user, even of the tab that is already current. Disabled and hidden tabs are not refused here;
// the input code filters them beforehand.
void TabBar::_select(int index, bool by_user) {
    const bool changed = index != _current;
    _current = index;
    queue_redraw();
    // A listener of tab_changed may destroy this bar, so the weak reference is checked before
    // another member is touched. State is already updated when listeners run.
    WeakRef<TabBar> alive(this);
    if (changed) tab_changed.emit(index);
    if (alive && by_user) tab_selected.emit(index);
}

// Empties the prepared lines; _tab_size fills each again with the translated title when the tab is
// next measured.
void TabBar::_text_changed() {
    for (Tab &t : _tabs) t.line.set_text(std::string());
}

// Besides measuring, this writes font, language, direction and text into the tab's line, which
// _draw then reads. The style depends only on whether the tab is current, so hovering does not
// change its width.
Vector2 TabBar::_tab_size(int index) const {
    Tab &tab = _tabs[size_t(index)];
    auto style = get_theme_stylebox(index == _current ? "tab_selected" : "tab_unselected");
    tab.line.set_font(get_theme_font("font"));
    tab.line.set_language(TranslationServer::process().get_locale());
    tab.line.set_direction(is_layout_rtl() ? TextDirection::RightToLeft : TextDirection::Auto);
    tab.line.set_text(atr(tab.title));
    TextLayoutOptions o;
    o.size = float(get_theme_font_size("font_size"));
    tab.line.set_options(o);
    return tab.line.size() + style->minimum_size();
}

Vector2 TabBar::_minimum_size() const {
    Vector2 min;
    const float sep = float(get_theme_constant("tab_separation"));
    bool first = true;
    for (int i = 0; i < tab_count(); ++i) {
        if (_tabs[size_t(i)].hidden) continue;
        Vector2 s = _tab_size(i);
        // The separation goes only between visible tabs, so a hidden tab adds neither width nor
        // gap.
        min.x += s.x + (first ? 0 : sep);
        min.y = std::max(min.y, s.y);
        first = false;
    }
    return Vector2(std::ceil(min.x), std::ceil(min.y));
}

// Each width is rounded up so tabs start on whole steps. With widths 40.3 and 30 and a separation
// of 4, the second tab starts at 41 + 4 = 45. In a right-to-left bar 200 wide it is mirrored to
// 200 - 45 - 30 = 125. Hidden tabs and bad indices give an empty rectangle.
Rect2 TabBar::tab_rect(int index) const {
    if (index < 0 || index >= tab_count() || _tabs[size_t(index)].hidden) return Rect2();
    const float sep = float(get_theme_constant("tab_separation"));
    float x = 0;
    for (int i = 0; i < index; ++i)
        if (!_tabs[size_t(i)].hidden) x += std::ceil(_tab_size(i).x) + sep;
    const float w = std::ceil(_tab_size(index).x);
    if (is_layout_rtl()) x = size().x - x - w;
    return Rect2(x, 0, w, size().y);
}

int TabBar::tab_at(const Vector2 &point) const {
    for (int i = 0; i < tab_count(); ++i)
        if (tab_rect(i).has_point(point)) return i;
    return -1;
}

// Finds the nearest tab that is neither disabled nor hidden, without wrapping round. From -1 a
// forward step begins at tab 0, and a backward one finds nothing.
int TabBar::_step(int from, int direction) const {
    for (int i = from + direction; i >= 0 && i < tab_count(); i += direction)
        if (!_tabs[size_t(i)].disabled && !_tabs[size_t(i)].hidden) return i;
    return -1;
}

void TabBar::_gui_input(const InputEvent &event) {
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (mb->button_index != MouseButton::Left || !mb->pressed) return;
        const int index = tab_at(mb->position);
        if (index < 0) return;
        accept_event();
        tab_clicked.emit(index);
        // A disabled tab still reports tab_clicked and consumes the press, but cannot become
        // current.
        if (!is_tab_disabled(index)) _select(index, true);
        return;
    }
    if (auto *mm = event.as<InputEventMouseMotion>()) {
        const int over = tab_at(mm->position);
        // Redraws only when the pointer crosses into another tab, not on each motion. The event is
        // not accepted.
        if (over != _hovered) {
            _hovered = over;
            queue_redraw();
        }
        return;
    }
    if (event.has_position() || !event.is_pressed() || !has_focus()) return;
    GuiViewport *viewport = gui_viewport();
    if (!viewport) return;
    const InputMap &map = viewport->input_map();
    int direction = 0;
    if (map.is_action_pressed(event, InputMap::UI_LEFT, true))
        direction = -1;
    else if (map.is_action_pressed(event, InputMap::UI_RIGHT, true))
        direction = 1;
    if (direction == 0) return;
    // Tabs run from the right in this layout, so the left key must move to a higher index.
    if (is_layout_rtl()) direction = -direction;
    const int next = _step(_current, direction);
    // At the last tab the key goes on to focus navigation.
    if (next < 0) return;
    // Accepted before _select, whose listeners may destroy the bar.
    accept_event();
    _select(next, true);
}

void TabBar::_notification(int what) {
    Control::_notification(what);
    if (what == NOTIFICATION_MOUSE_EXIT) {
        _hovered = -1;
        queue_redraw();
    }
}

void TabBar::_draw() {
    for (int i = 0; i < tab_count(); ++i) {
        Rect2 r = tab_rect(i);
        // Skips hidden tabs, for which tab_rect returns an empty rectangle.
        if (!r.has_area()) continue;
        const Tab &tab = _tabs[size_t(i)];
        // Disabled wins over current, and current over hovered. The colour below follows the same
        // order, so box and text agree.
        const char *style = tab.disabled    ? "tab_disabled"
                            : i == _current ? "tab_selected"
                            : i == _hovered ? "tab_hovered"
                                            : "tab_unselected";
        const char *color = tab.disabled    ? "font_disabled_color"
                            : i == _current ? "font_selected_color"
                            : i == _hovered ? "font_hovered_color"
                                            : "font_unselected_color";
        auto box = get_theme_stylebox(style);
        draw_style_box(*box, r);
        if (i == _current && has_focus()) draw_style_box(*get_theme_stylebox("tab_focus"), r);
        // Called for its side effect of preparing tab.line; the returned size is not used.
        _tab_size(i);
        auto layout = tab.line.layout();
        if (!layout) continue;
        Rect2 content = box->content_rect(r);
        // Centres the text inside the style's margins. Rounding the offset down keeps it from
        // adding a fraction of a pixel, which could blur the glyphs.
        Vector2 at(content.position.x + std::floor((content.size.x - layout->width()) * 0.5f),
                   content.position.y + std::floor((content.size.y - layout->height()) * 0.5f));
        draw_text_layout(layout, at, get_theme_color(color));
    }
}

}  // namespace engine
