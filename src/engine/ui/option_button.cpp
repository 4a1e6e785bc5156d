/*
 * Keeps the choices in an internal popup menu and mirrors the chosen one as the button's own text.
 * A press opens the menu under the button, and the menu's index_pressed comes back to the handler
 * set in the constructor, which selects and then emits item_selected. The item list lives only in
 * the menu, so indices here are menu indices, separators included.
 */
#include "engine/ui/option_button.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui_viewport.h"

namespace engine {

OptionButton::OptionButton() {
    set_text_alignment(HorizontalAlignment::Left);
    set_action_mode(ActionMode::Press);
    _menu = new PopupMenu();
    _menu->set_name("_popup");
    add_child(_menu, InternalMode::FRONT);
    _menu->index_pressed.connect(this, [this](int index) {
        // Picking the item already selected emits nothing. For another one the selection changes
        // before the signal, so a handler calling selected() gets the new index.
        if (index == _selected) return;
        select(index);
        item_selected.emit(index);
    });
}

void OptionButton::add_item(const std::string &text, int id) {
    _menu->add_item(text, id);
    // With nothing selected, the item just appended is shown at once, without item_selected.
    if (_selected < 0) select(_menu->item_count() - 1);
    update_minimum_size();
}

void OptionButton::add_separator() {
    _menu->add_separator();
}

void OptionButton::clear() {
    _menu->clear();
    _selected = -1;
    set_text("");
}

void OptionButton::set_item_text(int index, const std::string &text) {
    _menu->set_item_text(index, text);
    if (index == _selected) set_text(text);
    update_minimum_size();
}

void OptionButton::select(int index) {
    // Disabled items are not refused here: code can select one that the menu would not let the
    // user pick.
    if (index < 0 || index >= item_count() || _menu->is_item_separator(index)) {
        _selected = -1;
        set_text("");
        return;
    }
    _selected = index;
    set_text(_menu->item_text(index));
}

void OptionButton::show_popup() {
    if (item_count() == 0) return;
    const int popup_size = get_theme_constant("popup_font_size");
    if (popup_size > 0) _menu->add_theme_font_size_override("font_size", popup_size);
    // Has to come before popup(), whose _popped_up keeps this row focused if it can be chosen.
    _menu->set_focused_item(_selected);
    Rect2 g = global_rect();
    // The zero height grows to the menu's minimum in popup(). In a viewport 600 high, a menu 90
    // high asked for at y 590 is moved up to 510.
    _menu->popup(Rect2(Vector2(g.position.x, g.end().y), Vector2(g.size.x, 0)));
}

// The arrow is 0.8 of the font size wide, so size 20 with an arrow_margin of 4 reserves 20 pixels.
float OptionButton::_end_reserve() const {
    return float(get_theme_font_size("font_size")) * 0.8f +
           float(get_theme_constant("arrow_margin"));
}

Vector2 OptionButton::_minimum_size() const {
    // Wide enough for the longest item, so the button does not jump between choices.
    Vector2 min = Button::_minimum_size();
    TextLine probe;
    probe.set_font(get_theme_font("font"));
    TextLayoutOptions o;
    o.size = float(get_theme_font_size("font_size"));
    probe.set_options(o);
    const float fixed = get_theme_stylebox("normal")->minimum_size().x + _end_reserve();
    for (int i = 0; i < item_count(); ++i) {
        probe.set_text(atr(item_text(i)));
        min.x = std::max(min.x, std::ceil(probe.size().x + fixed));
    }
    return min;
}

void OptionButton::_draw() {
    Button::_draw();
    // The arrow at the end in reading order.
    const float s = float(get_theme_font_size("font_size")) * 0.4f;
    const float margin = float(get_theme_constant("arrow_margin")) +
                         get_theme_stylebox("normal")->margin(Side::Right);
    // With s 8, margin 10 and a width of 100 the centre is 82, and the arrow spans 74 to 90.
    const float cx = is_layout_rtl() ? margin + s : size().x - margin - s;
    const float cy = size().y * 0.5f;
    draw_colored_polygon({Vector2(cx - s, cy - s * 0.5f), Vector2(cx + s, cy - s * 0.5f),
                          Vector2(cx, cy + s * 0.5f)},
                         _current_font_color());
}

void OptionButton::_notification(int what) {
    Button::_notification(what);
    if (what == NOTIFICATION_EXIT_TREE && _menu->is_open()) _menu->hide_popup();
}

}  // namespace engine
