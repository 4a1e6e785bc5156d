/*
 * Keeps a column of text rows, checkable rows and separators, and turns pointer or key input into
 * one chosen row. Measuring, hit testing and drawing share _row_height, so a row is found where it
 * is drawn; for text rows it calls _prepare, which sets up the line from the current font,
 * language and direction before its size is read. Pointer movement and the up and down actions
 * both move _focused, while a mouse release and the accept action both end in activate_item.
 */
#include "engine/ui/popup_menu.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "engine/ui/gui_viewport.h"

namespace engine {

PopupMenu::PopupMenu() {
    set_focus_mode(FocusMode::All);
}

void PopupMenu::add_item(const std::string &text, int id) {
    Item item;
    item.text = text;
    // A negative id becomes the row's index, separators counted: item, separator, item gives the
    // items ids 0 and 2. Duplicates are not refused; item_index returns the first match.
    item.id = id < 0 ? int(_items.size()) : id;
    _items.push_back(std::move(item));
    update_minimum_size();
    queue_redraw();
}

void PopupMenu::add_check_item(const std::string &text, int id) {
    add_item(text, id);
    _items.back().checkable = true;
}

void PopupMenu::add_separator() {
    Item item;
    item.separator = true;
    item.id = -1;
    _items.push_back(std::move(item));
    update_minimum_size();
}

void PopupMenu::clear() {
    _items.clear();
    _focused = -1;
    update_minimum_size();
    queue_redraw();
}

void PopupMenu::set_item_text(int index, const std::string &text) {
    if (index < 0 || index >= item_count()) return;
    _items[size_t(index)].text = text;
    update_minimum_size();
    queue_redraw();
}

std::string PopupMenu::item_text(int index) const {
    return index >= 0 && index < item_count() ? _items[size_t(index)].text : std::string();
}

int PopupMenu::item_id(int index) const {
    return index >= 0 && index < item_count() ? _items[size_t(index)].id : -1;
}

int PopupMenu::item_index(int id) const {
    // Separators carry id -1, so without this check a search for -1 would find one.
    for (int i = 0; i < item_count(); ++i)
        if (!_items[size_t(i)].separator && _items[size_t(i)].id == id) return i;
    return -1;
}

void PopupMenu::set_item_disabled(int index, bool disabled) {
    if (index < 0 || index >= item_count()) return;
    _items[size_t(index)].disabled = disabled;
    queue_redraw();
}

bool PopupMenu::is_item_disabled(int index) const {
    return index >= 0 && index < item_count() && _items[size_t(index)].disabled;
}

void PopupMenu::set_item_checked(int index, bool checked) {
    if (index < 0 || index >= item_count()) return;
    _items[size_t(index)].checked = checked;
    queue_redraw();
}

bool PopupMenu::is_item_checked(int index) const {
    return index >= 0 && index < item_count() && _items[size_t(index)].checked;
}

bool PopupMenu::is_item_separator(int index) const {
    return index >= 0 && index < item_count() && _items[size_t(index)].separator;
}

// Empties the prepared lines but not the items' own text, from which _prepare fills them again at
// the next measuring or drawing.
void PopupMenu::_text_changed() {
    for (Item &item : _items) item.line.set_text(std::string());
}

// The index is not checked, so callers must pass an existing row.
void PopupMenu::_prepare(int index) const {
    Item &item = _items[size_t(index)];
    item.line.set_font(get_theme_font("font"));
    item.line.set_language(TranslationServer::process().get_locale());
    item.line.set_direction(is_layout_rtl() ? TextDirection::RightToLeft : TextDirection::Auto);
    item.line.set_text(atr(item.text));
    TextLayoutOptions o;
    o.size = float(get_theme_font_size("font_size"));
    item.line.set_options(o);
}

// With a v_separation of 4, a separator takes 9 pixels: its one-pixel line and 4 on either side. A
// text 17.3 high with a hover box minimum of 6 takes 24 plus 4, so 28.
float PopupMenu::_row_height(int index) const {
    const float sep = float(get_theme_constant("v_separation"));
    if (_items[size_t(index)].separator) return sep * 2 + 1;
    _prepare(index);
    return std::ceil(_items[size_t(index)].line.size().y +
                     get_theme_stylebox("hover")->minimum_size().y) +
           sep;
}

Vector2 PopupMenu::_minimum_size() const {
    Vector2 min;
    const float pad = float(get_theme_constant("item_start_padding"));
    auto hover = get_theme_stylebox("hover");
    const float check = float(get_theme_font_size("font_size"));
    // One checkable item widens every text row by the check column, which keeps the texts aligned.
    // _draw shifts by the same amount, so the two must change together.
    bool any_check =
        std::any_of(_items.begin(), _items.end(), [](const Item &i) { return i.checkable; });
    for (int i = 0; i < item_count(); ++i) {
        // Also prepares the line whose width is read below, so it has to come first. Separators
        // have no prepared line and add height only.
        min.y += _row_height(i);
        if (_items[size_t(i)].separator) continue;
        min.x = std::max(min.x, _items[size_t(i)].line.size().x + hover->minimum_size().x + pad +
                                    (any_check ? check + pad : 0));
    }
    return Vector2(std::ceil(min.x), std::ceil(min.y)) +
           get_theme_stylebox("panel")->minimum_size();
}

// Row heights differ, so the top is found by adding up the rows above. An index outside the list
// gives an empty rectangle.
Rect2 PopupMenu::item_rect(int index) const {
    if (index < 0 || index >= item_count()) return Rect2();
    Rect2 inner = get_theme_stylebox("panel")->content_rect(anchorable_rect());
    float y = inner.position.y;
    for (int i = 0; i < index; ++i) y += _row_height(i);
    return Rect2(inner.position.x, y, inner.size.x, _row_height(index));
}

int PopupMenu::_item_at(const Vector2 &p) const {
    for (int i = 0; i < item_count(); ++i)
        if (item_rect(i).has_point(p)) return i;
    return -1;
}

void PopupMenu::set_focused_item(int index) {
    // A separator or disabled row is accepted here; _popped_up replaces it when the menu opens.
    _focused = index >= 0 && index < item_count() ? index : -1;
    queue_redraw();
}

// Finds the next row that can be chosen, wrapping at both ends. The last try is the starting row
// itself, so a lone enabled item stays focused; -1 means there is none.
int PopupMenu::_step(int from, int direction) const {
    const int n = item_count();
    for (int k = 1; k <= n; ++k) {
        // The remainder of a negative number is negative in C++, hence the added n: from row 0 of
        // 3 going up, -1 % 3 + 3 is 2, the last row.
        int i = ((from + direction * k) % n + n) % n;
        if (!_items[size_t(i)].separator && !_items[size_t(i)].disabled) return i;
    }
    return -1;
}

void PopupMenu::activate_item(int index) {
    if (index < 0 || index >= item_count()) return;
    Item &item = _items[size_t(index)];
    if (item.separator || item.disabled) return;
    // Toggled before the signals, so handlers read the new state.
    if (item.checkable) item.checked = !item.checked;
    // Copied because hiding emits popup_hide, and a handler may clear the items and leave the
    // reference dangling.
    const int id = item.id;
    // Handlers may also destroy the menu, so it is checked again before each signal.
    WeakRef<PopupMenu> alive(this);
    if (_hide_on_select) hide_popup();
    if (alive) id_pressed.emit(id);
    if (alive) index_pressed.emit(index);
}

void PopupMenu::_popped_up() {
    grab_focus();
    // Keeps a row focused beforehand if it can be chosen; otherwise stepping down from -1 starts
    // the search at row 0.
    if (_focused < 0 || is_item_disabled(_focused) || is_item_separator(_focused))
        _focused = _step(-1, 1);
}

void PopupMenu::_gui_input(const InputEvent &event) {
    if (auto *mm = event.as<InputEventMouseMotion>()) {
        int over = _item_at(mm->position);
        // Over a separator or outside the rows the last focus stays. A disabled row does take it,
        // but is drawn without the highlight and cannot be activated.
        if (over >= 0 && over != _focused && !is_item_separator(over)) set_focused_item(over);
        return;
    }
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (mb->button_index != MouseButton::Left) return;
        accept_event();
        // Acts on release, at the row under the pointer then. Between or outside the rows the
        // index is -1, which activate_item ignores.
        if (!mb->pressed) activate_item(_item_at(mb->position));
        return;
    }
    GuiViewport *viewport = gui_viewport();
    if (viewport && !event.has_position() && event.is_pressed()) {
        const InputMap &map = viewport->input_map();
        if (map.is_action_pressed(event, InputMap::UI_DOWN, true)) {
            set_focused_item(_step(_focused, 1));
            accept_event();
            return;
        }
        if (map.is_action_pressed(event, InputMap::UI_UP, true)) {
            // With nothing focused, starting from 0 makes the step up wrap to the last row;
            // starting from -1 would pass over it.
            set_focused_item(_step(_focused < 0 ? 0 : _focused, -1));
            accept_event();
            return;
        }
        if (map.is_action_pressed(event, InputMap::UI_ACCEPT)) {
            // Accepted first, because activating may run handlers that destroy this menu.
            accept_event();
            activate_item(_focused);
            return;
        }
        // Left/right and tab stay inside the menu.
        if (map.is_action_pressed(event, InputMap::UI_LEFT, true) ||
            map.is_action_pressed(event, InputMap::UI_RIGHT, true) ||
            map.is_action_pressed(event, InputMap::UI_FOCUS_NEXT, true) ||
            map.is_action_pressed(event, InputMap::UI_FOCUS_PREV, true)) {
            accept_event();
            return;
        }
    }
    // Leaves the cancel action to the base class.
    Popup::_gui_input(event);
}

