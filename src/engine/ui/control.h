// The base of every interface element: a rectangle placed by anchors and offsets inside its
// parent (or the viewport), with minimum sizes that containers respect, size flags, a pivot for
// scale and rotation, mouse filtering, keyboard and controller focus, a theme lookup with
// per-control overrides, and a layout direction that follows the interface language.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/object.h"
#include "engine/render/canvas_item.h"
#include "engine/ui/style_box.h"
#include "engine/ui/theme.h"

namespace engine {

class GuiViewport;

enum : int {
    NOTIFICATION_FOCUS_ENTER = 30'200,
    NOTIFICATION_FOCUS_EXIT = 30'201,
    NOTIFICATION_MOUSE_ENTER = 30'202,
    NOTIFICATION_MOUSE_EXIT = 30'203,
    NOTIFICATION_THEME_CHANGED = 30'204,
    NOTIFICATION_LAYOUT_DIRECTION_CHANGED = 30'205,
    NOTIFICATION_SORT_CHILDREN = 30'206,
};

class Control : public CanvasItem {
public:
    enum LayoutPreset {
        PRESET_TOP_LEFT,
        PRESET_TOP_RIGHT,
        PRESET_BOTTOM_LEFT,
        PRESET_BOTTOM_RIGHT,
        PRESET_CENTER_LEFT,
        PRESET_CENTER_TOP,
        PRESET_CENTER_RIGHT,
        PRESET_CENTER_BOTTOM,
        PRESET_CENTER,
        PRESET_LEFT_WIDE,
        PRESET_TOP_WIDE,
        PRESET_RIGHT_WIDE,
        PRESET_BOTTOM_WIDE,
        PRESET_VCENTER_WIDE,
        PRESET_HCENTER_WIDE,
        PRESET_FULL_RECT,
    };
    enum class PresetMode { MinSize, KeepWidth, KeepHeight, KeepSize };
    enum SizeFlags : int {
        SIZE_SHRINK_BEGIN = 0,
        SIZE_FILL = 1,
        SIZE_EXPAND = 2,
        SIZE_EXPAND_FILL = 3,
        SIZE_SHRINK_CENTER = 4,
        SIZE_SHRINK_END = 8,
    };
    enum class GrowDirection { Begin, End, Both };
    enum class MouseFilter { Stop, Pass, Ignore };
    enum class FocusMode { None, Click, All };
    enum class LayoutDirection { Inherited, Locale, LeftToRight, RightToLeft };
    enum class CursorShape {
        Arrow,
        IBeam,
        PointingHand,
        Cross,
        Wait,
        Busy,
        Drag,
        CanDrop,
        Forbidden,
        VSize,
        HSize,
        BDiagSize,
        FDiagSize,
        Move,
        VSplit,
        HSplit,
        Help,
    };

    Signal<> resized;
    Signal<> minimum_size_changed;
    Signal<> size_flags_changed;
    Signal<> focus_entered;
    Signal<> focus_exited;
    Signal<> mouse_entered;
    Signal<> mouse_exited;
    Signal<> theme_changed;
    Signal<const InputEvent *> gui_input;  // the event as the control sees it

    Control();
    ~Control() override;
    const char *class_name() const override { return "Control"; }

    // ---- placement ----
    void set_anchor(Side side, float anchor, bool keep_offset = false, bool push_opposite = true);
    float anchor(Side side) const { return _anchors[int(side)]; }
    void set_offset(Side side, float offset);
    float offset(Side side) const { return _offsets[int(side)]; }
    void set_anchors_preset(LayoutPreset preset, bool keep_offsets = false);
    void set_offsets_preset(LayoutPreset preset, PresetMode mode = PresetMode::MinSize,
                            float margin = 0.0f);
    void set_anchors_and_offsets_preset(LayoutPreset preset, PresetMode mode = PresetMode::MinSize,
                                        float margin = 0.0f);
    void set_grow_direction(bool horizontal, GrowDirection direction);
    GrowDirection grow_direction(bool horizontal) const { return horizontal ? _grow_h : _grow_v; }

    // Position relative to the parent control (or the viewport); setting it moves the offsets.
    void set_position(const Vector2 &position);
    Vector2 position() const { return _position; }
    void set_size(const Vector2 &size);
    Vector2 size() const { return _size; }
    void set_rect(const Rect2 &rect);
    Rect2 rect() const { return Rect2(_position, _size); }
    void set_global_position(const Vector2 &position);
    Vector2 global_position() const;
    // The control's rectangle in viewport pixels (bounding box when rotated).
    Rect2 global_rect() const;
    // The rectangle children anchor to: (0, 0, size).
    Rect2 anchorable_rect() const { return Rect2(Vector2(), _size); }

    void set_pivot_offset(const Vector2 &pivot);
    Vector2 pivot_offset() const { return _pivot; }
    void set_scale(const Vector2 &scale);
    Vector2 scale() const { return _scale; }
    void set_rotation(float radians);
    float rotation() const { return _rotation; }
    Transform2D get_transform() const override;

