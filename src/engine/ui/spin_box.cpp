/*
 * Couples a numeric Range to an internal LineEdit: value changes are written into the field as
 * text, and typed text is parsed back into the value. displayed_text formats and apply parses, so
 * both must agree on the translated prefix and suffix. Wheel and arrow clicks step the value
 * directly, while the up and down actions first apply what has been typed. The field takes the
 * control's width minus a strip where _draw paints the two arrows.
 */
#include "engine/ui/spin_box.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/input/input_map.h"
#include "engine/ui/gui_viewport.h"

namespace engine {

SpinBox::SpinBox() {
    _edit = new LineEdit();
    _edit->set_name("_line_edit");
    add_child(_edit, InternalMode::FRONT);
    _edit->text_submitted.connect(this, [this](const std::string &) { apply(); });
    _edit->focus_exited.connect(this, [this]() { apply(); });
    // Fills the field at once, since no value change has happened yet to do it.
    _show_value();
}

void SpinBox::set_prefix(const std::string &prefix) {
    _prefix = prefix;
    _show_value();
    update_minimum_size();
}

void SpinBox::set_suffix(const std::string &suffix) {
    _suffix = suffix;
    _show_value();
    update_minimum_size();
}

void SpinBox::set_editable(bool editable) {
    _editable = editable;
    _edit->set_editable(editable);
    queue_redraw();
}

// Decimals are counted by multiplying the step by ten until it is whole within 1e-9. A step of
// 0.25 goes to 2.5 and then 25, giving two decimals, so 1.5 shows as "1.50". A step of 0 shows
// none, and a step such as 1/3 stops at eight.
std::string SpinBox::displayed_text() const {
    int decimals = 0;
    for (double s = step(); s > 0 && decimals < 8 && std::fabs(s - std::round(s)) > 1e-9; s *= 10)
        ++decimals;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value());
    std::string number = buffer;
    // With no decimals, a small negative value such as -0.4 prints as "-0"; the sign is dropped.
    if (number == "-0") number = "0";
    auto join = [](const std::string &a, const std::string &b) {
        return a.empty() ? b : b.empty() ? a : a + " " + b;
    };
    return join(join(atr(_prefix), number), atr(_suffix));
}

void SpinBox::_show_value() {
    _edit->set_text(displayed_text());
}

void SpinBox::_value_changed(double) {
    _show_value();
}

void SpinBox::apply() {
    std::string text = _edit->text();
    // The number is what is left after the prefix and suffix; a comma counts as the point.
    const std::string prefix = atr(_prefix), suffix = atr(_suffix);
    // Prefix and suffix are each optional in the typed text, so a bare number works too. They are
    // removed before commas are replaced, so one that contains a comma still matches.
    if (!prefix.empty() && text.rfind(prefix, 0) == 0) text = text.substr(prefix.size());
    if (!suffix.empty() && text.size() >= suffix.size() &&
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
        text = text.substr(0, text.size() - suffix.size());
    for (char &c : text)
        if (c == ',') c = '.';
    // from_chars does not skip leading spaces, and the end check below would refuse trailing ones,
    // so both are trimmed. Text of blanks only becomes empty and fails to parse.
    size_t a = text.find_first_not_of(" \t"), b = text.find_last_not_of(" \t");
    text = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
    double parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text must be a number: "12abc" is refused, and so is "1,234.5", which has become
    // "1.234.5". The finite check is needed because from_chars also accepts "inf" and "nan".
    if (ec == std::errc() && end == text.data() + text.size() && std::isfinite(parsed))
        set_value(parsed);
    _show_value();  // refused text, or a value snapped to the step
}

float SpinBox::_arrows_width() const {
    return std::max(16.0f, float(get_theme_constant("buttons_width")));
}

Rect2 SpinBox::up_rect() const {
    const float w = _arrows_width();
    const float x = is_layout_rtl() ? 0 : size().x - w;
    return Rect2(x, 0, w, std::floor(size().y * 0.5f));
}

Rect2 SpinBox::down_rect() const {
    Rect2 up = up_rect();
    // Takes the height left by the rounded-down upper half, so the two areas meet without a gap: a
    // height of 25 splits into 12 and 13.
    return Rect2(up.position.x, up.size.y, up.size.x, size().y - up.size.y);
}

Vector2 SpinBox::_minimum_size() const {
    Vector2 m = _edit->combined_minimum_size();
    return Vector2(m.x + _arrows_width(), m.y);
}

// Keeps the field clear of the arrow strip, which is on the left in a right-to-left layout. It
// must use the same width as up_rect and _minimum_size.
void SpinBox::_size_changed() {
    const float w = _arrows_width();
    _edit->set_rect(Rect2(is_layout_rtl() ? w : 0, 0, size().x - w, size().y));
}

void SpinBox::_gui_input(const InputEvent &event) {
    if (!_editable) return;
    if (auto *mb = event.as<InputEventMouseButton>()) {
        if (!mb->pressed) return;
        const double s = step() > 0 ? step() : 1;
        if (mb->button_index == MouseButton::WheelUp)
            set_value(value() + s);
        else if (mb->button_index == MouseButton::WheelDown)
            set_value(value() - s);
        else if (mb->button_index == MouseButton::Left && up_rect().has_point(mb->position))
            set_value(value() + s);
        else if (mb->button_index == MouseButton::Left && down_rect().has_point(mb->position))
            set_value(value() - s);
        else
            return;
        accept_event();
        return;
    }
    // Keys bubble here from the field.
    GuiViewport *viewport = gui_viewport();
    if (!viewport || event.has_position() || !event.is_pressed()) return;
    const InputMap &map = viewport->input_map();
    const double s = step() > 0 ? step() : 1;
    if (map.is_action_pressed(event, InputMap::UI_UP, true)) {
        // Typed text is taken in before stepping: with 7 typed over an old value of 3 and a step
        // of 1, up gives 8 rather than 4.
        apply();
        set_value(value() + s);
        accept_event();
    } else if (map.is_action_pressed(event, InputMap::UI_DOWN, true)) {
        apply();
        set_value(value() - s);
        accept_event();
    }
}

void SpinBox::_draw() {
    const Color c = get_theme_color("font_color").with_alpha(_editable ? 1.0f : 0.4f);
    for (int i = 0; i < 2; ++i) {
        Rect2 r = i == 0 ? up_rect() : down_rect();
        const Vector2 m = r.center();
        const float h = std::min(r.size.x, r.size.y) * 0.25f;
        const float dir = i == 0 ? -1.0f : 1.0f;
        // dir flips the triangle, since y grows downwards: -1 puts the tip above the centre, 1
        // below. In a 16 by 12 area h is 3, so the arrow is 6 wide and 3 tall.
        draw_colored_polygon({m + Vector2(-h, -dir * h * 0.5f), m + Vector2(h, -dir * h * 0.5f),
                              m + Vector2(0, dir * h * 0.5f)},
                             c);
    }
}

}  // namespace engine
