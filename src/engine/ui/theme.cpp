/*
 * Looks up theme values by name and control type, and builds the default theme that fills those
 * tables. The getters share one lookup and report a missing entry as an empty optional or a null
 * pointer, so the caller can try another type. make_default() writes a small palette of colours
 * into boxes, colours and constants for each control type; default_theme() calls it once and
 * shares the result.
 */
#include "engine/ui/theme.h"

#include "engine/text/system_fonts.h"
#include "engine/ui/style_box_empty.h"
#include "engine/ui/style_box_flat.h"

namespace engine {

namespace {

// Returns a pointer into the table, or null if the key is missing. The pointer lasts only as long
// as the entry does, so the getters copy the value out at once.
template <typename T, typename K>
auto find_in(const Theme::Table<T> &table, const K &key) -> const T * {
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

// Makes a new filled box on each call, so changing one result leaves the others alone. The
// arguments after the colour are the corner radius, the left and right margin, then the top and
// bottom margin.
std::shared_ptr<StyleBoxFlat> flat(const Color &bg, float radius = 3, float margin_h = 8,
                                   float margin_v = 4) {
    auto box = std::make_shared<StyleBoxFlat>();
    box->bg_color = bg;
    box->set_corner_radius_all(radius);
    box->set_content_margin(Side::Left, margin_h);
    box->set_content_margin(Side::Right, margin_h);
    box->set_content_margin(Side::Top, margin_v);
    box->set_content_margin(Side::Bottom, margin_v);
    return box;
}

// Makes a border with no filled centre, so it can be drawn on top of another box without hiding
// it; TextEdit draws its focus box over the normal one this way.
std::shared_ptr<StyleBoxFlat> frame(const Color &border, float width, float radius = 3) {
    auto box = std::make_shared<StyleBoxFlat>();
    box->draw_center = false;
    box->border_color = border;
    box->set_border_width_all(width);
    box->set_corner_radius_all(radius);
    box->set_expand_margin_all(2);
    return box;
}

}  // namespace

// Matches the exact pair of name and type, with no fallback to a base type here. An empty optional
// keeps a missing entry apart from a stored value such as a constant of 0.
std::optional<Color> Theme::color(const std::string &name, const std::string &type) const {
    if (auto *v = find_in(_colors, std::make_pair(name, type))) return *v;
    return std::nullopt;
}
std::optional<int> Theme::constant(const std::string &name, const std::string &type) const {
    if (auto *v = find_in(_constants, std::make_pair(name, type))) return *v;
    return std::nullopt;
}
// Null stands for a missing entry, so a font stored as null could not be told apart from one that
// was never set.
std::shared_ptr<const Font> Theme::font(const std::string &name, const std::string &type) const {
    if (auto *v = find_in(_fonts, std::make_pair(name, type))) return *v;
    return nullptr;
}
std::optional<int> Theme::font_size(const std::string &name, const std::string &type) const {
    if (auto *v = find_in(_font_sizes, std::make_pair(name, type))) return *v;
    return std::nullopt;
}
std::shared_ptr<const StyleBox> Theme::stylebox(const std::string &name,
                                                const std::string &type) const {
    if (auto *v = find_in(_styleboxes, std::make_pair(name, type))) return *v;
    return nullptr;
}

std::shared_ptr<const Texture> Theme::icon(const std::string &name, const std::string &type) const {
    if (auto *v = find_in(_icons, std::make_pair(name, type))) return *v;
    return nullptr;
}

// The static is set up on the first call, and calls made from other threads meanwhile wait for it.
// It is handed out as const because all users share the one object.
std::shared_ptr<const Theme> Theme::default_theme() {
    // Built once: the default theme is immutable shared data, like the system fonts under it.
    static const std::shared_ptr<const Theme> theme = make_default();
    return theme;
}

// Builds a separate theme on each call, with new flat and frame boxes, so a caller may change the
// result without touching the shared default. Names and types are plain strings that must match
// the ones the controls ask for; a misspelt one is simply not found.
std::shared_ptr<Theme> Theme::make_default() {
    auto t = std::make_shared<Theme>();
    t->set_default_font(SystemFonts::default_font());
    // Applies where a type sets no font size of its own, as the dialog title and tooltip label do
    // near the end.
    t->set_default_font_size(16);

    // The shared palette: changing a value here changes each control below that uses it. Disabled
    // text is the normal text colour at half opacity, so it fades into whatever lies behind it.
    const Color text(0.875f, 0.875f, 0.875f), text_hover(0.95f, 0.95f, 0.95f),
        text_pressed(1, 1, 1), text_disabled(0.875f, 0.875f, 0.875f, 0.5f),
        accent(0.44f, 0.73f, 0.98f), panel(0.13f, 0.15f, 0.18f), control(0.2f, 0.23f, 0.27f),
        hover(0.25f, 0.28f, 0.33f), pressed(0.1f, 0.12f, 0.15f), field(0.1f, 0.11f, 0.13f);

    t->set_color("font_color", "Label", Color(1, 1, 1));
    // An alpha of 0 makes the shadow invisible by default. The offsets below are still set, so
    // giving the shadow a visible colour is enough to place it.
    t->set_color("font_shadow_color", "Label", Color(0, 0, 0, 0));
    t->set_color("font_outline_color", "Label", Color(0, 0, 0));
    t->set_constant("shadow_offset_x", "Label", 1);
    t->set_constant("shadow_offset_y", "Label", 1);
    t->set_constant("outline_size", "Label", 0);
    t->set_constant("line_spacing", "Label", 3);
    // An entry exists even though labels have no background, so looking it up gives a box and not
    // null.
    t->set_stylebox("normal", "Label", std::make_shared<StyleBoxEmpty>());

    for (const char *type : {"Button", "OptionButton", "ColorPickerButton", "MenuButton"}) {
        t->set_stylebox("normal", type, flat(control));
        t->set_stylebox("hover", type, flat(hover));
        t->set_stylebox("pressed", type, flat(pressed));
        // The same look as pressed, so hovering over a pressed button changes nothing.
        t->set_stylebox("hover_pressed", type, flat(pressed));
        t->set_stylebox("disabled", type, flat(control.with_alpha(0.5f)));
        // The focus frame is a separate entry from the state boxes, so it can go with any of them.
        t->set_stylebox("focus", type, frame(accent, 2));
        t->set_color("font_color", type, text);
        t->set_color("font_hover_color", type, text_hover);
        t->set_color("font_pressed_color", type, text_pressed);
        t->set_color("font_hover_pressed_color", type, text_pressed);
        t->set_color("font_focus_color", type, text_hover);
        t->set_color("font_disabled_color", type, text_disabled);
        t->set_color("font_outline_color", type, Color(0, 0, 0));
        t->set_color("icon_normal_color", type, Color(1, 1, 1));
        t->set_color("icon_disabled_color", type, Color(1, 1, 1, 0.4f));
        t->set_constant("h_separation", type, 4);
        t->set_constant("icon_max_width", type, 0);
        t->set_constant("outline_size", type, 0);
    }
    t->set_constant("arrow_margin", "OptionButton", 4);
    for (const char *type : {"CheckBox", "CheckButton"}) {
        // Transparent, but with the same default margins as the hover box (8 at the sides, 4 above
        // and below), so the highlight can come and go without moving the content.
        t->set_stylebox("normal", type, flat(Color(0, 0, 0, 0)));
        t->set_stylebox("hover", type, flat(Color(1, 1, 1, 0.06f)));
        t->set_stylebox("pressed", type, flat(Color(0, 0, 0, 0)));
        t->set_stylebox("hover_pressed", type, flat(Color(1, 1, 1, 0.06f)));
        t->set_stylebox("disabled", type, flat(Color(0, 0, 0, 0)));
        t->set_stylebox("focus", type, frame(accent, 2));
        t->set_color("font_color", type, text);
        t->set_color("font_hover_color", type, text_hover);
        // Pressed keeps the normal text colour and a transparent box, unlike the buttons above, so
        // a pressed box differs through what is drawn with check_color.
        t->set_color("font_pressed_color", type, text);
        t->set_color("font_hover_pressed_color", type, text_hover);
        t->set_color("font_focus_color", type, text_hover);
        t->set_color("font_disabled_color", type, text_disabled);
        t->set_color("check_color", type, accent);
        t->set_color("box_color", type, field);
        t->set_constant("h_separation", type, 6);
        t->set_constant("check_size", type, 18);
    }

    // Radius and margins are 0, so the panel has square corners and its content may reach the
    // edges. PopupPanel below has 4 for all three.
    t->set_stylebox("panel", "Panel", flat(panel, 0, 0, 0));
    t->set_stylebox("panel", "PanelContainer", flat(panel, 0, 0, 0));
    t->set_stylebox("panel", "PopupPanel", flat(panel, 4, 4, 4));
    // Slightly see-through, with radius 3, side margins of 6 and 3 above and below.
    t->set_stylebox("panel", "TooltipPanel", flat(Color(0.08f, 0.09f, 0.1f, 0.95f), 3, 6, 3));
    t->set_color("font_color", "TooltipLabel", text);

    // Repeated for each concrete type because a lookup matches one exact type name. To change the
    // spacing everywhere, change all three.
    t->set_constant("separation", "BoxContainer", 4);
    t->set_constant("separation", "HBoxContainer", 4);
    t->set_constant("separation", "VBoxContainer", 4);
    t->set_constant("h_separation", "GridContainer", 4);
    t->set_constant("v_separation", "GridContainer", 4);
    for (const char *type : {"FlowContainer", "HFlowContainer", "VFlowContainer"}) {
        t->set_constant("h_separation", type, 4);
        t->set_constant("v_separation", type, 4);
    }
    for (const char *side : {"margin_left", "margin_top", "margin_right", "margin_bottom"})
        t->set_constant(side, "MarginContainer", 0);

    // One box object is shared by the three edit types below, so a change to it shows in all of
    // them. The border is set here because flat() fills in only the background, corners and
    // margins.
    auto edit = flat(field, 3, 8, 4);
    edit->border_color = Color(0.3f, 0.33f, 0.38f);
    edit->set_border_width_all(1);
    for (const char *type : {"LineEdit", "TextEdit", "SpinBox"}) {
        t->set_stylebox("normal", type, edit);
        t->set_stylebox("focus", type, frame(accent, 2));
        // Made without the border that the normal box has, and half transparent. The margins are
        // the same, so text does not shift when a field turns read-only.
        t->set_stylebox("read_only", type, flat(field.with_alpha(0.5f), 3, 8, 4));
        t->set_color("font_color", type, text);
        // The text colour at 45% opacity, which sets a placeholder apart from typed text.
        t->set_color("font_placeholder_color", type, text.with_alpha(0.45f));
        t->set_color("font_uneditable_color", type, text_disabled);
        t->set_color("caret_color", type, Color(0.95f, 0.95f, 0.95f));
        t->set_color("selection_color", type, accent.with_alpha(0.4f));
        t->set_color("clear_button_color", type, text);
        t->set_constant("caret_width", type, 1);
        // TextEdit uses this both in its layout and to place the caret on an empty last line, so
        // the two agree.
        t->set_constant("line_spacing", type, 4);
    }

    // Track and fill have the same radius and no margins, so their corners match and neither adds
    // padding.
    t->set_stylebox("background", "ProgressBar", flat(field, 3, 0, 0));
    t->set_stylebox("fill", "ProgressBar", flat(accent, 3, 0, 0));
    t->set_color("font_color", "ProgressBar", text);

    for (const char *type : {"HSlider", "VSlider"}) {
        t->set_stylebox("slider", type, flat(field, 2, 0, 2));
        t->set_stylebox("grabber_area", type, flat(accent, 2, 0, 2));
        // Equal to the normal area, so only the grabber's own colour changes with the highlight.
        t->set_stylebox("grabber_area_highlight", type, flat(accent, 2, 0, 2));
        t->set_color("grabber_color", type, Color(0.9f, 0.9f, 0.9f));
        t->set_color("grabber_highlight_color", type, Color(1, 1, 1));
        t->set_constant("grabber_radius", type, 8);
        t->set_stylebox("focus", type, frame(accent, 2));
    }

    for (const char *type : {"HScrollBar", "VScrollBar"}) {
        // Black and white with low alpha instead of palette colours, so the bar tints whatever is
        // behind it. The grabber grows more opaque from normal (0.25) to highlighted (0.4) to
        // pressed (0.55).
        t->set_stylebox("scroll", type, flat(Color(0, 0, 0, 0.2f), 4, 0, 0));
        t->set_stylebox("grabber", type, flat(Color(1, 1, 1, 0.25f), 4, 0, 0));
        t->set_stylebox("grabber_highlight", type, flat(Color(1, 1, 1, 0.4f), 4, 0, 0));
        t->set_stylebox("grabber_pressed", type, flat(Color(1, 1, 1, 0.55f), 4, 0, 0));
        t->set_constant("thickness", type, 10);
    }
    t->set_stylebox("panel", "ScrollContainer", std::make_shared<StyleBoxEmpty>());

    t->set_stylebox("separator", "HSeparator", flat(Color(1, 1, 1, 0.2f), 0, 0, 0));
    t->set_stylebox("separator", "VSeparator", flat(Color(1, 1, 1, 0.2f), 0, 0, 0));
    t->set_constant("separation", "HSeparator", 4);
    t->set_constant("separation", "VSeparator", 4);

    // TabContainer insets its pages by these margins: with 8 on each side, a container 200 wide
    // gives a page 184 wide. The top margin starts below the tab bar.
    t->set_stylebox("panel", "TabContainer", flat(panel, 0, 8, 8));
    // The same colour as the panel, so the selected tab looks joined to the page under it; the
    // unselected ones are darker. The tab boxes share their margins, so a tab keeps its size when
    // its state changes.
    t->set_stylebox("tab_selected", "TabContainer", flat(panel, 3, 12, 6));
    t->set_stylebox("tab_unselected", "TabContainer", flat(pressed, 3, 12, 6));
    t->set_stylebox("tab_hovered", "TabContainer", flat(hover, 3, 12, 6));
    t->set_stylebox("tab_disabled", "TabContainer", flat(pressed.with_alpha(0.5f), 3, 12, 6));
    // The tab entries are stored under TabContainer, which TabBar names first among its theme
    // types, so a bar used on its own finds them too.
    t->set_stylebox("tab_focus", "TabContainer", frame(accent, 2));
    t->set_color("font_selected_color", "TabContainer", text_pressed);
    t->set_color("font_unselected_color", "TabContainer", text.with_alpha(0.7f));
    t->set_color("font_hovered_color", "TabContainer", text_hover);
    t->set_color("font_disabled_color", "TabContainer", text_disabled);
    t->set_constant("tab_separation", "TabContainer", 2);

    t->set_stylebox("panel", "PopupMenu", flat(panel, 4, 4, 4));
    // The side margins of 8 equal item_start_padding below; the two are separate entries, so
    // changing one does not change the other.
    t->set_stylebox("hover", "PopupMenu", flat(hover, 3, 8, 4));
    t->set_color("font_color", "PopupMenu", text);
    t->set_color("font_hover_color", "PopupMenu", text_pressed);
    t->set_color("font_disabled_color", "PopupMenu", text_disabled);
    t->set_constant("v_separation", "PopupMenu", 4);
    t->set_constant("item_start_padding", "PopupMenu", 8);

    t->set_stylebox("panel", "ItemList", flat(field, 3, 4, 4));
    // The accent at 35% opacity lets the list background show through, so the near-white text
    // still stands out on it.
    t->set_stylebox("selected", "ItemList", flat(accent.with_alpha(0.35f), 3, 0, 0));
    // One pixel wide against two for the focus frame, so the two differ when both show.
    t->set_stylebox("cursor", "ItemList", frame(accent, 1));
    t->set_stylebox("focus", "ItemList", frame(accent, 2));
    t->set_color("font_color", "ItemList", text);
    t->set_color("font_selected_color", "ItemList", text_pressed);
    t->set_color("font_disabled_color", "ItemList", text_disabled);
    t->set_constant("v_separation", "ItemList", 2);

    t->set_stylebox("panel", "AcceptDialog", flat(panel, 4, 12, 12));
    t->set_color("title_color", "AcceptDialog", text_pressed);
    // The title has its own type here, apart from title_color above, so its colour and size can be
    // set without touching other labels.
    t->set_color("font_color", "AcceptDialogTitle", text_pressed);
    // Larger than the default of 16, while the tooltip label below is smaller at 14.
    t->set_font_size("font_size", "AcceptDialogTitle", 20);
    t->set_font_size("font_size", "TooltipLabel", 14);
    return t;
}

}  // namespace engine
