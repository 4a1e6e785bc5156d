/*
 * Shows a column of equally high rows, each with its own selected flag, plus one current row, and
 * scrolls them with a bar the list owns. Rows store no rectangles: item_rect derives each from its
 * index, the row height and the bar's value, and drawing, hit testing and scrolling to the current
 * row share that result. Input that changes the selection goes through _choose, which emits
 * signals, while select and deselect change it silently. A change in the row count or the size
 * must run _update_bar, which sets the bar's range from both.
 */
#include "engine/ui/item_list.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "engine/ui/gui_viewport.h"

namespace engine {

ItemList::ItemList() {
    set_focus_mode(FocusMode::All);
    set_clip_contents(true);
    _bar = new VScrollBar();
    _bar->set_name("_v_scroll");
    add_child(_bar, InternalMode::BACK);
    // Rows are placed from the bar's value while drawing, so scrolling needs only a redraw.
    _bar->value_changed.connect(this, [this](double) { queue_redraw(); });
}

int ItemList::add_item(const std::string &text, std::shared_ptr<const Texture> icon) {
    Item item;
    item.text = text;
    item.icon = std::move(icon);
    _items.push_back(std::move(item));
    _update_bar();
    update_minimum_size();
    queue_redraw();
    return item_count() - 1;
}

void ItemList::remove_item(int index) {
    if (index < 0 || index >= item_count()) return;
    _items.erase(_items.begin() + index);
    // Keeps current inside the list: with three rows and current 2, a removal leaves two rows and
    // current becomes 1. When the last row goes, this gives 0 - 1 = -1, the value for no current
    // row.
    if (_current >= item_count()) _current = item_count() - 1;
    _update_bar();
    queue_redraw();
}

void ItemList::clear() {
    _items.clear();
    _current = -1;
    _update_bar();
    queue_redraw();
}

void ItemList::set_item_text(int index, const std::string &text) {
    if (index < 0 || index >= item_count()) return;
    _items[size_t(index)].text = text;
    queue_redraw();
}

std::string ItemList::item_text(int index) const {
    return index >= 0 && index < item_count() ? _items[size_t(index)].text : std::string();
}

void ItemList::set_item_disabled(int index, bool disabled) {
    if (index < 0 || index >= item_count()) return;
    _items[size_t(index)].disabled = disabled;
    queue_redraw();
}

void ItemList::select(int index, bool single) {
    if (index < 0 || index >= item_count()) return;
    // In single mode the other rows are cleared even when single is false, so the call leaves
    // exactly one row selected.
    if (single || _mode == SelectMode::Single)
        for (Item &item : _items) item.selected = false;
    _items[size_t(index)].selected = true;
    _current = index;
    queue_redraw();
}

void ItemList::deselect(int index) {
    if (index < 0 || index >= item_count()) return;
    _items[size_t(index)].selected = false;
    queue_redraw();
}

void ItemList::deselect_all() {
    for (Item &item : _items) item.selected = false;
    queue_redraw();
}

bool ItemList::is_selected(int index) const {
    return index >= 0 && index < item_count() && _items[size_t(index)].selected;
}

std::vector<int> ItemList::selected_items() const {
    std::vector<int> out;
    for (int i = 0; i < item_count(); ++i)
        if (_items[size_t(i)].selected) out.push_back(i);
    return out;
}

// Empties the prepared lines only; _draw fills each one again from the item's own text.
void ItemList::_text_changed() {
    for (Item &item : _items) item.line.set_text(std::string());
}

float ItemList::_row_height() const {
    auto font = get_theme_font("font");
    const float text = font ? font->height(float(get_theme_font_size("font_size"))) : 16;
    // Rounded up so rows advance by whole pixels: a font height of 18.4 with a separation of 4
    // gives ceil(28.4) = 29. A negative separation counts as 0.
    return std::ceil(text + float(std::max(0, get_theme_constant("v_separation"))) + 6);
}

Rect2 ItemList::_inner() const {
    return get_theme_stylebox("panel")->content_rect(anchorable_rect());
}

// Asks for the height of one row whatever the item count, because the rest can be scrolled to.
Vector2 ItemList::_minimum_size() const {
    return get_theme_stylebox("panel")->minimum_size() + Vector2(0, _row_height());
}

void ItemList::_update_bar() {
    Rect2 inner = _inner();
    const float content = _row_height() * float(item_count());
    // The half pixel of tolerance keeps a rounding difference from calling up the bar. Ten rows of
    // 29 make 290, so an inner height of 200 shows it.
    const bool show = content > inner.size.y + 0.5f;
    const float w = show ? _bar->combined_minimum_size().x : 0;
    _bar->set_visible(show);
    _bar->set_rect(Rect2(is_layout_rtl() ? inner.position.x : inner.end().x - w, inner.position.y,
                         w, inner.size.y));
    // The maximum never falls below the page, so a short list fills the whole range.
    _bar->set_max(std::max(content, inner.size.y));
    _bar->set_page(inner.size.y);
}

// The index is not checked, and the result may lie outside the view. With rows of 29 and a bar
// value of 40, row 2 starts at 58 - 40 = 18 below the inner top. Right to left the bar stands on
// the left, so rows shift by its width.
Rect2 ItemList::item_rect(int index) const {
    Rect2 inner = _inner();
    const float w = _bar->is_visible() ? _bar->size().x : 0;
    const float h = _row_height();
    return Rect2(inner.position.x + (is_layout_rtl() ? w : 0),
                 inner.position.y + float(index) * h - float(_bar->value()), inner.size.x - w, h);
}

int ItemList::item_at(const Vector2 &p) const {
    for (int i = 0; i < item_count(); ++i)
        if (item_rect(i).has_point(p)) return i;
    return -1;
}

// Scrolls by the smallest distance that reveals the row: one spanning 58 to 87 in a view of 0 to
// 80 adds 7 to the bar's value, and a row already in view changes nothing.
void ItemList::ensure_current_is_visible() {
    if (_current < 0) return;
    Rect2 inner = _inner();
    Rect2 r = item_rect(_current);
    if (r.position.y < inner.position.y)
        _bar->set_value(_bar->value() - (inner.position.y - r.position.y));
    else if (r.end().y > inner.end().y)
        _bar->set_value(_bar->value() + (r.end().y - inner.end().y));
}

void ItemList::_choose(int index, bool toggle) {
    if (index < 0 || index >= item_count() || _items[size_t(index)].disabled) return;
    // Scrolling to the row can change the bar's value and so run handlers connected from outside.
    // The weak reference tells whether the list still exists before its own signal is emitted.
    WeakRef<ItemList> alive(this);
    if (_mode == SelectMode::Multi && toggle) {
        const bool on = !_items[size_t(index)].selected;
        _items[size_t(index)].selected = on;
        _current = index;
        queue_redraw();
        multi_selected.emit(index, on);
        return;
    }
    select(index, true);
    ensure_current_is_visible();
    if (alive) item_selected.emit(index);
}

void ItemList::_gui_input(const InputEvent &event) {
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (mb->pressed && mb->is_wheel()) {
            // With nothing to scroll the wheel event stays unaccepted.
            if (!_bar->is_visible()) return;
            const bool up = mb->button_index == MouseButton::WheelUp;
            _bar->set_value(_bar->value() + (up ? -1 : 1) * _bar->wheel_step() * mb->factor);
            accept_event();
            return;
        }
        if (mb->button_index != MouseButton::Left || !mb->pressed) return;
        // Accepted before the row is looked up, so a click on the empty space below the rows is
        // consumed too.
        accept_event();
        const int index = item_at(mb->position);
        if (index < 0) return;
        // The first press of the pair has already chosen the row, so the second only activates it.
        if (mb->double_click) {
            if (!_items[size_t(index)].disabled) item_activated.emit(index);
            return;
        }
        _choose(index, mb->ctrl_pressed || mb->shift_pressed);
        return;
    }
    GuiViewport *viewport = gui_viewport();
    if (!viewport || event.has_position() || !event.is_pressed()) return;
    const InputMap &map = viewport->input_map();
    int step = 0;
    if (map.is_action_pressed(event, InputMap::UI_DOWN, true))
        step = 1;
    else if (map.is_action_pressed(event, InputMap::UI_UP, true))
        step = -1;
    if (step != 0) {
        // Steps over disabled rows: from row 1 with row 2 disabled, down lands on 3. With no
        // current row, down starts at 0 and up leaves the list at once.
        int next = _current;
        do next += step;
        while (next >= 0 && next < item_count() && _items[size_t(next)].disabled);
        // Past either end the action goes on to focus navigation.
        if (next < 0 || next >= item_count()) return;
        accept_event();
        if (_mode == SelectMode::Single)
            _choose(next, false);
        else {
            // In multi mode the arrows move only the current row and leave the selection alone;
            // accept toggles it.
            _current = next;
            ensure_current_is_visible();
            queue_redraw();
        }
        return;
    }
    if (map.is_action_pressed(event, InputMap::UI_ACCEPT) && _current >= 0) {
        accept_event();
        if (_mode == SelectMode::Multi) _choose(_current, true);
        item_activated.emit(_current);
    }
}

