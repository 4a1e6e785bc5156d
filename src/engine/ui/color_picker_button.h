// A button showing a colour that opens a picker below itself: a grid of preset swatches and red,
// green and blue sliders (and alpha when `edit_alpha` is on). Every change emits `color_changed`;
// closing the picker emits `popup_closed`.
#pragma once

#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/popup_panel.h"
#include "engine/ui/slider.h"

namespace engine {

class ColorPickerButton : public Button {
public:
    Signal<const Color &> color_changed;
    Signal<> popup_closed;

    ColorPickerButton();
    const char *class_name() const override { return "ColorPickerButton"; }

    // Sets the colour without `color_changed`.
    void set_pick_color(const Color &color);
    const Color &pick_color() const { return _color; }
    void set_edit_alpha(bool edit);
    void set_presets(const std::vector<Color> &presets);
    const std::vector<Color> &presets() const { return _presets; }
    PopupPanel *picker() const { return _popup; }
    // The swatch buttons of the presets, in order (built when the picker opens).
    std::vector<Button *> preset_buttons() const;
    HSlider *channel_slider(int channel) const { return _sliders[size_t(channel)]; }
    void show_picker();

protected:
    void _pressed() override { show_picker(); }
    void _draw() override;
    std::vector<std::string> _theme_types() const override {
        return {"ColorPickerButton", "Button"};
    }

private:
    void _build();
    void _choose(const Color &color);
    void _sync_sliders();
    Color _color{0, 0, 0, 1};
    bool _edit_alpha = true;
    std::vector<Color> _presets;
    PopupPanel *_popup = nullptr;
    GridContainer *_grid = nullptr;
    std::vector<HSlider *> _sliders;
    bool _syncing = false;
};

}  // namespace engine
