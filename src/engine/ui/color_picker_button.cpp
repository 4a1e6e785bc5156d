/*
 * Keeps one current colour in step with a popup of swatches and channel sliders. A slider move or
 * a swatch click goes through _choose, which stores the colour and emits color_changed;
 * set_pick_color stores it silently. _sync_sliders copies the colour back to the sliders under the
 * _syncing flag. Swatches are rebuilt by set_presets, not on opening.
 */
#include "engine/ui/color_picker_button.h"

#include <cmath>

#include "engine/ui/box_container.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/style_box_flat.h"

namespace engine {

namespace {
constexpr float SWATCH = 28;
}

ColorPickerButton::ColorPickerButton() {
    _popup = new PopupPanel();
    _popup->set_name("_picker");
    add_child(_popup, InternalMode::FRONT);
    auto *column = new VBoxContainer();
    _popup->add_child(column);
    _grid = new GridContainer();
    _grid->set_columns(8);
    column->add_child(_grid);
    for (int channel = 0; channel < 4; ++channel) {
        auto *s = new HSlider();
        s->set_min(0);
        s->set_max(255);
        s->set_step(1);
        s->set_custom_minimum_size(Vector2(SWATCH * 8, 24));
        column->add_child(s);
        // Connected after the range is set, so those calls cannot reach a handler that needs all
        // four sliders.
        s->value_changed.connect(this, [this](double) {
            // While _sync_sliders runs, some sliders still hold old channels; acting on them would
            // store a mixed colour.
            if (_syncing) return;
            Color c(float(_sliders[0]->value() / 255), float(_sliders[1]->value() / 255),
                    float(_sliders[2]->value() / 255),
                    _edit_alpha ? float(_sliders[3]->value() / 255) : 1.0f);
            _choose(c);
        });
        // The index is the channel: red, green, blue, then alpha.
        _sliders.push_back(s);
    }
    _sliders[3]->set_visible(_edit_alpha);
    _popup->popup_hide.connect(this, [this]() { popup_closed.emit(); });
}

void ColorPickerButton::set_pick_color(const Color &color) {
    _color = _edit_alpha ? color : color.with_alpha(1.0f);
    _sync_sliders();
    queue_redraw();
}

void ColorPickerButton::set_edit_alpha(bool edit) {
    _edit_alpha = edit;
    _sliders[3]->set_visible(edit);
    // The stored alpha is dropped for good; turning editing on again starts from opaque.
    if (!edit) _color.a = 1.0f;
    queue_redraw();
}

void ColorPickerButton::set_presets(const std::vector<Color> &presets) {
    _presets = presets;
    _build();
}

void ColorPickerButton::_build() {
    for (Node *child : _grid->children()) child->free();
    for (const Color &preset : _presets) {
        auto *swatch = new Button();
        swatch->set_custom_minimum_size(Vector2(SWATCH, SWATCH));
        auto fill = std::make_shared<StyleBoxFlat>();
        // The swatch is painted opaque even for a translucent preset; a click still applies the
        // preset's alpha when alpha is edited.
        fill->bg_color = preset.with_alpha(1.0f);
        fill->set_corner_radius_all(3);
        swatch->add_theme_stylebox_override("normal", fill);
        swatch->add_theme_stylebox_override("hover", fill);
        swatch->add_theme_stylebox_override("pressed", fill);
        _grid->add_child(swatch);
        const Color c = preset;
        // The colour is captured by value, so the handler does not depend on _presets staying
        // unchanged.
        swatch->pressed.connect(this, [this, c]() {
            _choose(_edit_alpha ? c : c.with_alpha(1.0f));
            _sync_sliders();
        });
    }
}

std::vector<Button *> ColorPickerButton::preset_buttons() const {
    std::vector<Button *> out;
    for (Node *child : _grid->children())
        if (auto *b = dynamic_cast<Button *>(child)) out.push_back(b);
    return out;
}

void ColorPickerButton::_sync_sliders() {
    _syncing = true;
    const float channels[4] = {_color.r, _color.g, _color.b, _color.a};
    // Rounded to whole steps, so 0.5 shows as 128, while _color keeps its exact value.
    for (int i = 0; i < 4; ++i) _sliders[size_t(i)]->set_value(std::round(channels[i] * 255));
    _syncing = false;
}

void ColorPickerButton::_choose(const Color &color) {
    // Choosing the current colour again emits nothing.
    if (color == _color) return;
    _color = color;
    queue_redraw();
    color_changed.emit(_color);
}

void ColorPickerButton::show_picker() {
    _sync_sliders();
    Rect2 g = global_rect();
    // Opens from the button's lower left corner.
    _popup->popup(Rect2(Vector2(g.position.x, g.end().y), Vector2()));
    auto swatches = preset_buttons();
    // Focus starts on the first preset, or on the red slider when there are none.
    if (!swatches.empty())
        swatches.front()->grab_focus();
    else
        _sliders[0]->grab_focus();
}

void ColorPickerButton::_draw() {
    Button::_draw();
    // The colour inside the button's margins.
    Rect2 inner = get_theme_stylebox("normal")->content_rect(anchorable_rect());
    draw_rect(inner, _color);
}

}  // namespace engine
