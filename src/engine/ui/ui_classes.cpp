// The interface area's controls in the class registry, so pages and overlays can be packed,
// stored and made by class name. Sizes and positions follow from the stored anchors and
// offsets; theme overrides are set by the code that builds a screen and are not stored.
#include "engine/resource/class_db.h"
#include "engine/resource/engine_classes.h"
#include "engine/ui/accept_dialog.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/center_container.h"
#include "engine/ui/check_box.h"
#include "engine/ui/color_picker_button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/flow_container.h"
#include "engine/ui/grid_container.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/item_list.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/option_button.h"
#include "engine/ui/panel.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/popup_panel.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/separator.h"
#include "engine/ui/slider.h"
#include "engine/ui/spin_box.h"
#include "engine/ui/sub_viewport_container.h"
#include "engine/ui/tab_container.h"
#include "engine/ui/text_edit.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/video_player.h"
#include "engine/ui/window_root.h"

namespace engine {

namespace {

// An anchor or offset of one side as its own property.
template <class B>
void side_properties(B &builder, const char *prefix, Side side, bool anchor) {
    // Indexed by int(side), so the words must stay in the numbering order of Side, with left as 0
    // and bottom as 3. With the prefix "offset_" and a side numbered 2, the name comes out as
    // "offset_right". Reordering either list alone would file one side's value under another
    // side's name.
    static const char *names[] = {"left", "top", "right", "bottom"};
    std::string name = std::string(prefix) + names[int(side)];
    // Both branches capture side by value, because the accessors are kept by the registry and run
    // long after this call has returned. The setters narrow the double to float, so 0.1 reaches
    // the control as the nearest float, about 0.10000000149, and an exact comparison with the
    // double that was passed in can fail.
    if (anchor)
        builder.property(
            name, [side](const Control &c) { return double(c.anchor(side)); },
            [side](Control &c, double v) { c.set_anchor(side, float(v), true, false); }, 0.0);
    else
        builder.property(
            name, [side](const Control &c) { return double(c.offset(side)); },
            [side](Control &c, double v) { c.set_offset(side, float(v)); }, 0.0);
}

}  // namespace

// Each class is registered with its direct parent as the second template argument, and a parent
// that is registered here comes before its children; keep that order when adding a class. The
// strings are the outward names and often differ from the C++ ones: "size_flags_horizontal" goes
// through h_size_flags. A C++ accessor can therefore be renamed freely, while changing a string
// changes the name that stored pages were written with.
void register_ui_classes(ClassDB &db) {
    auto control = db.register_class<Control, CanvasItem>("Control");
    // Gives eight properties in the order anchor_left, offset_left, anchor_top, offset_top and so
    // on, with the anchor ahead of the offset on each side.
    for (Side side : {Side::Left, Side::Top, Side::Right, Side::Bottom}) {
        side_properties(control, "anchor_", side, true);
        side_properties(control, "offset_", side, false);
    }
    // The last argument of each property is its default. Defaults of enumerated properties are
    // given as integers, so renumbering MouseFilter or FocusMode also changes the number
    // registered here. The scale default is (1, 1), not a zero vector like the other Vector2
    // defaults, since a zero scale would collapse the control to nothing. The two methods take no
    // arguments and ignore the array they are handed; has_focus passes its result back, grab_focus
    // returns nothing.
    control
        .property("custom_minimum_size", &Control::custom_minimum_size,
                  &Control::set_custom_minimum_size, Vector2())
        .property("size_flags_horizontal", &Control::h_size_flags, &Control::set_h_size_flags,
                  Control::SIZE_FILL)
        .property("size_flags_vertical", &Control::v_size_flags, &Control::set_v_size_flags,
                  Control::SIZE_FILL)
        .property("size_flags_stretch_ratio", &Control::stretch_ratio, &Control::set_stretch_ratio,
                  1.0)
        .property("clip_contents", &Control::is_clipping_contents, &Control::set_clip_contents,
                  false)
        .property("mouse_filter", &Control::mouse_filter, &Control::set_mouse_filter,
                  std::int64_t(Control::MouseFilter::Stop))
        .property("focus_mode", &Control::focus_mode, &Control::set_focus_mode,
                  std::int64_t(Control::FocusMode::None))
        .property("tooltip_text", &Control::tooltip_text, &Control::set_tooltip_text, std::string())
        .property("pivot_offset", &Control::pivot_offset, &Control::set_pivot_offset, Vector2())
        .property("scale", &Control::scale, &Control::set_scale, Vector2(1, 1))
        .property("rotation", &Control::rotation, &Control::set_rotation, 0.0)
        .method("grab_focus", [](Control &c, const VariantArray &) { c.grab_focus(); })
        .method("has_focus", [](Control &c, const VariantArray &) { return c.has_focus(); })
        .signal("resized", &Control::resized)
        .signal("focus_entered", &Control::focus_entered)
        .signal("focus_exited", &Control::focus_exited)
        .signal("mouse_entered", &Control::mouse_entered)
        .signal("mouse_exited", &Control::mouse_exited)
        .signal("minimum_size_changed", &Control::minimum_size_changed);

    db.register_class<Panel, Control>("Panel");
    db.register_class<ColorRect, Control>("ColorRect")
        .property("color", &ColorRect::color, &ColorRect::set_color, Color(1, 1, 1, 1));
    db.register_class<Label, Control>("Label")
        .property("text", &Label::text, &Label::set_text, std::string())
        .property("autowrap_mode", &Label::autowrap_mode, &Label::set_autowrap_mode,
                  std::int64_t(TextBreakMode::None))
        .property("horizontal_alignment", &Label::horizontal_alignment,
                  &Label::set_horizontal_alignment, std::int64_t(HorizontalAlignment::Left));
    // The texture needs hand-written accessors because it crosses the registry as a ResourceRef
    // inside a Variant, while the two modes beside it go through plain member functions with
    // integer defaults.
    db.register_class<TextureRect, Control>("TextureRect")
        .property(
            "texture",
            [](const TextureRect &t) {
                // ResourceRef is built from a pointer to a non-const Texture, so constness is cast
                // away here. The cast shares ownership with the rect and copies no pixels, so a
                // change made through the reference shows in the rect too.
                return Variant(ResourceRef(std::const_pointer_cast<Texture>(t.texture())));
            },
            [](TextureRect &t, const Variant &v) {
                // Three cases follow: a null value clears the texture, a ResourceRef sets the one
                // it holds, and a value of another type, such as a number or a string, leaves the
                // current texture in place without an error.
                auto *ref = v.get_if<ResourceRef>();
                if (v.is_null()) t.set_texture(nullptr);
                if (ref) t.set_texture(ref->get<Texture>());
            })
        .property("expand_mode", &TextureRect::expand_mode, &TextureRect::set_expand_mode,
                  std::int64_t(TextureRect::ExpandMode::KeepSize))
        .property("stretch_mode", &TextureRect::stretch_mode, &TextureRect::set_stretch_mode,
                  std::int64_t(TextureRect::StretchMode::Scale));
    db.register_class<Separator, Control>("Separator");
    db.register_class<HSeparator, Separator>("HSeparator");
    db.register_class<VSeparator, Separator>("VSeparator");

    // The press state and its four signals are registered at this level, so the entries for Button
    // and its descendants list only what they add. A new kind of button should name BaseButton, or
    // a class below it, as its parent rather than repeat them.
    db.register_class<BaseButton, Control>("BaseButton")
        .property("disabled", &BaseButton::is_disabled, &BaseButton::set_disabled, false)
        .property("toggle_mode", &BaseButton::is_toggle_mode, &BaseButton::set_toggle_mode, false)
        .signal("pressed", &BaseButton::pressed)
        .signal("toggled", &BaseButton::toggled)
        .signal("button_down", &BaseButton::button_down)
        .signal("button_up", &BaseButton::button_up);
    db.register_class<Button, BaseButton>("Button")
        .property("text", &Button::text, &Button::set_text, std::string())
        .property("flat", &Button::is_flat, &Button::set_flat, false);
    db.register_class<CheckBox, Button>("CheckBox");
    // The parent is CheckBox, not Button, which makes the chain CheckButton, CheckBox, Button,
    // BaseButton, Control. A property added to the CheckBox entry therefore concerns this class as
    // well.
    db.register_class<CheckButton, CheckBox>("CheckButton");
    db.register_class<OptionButton, Button>("OptionButton")
        .signal("item_selected", &OptionButton::item_selected);
    // The outward name "color" goes to pick_color, and its default is opaque black, unlike the
    // "color" of ColorRect, which starts as opaque white.
    db.register_class<ColorPickerButton, Button>("ColorPickerButton")
        .property("color", &ColorPickerButton::pick_color, &ColorPickerButton::set_pick_color,
                  Color(0, 0, 0, 1))
        .signal("color_changed", &ColorPickerButton::color_changed)
        .signal("popup_closed", &ColorPickerButton::popup_closed);

    // The bounds and the step stand ahead of the value. When properties are applied in this order,
    // a range with max_value 200 and value 150 already has its own maximum when the value arrives;
    // with the value first, the maximum would still be the default 100.
    db.register_class<Range, Control>("Range")
        .property("min_value", &Range::min, &Range::set_min, 0.0)
        .property("max_value", &Range::max, &Range::set_max, 100.0)
        .property("step", &Range::step, &Range::set_step, 0.01)
        .property("value", &Range::value, &Range::set_value, 0.0)
        .signal("value_changed", &Range::value_changed)
        .signal("changed", &Range::changed);
    db.register_class<ProgressBar, Range>("ProgressBar")
        .property("show_percentage", &ProgressBar::is_percentage_shown,
                  &ProgressBar::set_show_percentage, true);
    // The drag signals sit on Slider so that HSlider and VSlider share them. ProgressBar and
    // SpinBox are siblings under Range, so they have value_changed but no drag signals.
    db.register_class<Slider, Range>("Slider")
        .signal("drag_started", &Slider::drag_started)
        .signal("drag_ended", &Slider::drag_ended);
    db.register_class<HSlider, Slider>("HSlider");
    db.register_class<VSlider, Slider>("VSlider");
    db.register_class<SpinBox, Range>("SpinBox");

    db.register_class<LineEdit, Control>("LineEdit")
        .property("text", &LineEdit::text, &LineEdit::set_text, std::string())
        .property("placeholder_text", &LineEdit::placeholder, &LineEdit::set_placeholder,
                  std::string())
        .property("max_length", &LineEdit::max_length, &LineEdit::set_max_length, 0)
        .property("editable", &LineEdit::is_editable, &LineEdit::set_editable, true)
        .signal("text_changed", &LineEdit::text_changed)
        .signal("text_submitted", &LineEdit::text_submitted);
    db.register_class<TextEdit, Control>("TextEdit");
    db.register_class<ItemList, Control>("ItemList")
        .signal("item_selected", &ItemList::item_selected)
        .signal("item_activated", &ItemList::item_activated);
    db.register_class<VideoPlayer, Control>("VideoPlayer")
        .property("expand", &VideoPlayer::expand, &VideoPlayer::set_expand, false);

    // Parent of the layout classes below, which is why sort_children is declared once here. The
    // popups further down derive from Control instead and do not have it.
    db.register_class<Container, Control>("Container")
        .signal("sort_children", &Container::sort_children);
    db.register_class<BoxContainer, Container>("BoxContainer")
        .property("vertical", &BoxContainer::is_vertical, &BoxContainer::set_vertical, false);
    db.register_class<HBoxContainer, BoxContainer>("HBoxContainer");
    db.register_class<VBoxContainer, BoxContainer>("VBoxContainer");
    db.register_class<GridContainer, Container>("GridContainer")
        .property("columns", &GridContainer::columns, &GridContainer::set_columns, 1);
    db.register_class<FlowContainer, Container>("FlowContainer");
    db.register_class<HFlowContainer, FlowContainer>("HFlowContainer");
    db.register_class<VFlowContainer, FlowContainer>("VFlowContainer");
    db.register_class<MarginContainer, Container>("MarginContainer");
    db.register_class<CenterContainer, Container>("CenterContainer");
    db.register_class<PanelContainer, Container>("PanelContainer");
    db.register_class<ScrollContainer, Container>("ScrollContainer")
        .signal("scroll_started", &ScrollContainer::scroll_started)
        .signal("scroll_ended", &ScrollContainer::scroll_ended);
    db.register_class<TabContainer, Container>("TabContainer");
    db.register_class<SubViewportContainer, Container>("SubViewportContainer")
        .property("stretch", &SubViewportContainer::is_stretch_enabled,
                  &SubViewportContainer::set_stretch, false);
    db.register_class<Popup, Control>("Popup");
    db.register_class<PopupPanel, Popup>("PopupPanel");
    // Both outcomes of a dialog are declared here, so ConfirmationDialog needs no signals of its
    // own.
    db.register_class<AcceptDialog, PopupPanel>("AcceptDialog")
        .signal("confirmed", &AcceptDialog::confirmed)
        .signal("canceled", &AcceptDialog::canceled);
    db.register_class<ConfirmationDialog, AcceptDialog>("ConfirmationDialog");

    // These last two are not controls: their parents are Node and SubViewport, so the anchors,
    // offsets, size flags and focus entries registered for Control do not apply to them. Like
    // CanvasItem, the parent of Control, those two parents are not registered in this function.
    db.register_class<GuiViewport, Node>("GuiViewport");
    db.register_class<WindowRoot, SubViewport>("WindowRoot");
}

}  // namespace engine