    // ---- minimum size ----
    void set_custom_minimum_size(const Vector2 &size);
    Vector2 custom_minimum_size() const { return _custom_min; }
    // What the control needs for its content (virtual `_minimum_size`), cached.
    Vector2 minimum_size() const;
    // The larger of the custom and content minimum, per axis.
    Vector2 combined_minimum_size() const;
    // Call when the content's minimum size may have changed.
    void update_minimum_size();

    // ---- size flags ----
    void set_h_size_flags(int flags);
    int h_size_flags() const { return _h_flags; }
    void set_v_size_flags(int flags);
    int v_size_flags() const { return _v_flags; }
    void set_stretch_ratio(float ratio);
    float stretch_ratio() const { return _stretch_ratio; }

    // ---- clipping, input ----
    void set_clip_contents(bool clip);
    bool is_clipping_contents() const { return _clip_contents; }
    bool clips_children() const override { return _clip_contents; }
    Rect2 clip_rect() const override { return anchorable_rect(); }
    void set_mouse_filter(MouseFilter filter) { _mouse_filter = filter; }
    MouseFilter mouse_filter() const { return _mouse_filter; }
    // Point in local coordinates; controls with rounded or odd shapes may narrow it.
    virtual bool has_point(const Vector2 &point) const {
        return anchorable_rect().has_point(point);
    }
    // Marks the event being delivered as handled: it reaches no other control or stage.
    void accept_event();
    // Sees every pointer event meant for a control inside this one before that control does;
    // returning true takes the event (a scroll area claiming a drag). Local coordinates.
    void set_gui_input_interceptor(std::function<bool(const InputEvent &)> interceptor) {
        _interceptor = std::move(interceptor);
    }
    // Sees each event delivered to this control itself, in viewport coordinates, before the
    // control's own handling; returning true takes it as if the control had accepted it. One per
    // control: a process-wide gesture router holds back presses this way.
    void set_gui_input_filter(std::function<bool(const InputEvent &)> filter) {
        _filter = std::move(filter);
    }
    bool has_gui_input_filter() const { return bool(_filter); }
    void set_tooltip_text(const std::string &text) { _tooltip = text; }
    const std::string &tooltip_text() const { return _tooltip; }
    // The tooltip shown for a point of this control; `tooltip_text` translated by default.
    virtual std::string tooltip_at(const Vector2 &point) const;
    void set_default_cursor_shape(CursorShape shape) { _cursor = shape; }
    CursorShape default_cursor_shape() const { return _cursor; }
    virtual CursorShape cursor_shape_at(const Vector2 &) const { return _cursor; }
    Vector2 local_mouse_position() const;

    // ---- focus ----
    void set_focus_mode(FocusMode mode);
    FocusMode focus_mode() const { return _focus_mode; }
    bool has_focus() const;
    // Takes the focus now when the control can have it (focus mode not none, visible in tree).
    void grab_focus();
    // Takes the focus at the end of the frame (after the layout of the frame settled).
    void grab_focus_deferred();
    void release_focus();
    void set_focus_neighbor(Side side, Control *neighbor);
    Control *focus_neighbor(Side side) const;
    void set_focus_next(Control *next);
    Control *focus_next() const;
    void set_focus_previous(Control *previous);
    Control *focus_previous() const;
    // The control focus moves to: an explicit neighbour when set, else the nearest focusable
    // control in that direction. Null when there is none.
    Control *find_valid_focus_neighbor(Side side) const;
    // Tab order: the explicit next/previous when set, else tree order, wrapping around.
    Control *find_next_valid_focus() const;
    Control *find_prev_valid_focus() const;
    // Focusable now: focus mode all, visible in tree, not disabled.
    virtual bool can_take_focus(bool by_click = false) const;

    // ---- theme ----
    void set_theme(std::shared_ptr<const Theme> theme);
    const std::shared_ptr<const Theme> &theme() const { return _theme; }
    void set_theme_type_variation(const std::string &type) { _type_variation = type; }
    void add_theme_color_override(const std::string &name, const Color &color);
    void add_theme_constant_override(const std::string &name, int value);
    void add_theme_font_override(const std::string &name, std::shared_ptr<const Font> font);
    void add_theme_font_size_override(const std::string &name, int size);
    void add_theme_stylebox_override(const std::string &name, std::shared_ptr<const StyleBox> box);
    void add_theme_icon_override(const std::string &name, std::shared_ptr<const Texture> icon);
    void remove_theme_color_override(const std::string &name);
    void remove_theme_constant_override(const std::string &name);
    void remove_theme_font_override(const std::string &name);
    void remove_theme_icon_override(const std::string &name);
    void remove_theme_font_size_override(const std::string &name);
    void remove_theme_stylebox_override(const std::string &name);
    bool has_theme_color_override(const std::string &name) const {
        return _color_overrides.count(name) > 0;
    }
    Color get_theme_color(const std::string &name, const std::string &type = "") const;
    int get_theme_constant(const std::string &name, const std::string &type = "") const;
    std::shared_ptr<const Font> get_theme_font(const std::string &name,
                                               const std::string &type = "") const;
    int get_theme_font_size(const std::string &name, const std::string &type = "") const;
    // Never null: an empty box when nothing names the item.
    std::shared_ptr<const StyleBox> get_theme_stylebox(const std::string &name,
                                                       const std::string &type = "") const;
    // Null when nothing names the icon.
    std::shared_ptr<const Texture> get_theme_icon(const std::string &name,
                                                  const std::string &type = "") const;
    std::shared_ptr<const Font> get_theme_default_font() const;
    int get_theme_default_font_size() const;
    // Records the style box's drawing into this control's canvas, like the other draw calls.
    void draw_style_box(const StyleBox &style, const Rect2 &rect) {
        style.draw(canvas_commands(), rect);
    }