void PopupMenu::_draw() {
    draw_style_box(*get_theme_stylebox("panel"), anchorable_rect());
    const float pad = float(get_theme_constant("item_start_padding"));
    const float check = float(get_theme_font_size("font_size"));
    bool any_check =
        std::any_of(_items.begin(), _items.end(), [](const Item &i) { return i.checkable; });
    auto hover = get_theme_stylebox("hover");
    const bool rtl = is_layout_rtl();
    for (int i = 0; i < item_count(); ++i) {
        Rect2 r = item_rect(i);
        const Item &item = _items[size_t(i)];
        if (item.separator) {
            draw_rect(Rect2(r.position.x + pad, std::floor(r.center().y), r.size.x - pad * 2, 1),
                      get_theme_color("font_disabled_color"));
            continue;
        }
        if (i == _focused && !item.disabled) draw_style_box(*hover, r);
        Rect2 content = hover->content_rect(r);
        // The leading edge in reading order: the right one in a right-to-left layout, where x then
        // moves leftwards.
        float x = rtl ? content.end().x - pad : content.position.x + pad;
        const Color color = item.disabled   ? get_theme_color("font_disabled_color")
                            : i == _focused ? get_theme_color("font_hover_color")
                                            : get_theme_color("font_color");
        if (any_check) {
            if (item.checkable && item.checked) {
                const float cx = rtl ? x - check * 0.5f : x + check * 0.5f;
                const float cy = content.center().y;
                draw_polyline({Vector2(cx - check * 0.3f, cy),
                               Vector2(cx - check * 0.05f, cy + check * 0.25f),
                               Vector2(cx + check * 0.32f, cy - check * 0.28f)},
                              color, 2.0f, true);
            }
            // Rows without a mark move too: with font size 16 and padding 4, every text starts 20
            // pixels further in.
            x += rtl ? -(check + pad) : check + pad;
        }
        _prepare(i);
        auto layout = item.line.layout();
        if (!layout) continue;
        // Right to left, x is where the text has to end, so its width is taken off to get the left
        // edge.
        const float tx = rtl ? x - layout->width() : x;
        draw_text_layout(layout,
                         Vector2(tx, content.position.y +
                                         std::floor((content.size.y - layout->height()) * 0.5f)),
                         color);
    }
}

}  // namespace engine