void ItemList::_draw() {
    draw_style_box(*get_theme_stylebox("panel"), anchorable_rect());
    if (has_focus()) draw_style_box(*get_theme_stylebox("focus"), anchorable_rect());
    Rect2 inner = _inner();
    const bool rtl = is_layout_rtl();
    const float size = float(get_theme_font_size("font_size"));
    for (int i = 0; i < item_count(); ++i) {
        Rect2 r = item_rect(i);
        // Rows wholly outside the view are skipped before their text is laid out, which keeps long
        // lists cheap to draw.
        if (r.end().y < inner.position.y || r.position.y > inner.end().y) continue;
        Item &item = _items[size_t(i)];
        if (item.selected) draw_style_box(*get_theme_stylebox("selected"), r);
        if (i == _current && has_focus()) draw_style_box(*get_theme_stylebox("cursor"), r);
        // x is the edge where the next piece starts, moving right from the left side, or left from
        // the right side in a right-to-left layout.
        float x = rtl ? r.end().x - 6 : r.position.x + 6;
        if (item.icon && item.icon->get_height() > 0) {
            const float h = r.size.y - 6;
            // Scales the icon to the row height less 6 and keeps its proportions: in a row of 29,
            // a 64 by 32 icon is drawn 46 by 23.
            const float w = h * float(item.icon->get_width()) / float(item.icon->get_height());
            draw_texture_rect(item.icon, Rect2(rtl ? x - w : x, r.position.y + 3, w, h));
            x += rtl ? -(w + 6) : w + 6;
        }
        item.line.set_font(get_theme_font("font"));
        item.line.set_language(TranslationServer::process().get_locale());
        item.line.set_direction(rtl ? TextDirection::RightToLeft : TextDirection::Auto);
        item.line.set_text(atr(item.text));
        TextLayoutOptions o;
        o.size = size;
        // The text gets what the icon left over, and at least 1, because a width of zero or less
        // would mean unlimited and the ellipsis would be lost.
        o.width = std::max(1.0f, rtl ? x - r.position.x : r.end().x - x);
        o.overrun = TextOverrun::Ellipsis;
        o.alignment = rtl ? HorizontalAlignment::Right : HorizontalAlignment::Left;
        item.line.set_options(o);
        auto layout = item.line.layout();
        if (!layout) continue;
        const Color c = item.disabled   ? get_theme_color("font_disabled_color")
                        : item.selected ? get_theme_color("font_selected_color")
                                        : get_theme_color("font_color");
        draw_text_layout(layout,
                         Vector2(rtl ? r.position.x : x,
                                 r.position.y + std::floor((r.size.y - layout->height()) * 0.5f)),
                         c);
    }
}

}  // namespace engine