    // ---- layout direction and translation ----
    void set_layout_direction(LayoutDirection direction);
    LayoutDirection layout_direction() const { return _layout_direction; }
    // Right to left: set so, or inherited from the parent, or (at the top) the interface
    // locale's direction ("ar", "fa", "he", "ur" and their regional forms).
    bool is_layout_rtl() const;
    static bool is_rtl_locale(const std::string &locale);
    // Shown texts pass through the translation lookup unless switched off.
    void set_auto_translate(bool enabled);
    bool is_auto_translating() const { return _auto_translate; }
    std::string atr(const std::string &text) const;

    // ---- structure ----
    Control *parent_control() const;
    GuiViewport *gui_viewport() const;
    // Set by containers: the rectangle a child is placed into, honouring its size flags.
    void fit_child_in_rect(Control *child, const Rect2 &rect);

protected:
    void _notification(int what) override;
    virtual Vector2 _minimum_size() const { return {}; }
    // Input delivered to this control (pointer positions local); call accept_event to keep it.
    virtual void _gui_input(const InputEvent &) {}
    // The built-in form of the interceptor (see set_gui_input_interceptor).
    virtual bool _intercept_gui_input(const InputEvent &) { return false; }
    // Text fields: whether typed text is wanted now (the window starts text input and the
    // on-screen keyboard while the focused control says so), and an input method's composition.
    virtual bool _wants_text_input() const { return false; }
    virtual void _ime_composition(const std::string &) {}
    // A child's combined minimum size changed (containers re-sort, panels grow).
    virtual void _child_minimum_size_changed(Control *) {}
    // Closed by a press beside it while it is a dismissable modal (menus hide).
    virtual void _dismiss() {}
    // A control inside this one took the focus (scroll areas bring it into view).
    virtual void _descendant_focused(Control *) {}
    // Theme types searched for items without an explicit type, most specific first.
    virtual std::vector<std::string> _theme_types() const { return {}; }
    // Called after the size or position changed (before `resized`).
    virtual void _size_changed() {}
    // The translation or a text-shaping input changed: drop shaped texts, re-measure.
    virtual void _text_changed() {}
    virtual void _parent_rect_changed();

private:
    friend class GuiViewport;
    friend class Container;
    void _update_rect();
    void _apply_rect(const Vector2 &position, const Vector2 &size);
    void _offsets_for_rect(const Rect2 &rect);
    Rect2 _parent_rect() const;
    void _propagate_theme_changed();
    std::vector<std::string> _lookup_types(const std::string &type) const;
    template <typename T, typename F>
    std::optional<T> _lookup(const std::string &name, const std::string &type, F &&get) const;

    std::array<float, 4> _anchors{0, 0, 0, 0};
    std::array<float, 4> _offsets{0, 0, 0, 0};
    GrowDirection _grow_h = GrowDirection::End, _grow_v = GrowDirection::End;
    Vector2 _position, _size;
    Vector2 _pivot, _scale{1, 1};
    float _rotation = 0;
    Vector2 _custom_min;
    mutable std::optional<Vector2> _min_cache;
    std::optional<Vector2> _reported_min;  // the combined minimum last announced to the parent
    int _h_flags = SIZE_FILL, _v_flags = SIZE_FILL;
    float _stretch_ratio = 1;
    bool _clip_contents = false;
    MouseFilter _mouse_filter = MouseFilter::Stop;
    std::string _tooltip;
    CursorShape _cursor = CursorShape::Arrow;
    FocusMode _focus_mode = FocusMode::None;
    std::array<WeakRef<Control>, 4> _neighbors;
    WeakRef<Control> _focus_next, _focus_prev;
    std::shared_ptr<const Theme> _theme;
    std::string _type_variation;
    std::map<std::string, Color> _color_overrides;
    std::map<std::string, int> _constant_overrides;
    std::map<std::string, std::shared_ptr<const Font>> _font_overrides;
    std::map<std::string, int> _font_size_overrides;
    std::map<std::string, std::shared_ptr<const StyleBox>> _stylebox_overrides;
    std::map<std::string, std::shared_ptr<const Texture>> _icon_overrides;
    LayoutDirection _layout_direction = LayoutDirection::Inherited;
    bool _auto_translate = true;
    std::function<bool(const InputEvent &)> _interceptor;
    std::function<bool(const InputEvent &)> _filter;
};

}  // namespace engine
