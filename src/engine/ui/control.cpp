/*
 * Turns anchors, offsets and minimum sizes into a control's rectangle, and serves its focus,
 * theme, direction and translation queries. Placement setters end in _update_rect, which grows the
 * result to the minimum and hands it to _apply_rect; a new size then runs down to the children.
 * Minimum sizes travel the other way, from update_minimum_size to the parent. The viewport holds
 * the focus owner, so taking focus needs one. Theme values come from the control's own overrides,
 * then from themes up the tree, then from the default theme.
 */
#include "engine/ui/control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/scene_tree.h"
#include "engine/io/translation_server.h"
#include "engine/ui/container.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/style_box_empty.h"

namespace engine {

namespace {

// Anchor values of each preset for left, top, right, bottom.
constexpr float PRESET_ANCHORS[16][4] = {
    {0, 0, 0, 0},         {1, 0, 1, 0},     {0, 1, 0, 1},     {1, 1, 1, 1},
    {0, 0.5, 0, 0.5},     {0.5, 0, 0.5, 0}, {1, 0.5, 1, 0.5}, {0.5, 1, 0.5, 1},
    {0.5, 0.5, 0.5, 0.5}, {0, 0, 0, 1},     {0, 0, 1, 0},     {1, 0, 1, 1},
    {0, 1, 1, 1},         {0.5, 0, 0.5, 1}, {0, 0.5, 1, 0.5}, {0, 0, 1, 1},
};
// Where each preset puts the control on each axis: 0 start, 1 centre, 2 end, 3 stretched.
constexpr int PRESET_PLACE[16][2] = {
    {0, 0}, {2, 0}, {0, 2}, {2, 2}, {0, 1}, {1, 0}, {2, 1}, {1, 2},
    {1, 1}, {0, 3}, {3, 0}, {2, 3}, {3, 2}, {1, 3}, {3, 1}, {3, 3},
};

}  // namespace

Control::Control() {
    set_mouse_filter(MouseFilter::Stop);
}

Control::~Control() = default;

Control *Control::parent_control() const {
    return dynamic_cast<Control *>(parent_item());
}

GuiViewport *Control::gui_viewport() const {
    return GuiViewport::of(this);
}

// ---- placement ----

Rect2 Control::_parent_rect() const {
    // A top-level control, or one without a parent control, is laid out against the viewport. With
    // no viewport either, the rectangle is empty and the offsets alone give the edges.
    if (Control *p = parent_control(); p && !is_set_as_top_level()) return p->anchorable_rect();
    if (GuiViewport *viewport = gui_viewport()) return viewport->visible_rect();
    return Rect2();
}

// Each edge is the parent's origin plus anchor times extent plus offset. In a 200 px wide parent
// at 0, left and right anchors of 0.5 with offsets -30 and 30 give 70 to 130. Edges run left, top,
// right, bottom, so even indexes are horizontal.
void Control::_update_rect() {
    Rect2 parent = _parent_rect();
    float edges[4];
    for (int i = 0; i < 4; ++i) {
        float extent = (i % 2 == 0) ? parent.size.x : parent.size.y;
        float origin = (i % 2 == 0) ? parent.position.x : parent.position.y;
        edges[i] = origin + _anchors[size_t(i)] * extent + _offsets[size_t(i)];
    }
    Vector2 position(edges[0], edges[1]);
    Vector2 size(edges[2] - edges[0], edges[3] - edges[1]);
    Vector2 minimum = combined_minimum_size();
    // Raises a short extent to the minimum. For 60 px starting at 70 with a minimum of 100, Begin
    // gives 30 to 130, Both gives 50 to 150, and otherwise the start stays at 70.
    auto grow = [](float &pos, float &extent, float min, GrowDirection direction) {
        if (extent >= min) return;
        float missing = min - extent;
        if (direction == GrowDirection::Begin)
            pos -= missing;
        else if (direction == GrowDirection::Both)
            pos -= missing * 0.5f;
        extent = min;
    };
    grow(position.x, size.x, minimum.x, _grow_h);
    grow(position.y, size.y, minimum.y, _grow_v);
    _apply_rect(position, size);
}

void Control::_apply_rect(const Vector2 &position, const Vector2 &size) {
    const bool moved = position != _position;
    const bool resized_now = size != _size;
    // Stored before anyone is told, because children read the new size through _parent_rect.
    _position = position;
    _size = size;
    // Stopping here when nothing changed keeps repeated layout passes from notifying again.
    if (!moved && !resized_now) return;
    queue_redraw();
    if (CanvasItem *p = parent_item()) p->queue_redraw();
    // A control that both moves and resizes sends the resize notification alone; the transform one
    // marks a pure move.
    if (resized_now) {
        _size_changed();
        for (Node *child : children(true))
            if (auto *control = dynamic_cast<Control *>(child)) control->_parent_rect_changed();
        notification(NOTIFICATION_RESIZED);
        resized.emit();
    } else if (moved) {
        notification(NOTIFICATION_TRANSFORM_CHANGED);
    }
}

void Control::_parent_rect_changed() {
    _update_rect();
}

// Solves the formula of _update_rect for the offsets and leaves the anchors alone. With a right
// anchor of 1 in a 200 px wide parent at 0, an end at 180 is stored as -20.
void Control::_offsets_for_rect(const Rect2 &rect) {
    Rect2 parent = _parent_rect();
    _offsets[0] = rect.position.x - (parent.position.x + _anchors[0] * parent.size.x);
    _offsets[1] = rect.position.y - (parent.position.y + _anchors[1] * parent.size.y);
    _offsets[2] = rect.end().x - (parent.position.x + _anchors[2] * parent.size.x);
    _offsets[3] = rect.end().y - (parent.position.y + _anchors[3] * parent.size.y);
}

void Control::set_anchor(Side side, float value, bool keep_offset, bool push_opposite) {
    Rect2 parent = _parent_rect();
    const int i = int(side);
    float extent = (i % 2 == 0) ? parent.size.x : parent.size.y;
    float previous = _anchors[size_t(i)];
    _anchors[size_t(i)] = value;
    // Anchors never cross: the opposite one moves along (or this one stops at it).
    const int opposite = (i + 2) % 4;
    bool is_begin = i < 2;
    if ((is_begin && _anchors[size_t(i)] > _anchors[size_t(opposite)]) ||
        (!is_begin && _anchors[size_t(i)] < _anchors[size_t(opposite)])) {
        if (push_opposite)
            _anchors[size_t(opposite)] = _anchors[size_t(i)];
        else
            _anchors[size_t(i)] = _anchors[size_t(opposite)];
    }
    // Takes back what the anchor moved, so the edge stays put: in a 200 px parent, going from 0 to
    // 0.5 turns an offset of 10 into -90, and the edge is still at 10. The anchor is read again
    // because the check above may have stopped it short.
    if (!keep_offset) _offsets[size_t(i)] -= (_anchors[size_t(i)] - previous) * extent;
    _update_rect();
}

void Control::set_offset(Side side, float value) {
    _offsets[size_t(side)] = value;
    _update_rect();
}

void Control::set_anchors_preset(LayoutPreset preset, bool keep_offsets) {
    for (int i = 0; i < 4; ++i) {
        Rect2 parent = _parent_rect();
        float extent = (i % 2 == 0) ? parent.size.x : parent.size.y;
        float previous = _anchors[size_t(i)];
        _anchors[size_t(i)] = PRESET_ANCHORS[preset][i];
        // With keep_offsets the edges travel with the anchors; otherwise the offsets absorb the
        // move, as in set_anchor.
        if (!keep_offsets) _offsets[size_t(i)] -= (_anchors[size_t(i)] - previous) * extent;
    }
    _update_rect();
}

// Finds the wanted span on each axis, then stores it relative to the current anchors, which must
// therefore be set beforehand. An end placement in 300 px with size 100 and margin 10 spans 190 to
// 290; with anchors at 1 the offsets become -110 and -10.
void Control::set_offsets_preset(LayoutPreset preset, PresetMode mode, float margin) {
    Vector2 new_size = _size;
    Vector2 min = combined_minimum_size();
    // KeepHeight shrinks the width to the minimum, KeepWidth shrinks the height, and MinSize does
    // both.
    if (mode == PresetMode::MinSize || mode == PresetMode::KeepHeight) new_size.x = min.x;
    if (mode == PresetMode::MinSize || mode == PresetMode::KeepWidth) new_size.y = min.y;
    Rect2 parent = _parent_rect();
    for (int axis = 0; axis < 2; ++axis) {
        const float extent = axis == 0 ? parent.size.x : parent.size.y;
        const float origin = axis == 0 ? parent.position.x : parent.position.y;
        const float want = axis == 0 ? new_size.x : new_size.y;
        float begin = 0, end = 0;  // in parent space
        switch (PRESET_PLACE[preset][axis]) {
            case 0:
                begin = margin;
                end = margin + want;
                break;
            // The margin plays no part on a centred axis.
            case 1:
                begin = extent * 0.5f - want * 0.5f;
                end = extent * 0.5f + want * 0.5f;
                break;
            case 2:
                begin = extent - want - margin;
                end = extent - margin;
                break;
            // Stretched: the wanted size is ignored and the margin is taken off both ends.
            default:
                begin = margin;
                end = extent - margin;
                break;
        }
        // The parent's origin cancels out here, since _update_rect adds it back.
        _offsets[size_t(axis)] = origin + begin - _anchors[size_t(axis)] * extent - origin;
        _offsets[size_t(axis + 2)] = origin + end - _anchors[size_t(axis + 2)] * extent - origin;
    }
    _update_rect();
}

void Control::set_anchors_and_offsets_preset(LayoutPreset preset, PresetMode mode, float margin) {
    // Anchors go first because the offsets are measured from them. The old offsets can be kept for
    // the moment, as all four are replaced next.
    set_anchors_preset(preset, true);
    set_offsets_preset(preset, mode, margin);
}

void Control::set_grow_direction(bool horizontal, GrowDirection direction) {
    (horizontal ? _grow_h : _grow_v) = direction;
    _update_rect();
}

void Control::set_position(const Vector2 &position) {
    // Saved as offsets from the existing anchors, so later parent resizes still act through them.
    _offsets_for_rect(Rect2(position, _size));
    _update_rect();
}

void Control::set_size(const Vector2 &size) {
    // A negative size counts as zero; _update_rect then applies the minimum.
    Vector2 clamped(std::max(size.x, 0.0f), std::max(size.y, 0.0f));
    _offsets_for_rect(Rect2(_position, clamped));
    _update_rect();
}

void Control::set_rect(const Rect2 &rect) {
    _offsets_for_rect(rect);
    _update_rect();
}

void Control::set_global_position(const Vector2 &position) {
    Transform2D parent;
    if (CanvasItem *p = parent_item(); p && !is_set_as_top_level())
        parent = p->get_global_transform();
    // Offsets work in the parent's space, so the parent's transform is undone first.
    set_position(parent.affine_inverse().xform(position));
}

Vector2 Control::global_position() const {
    return get_global_transform().origin;
}

Rect2 Control::global_rect() const {
    // Uses the same transform that local_mouse_position inverts.
    return get_canvas_transform_with_layer().xform(anchorable_rect());
}

void Control::set_pivot_offset(const Vector2 &pivot) {
    _pivot = pivot;
    // Pivot, scale and rotation ask for a redraw only: the layout rectangle and the minimum size
    // do not depend on them.
    queue_redraw();
}

void Control::set_scale(const Vector2 &scale) {
    _scale = scale;
    queue_redraw();
}

void Control::set_rotation(float radians) {
    _rotation = radians;
    queue_redraw();
}

Transform2D Control::get_transform() const {
    // Scale and rotation turn about the pivot; position stays the unscaled corner.
    Transform2D t = Transform2D::from(_rotation, _scale, _position + _pivot);
    // Keeps the pivot fixed on screen. At position (10, 10) with pivot (20, 20) and scale 2, the
    // origin is 30 - 40 = -10 on both axes, so the pivot still lands on (30, 30).
    t.origin = t.origin - t.basis_xform(_pivot);
    return t;
}

// ---- minimum size ----

void Control::set_custom_minimum_size(const Vector2 &size) {
    if (_custom_min == size) return;
    _custom_min = size;
    update_minimum_size();
}

Vector2 Control::minimum_size() const {
    // Filled on first use and kept, so a subclass whose content changes has to call
    // update_minimum_size, or the old value stays.
    if (!_min_cache) _min_cache = _minimum_size();
    return *_min_cache;
}

Vector2 Control::combined_minimum_size() const {
    Vector2 content = minimum_size();
    // The custom minimum can only raise the content's, axis by axis: content 80 by 20 with a
    // custom 50 by 30 gives 80 by 30.
    return {std::max(content.x, _custom_min.x), std::max(content.y, _custom_min.y)};
}

void Control::update_minimum_size() {
    // Only a real change travels up: a resize that recomputes the same minimum (a wrapping
    // text) must not start another round of container sorting.
    _min_cache.reset();
    const Vector2 now = combined_minimum_size();
    // The last announced value is kept apart from the cache, because a plain read may have
    // refilled the cache without telling anyone.
    if (_reported_min && *_reported_min == now) return;
    _reported_min = now;
    minimum_size_changed.emit();
    notification(NOTIFICATION_MINIMUM_SIZE_CHANGED);
    // A container parent answers by refreshing its own minimum and queuing a sort, which is how a
    // change climbs the tree.
    if (Control *p = parent_control()) p->_child_minimum_size_changed(this);
    // The rectangle follows at once: grown past what the anchors give, or back to it when the
    // minimum shrank again.
    _update_rect();
}

void Control::set_h_size_flags(int flags) {
    if (_h_flags == flags) return;
    _h_flags = flags;
    size_flags_changed.emit();
    // The flags are read by the parent in fit_child_in_rect, so it is the parent container that
    // has to sort again.
    if (auto *container = dynamic_cast<Container *>(parent_control())) container->queue_sort();
}

void Control::set_v_size_flags(int flags) {
    if (_v_flags == flags) return;
    _v_flags = flags;
    size_flags_changed.emit();
    if (auto *container = dynamic_cast<Container *>(parent_control())) container->queue_sort();
}

void Control::set_stretch_ratio(float ratio) {
    _stretch_ratio = ratio;
    if (auto *container = dynamic_cast<Container *>(parent_control())) container->queue_sort();
}

void Control::set_clip_contents(bool clip) {
    _clip_contents = clip;
    queue_redraw();
}

void Control::accept_event() {
    // Only raises a flag on the viewport; outside one the call does nothing.
    if (GuiViewport *viewport = gui_viewport()) viewport->_accepted = true;
}

std::string Control::tooltip_at(const Vector2 &) const {
    return atr(_tooltip);
}

Vector2 Control::local_mouse_position() const {
    GuiViewport *viewport = gui_viewport();
    // Callers get the zero vector when there is no viewport to ask.
    if (!viewport) return {};
    return get_canvas_transform_with_layer().affine_inverse().xform(viewport->mouse_position());
}

// ---- focus ----

void Control::set_focus_mode(FocusMode mode) {
    _focus_mode = mode;
    // A control that can no longer take focus must not go on holding it.
    if (mode == FocusMode::None && has_focus()) release_focus();
}

bool Control::has_focus() const {
    GuiViewport *viewport = gui_viewport();
    return viewport && viewport->focus_owner() == this;
}

bool Control::can_take_focus(bool by_click) const {
    if (_focus_mode == FocusMode::None) return false;
    // Click mode passes only when by_click is set. grab_focus does not make this test, so code can
    // still focus such a control directly.
    if (_focus_mode == FocusMode::Click && !by_click) return false;
    return is_visible_in_tree();
}

void Control::grab_focus() {
    GuiViewport *viewport = gui_viewport();
    if (!viewport || _focus_mode == FocusMode::None || !is_visible_in_tree()) return;
    viewport->_set_focus(this);
}

void Control::grab_focus_deferred() {
    // The control may be gone by the time the call runs; the weak reference then reads as null and
    // nothing happens.
    WeakRef<Control> self(this);
    call_deferred([self]() {
        if (Control *control = self.get()) control->grab_focus();
    });
}

void Control::release_focus() {
    // has_focus is true only when a viewport exists, so the pointer needs no check of its own.
    if (has_focus()) gui_viewport()->_set_focus(nullptr);
}

void Control::set_focus_neighbor(Side side, Control *neighbor) {
    // Focus links are weak, so one to a freed control reads back as null and the searches choose
    // automatically instead.
    _neighbors[size_t(side)] = WeakRef<Control>(neighbor);
}
Control *Control::focus_neighbor(Side side) const {
    return _neighbors[size_t(side)].get();
}
void Control::set_focus_next(Control *next) {
    _focus_next = WeakRef<Control>(next);
}
Control *Control::focus_next() const {
    return _focus_next.get();
}
void Control::set_focus_previous(Control *previous) {
    _focus_prev = WeakRef<Control>(previous);
}
Control *Control::focus_previous() const {
    return _focus_prev.get();
}

namespace {

// Appends controls in tree order, a parent before its children. A hidden item cuts off its whole
// branch, while nodes that are not canvas items are still searched.
void collect_focusable(Node *node, std::vector<Control *> &out) {
    // Internal children count: the parts of a dialog or a spin box take the focus too.
    for (Node *child : node->children(true)) {
        auto *item = dynamic_cast<CanvasItem *>(child);
        if (item && !item->is_visible()) continue;
        if (auto *control = dynamic_cast<Control *>(child))
            if (control->can_take_focus()) out.push_back(control);
        collect_focusable(child, out);
    }
}

}  // namespace

Control *Control::find_next_valid_focus() const {
    // An explicit link wins only while its target can take focus; otherwise tree order decides.
    if (Control *next = focus_next(); next && next->can_take_focus()) return next;
    GuiViewport *viewport = gui_viewport();
    if (!viewport) return nullptr;
    // An open modal limits the automatic search to its own branch, so focus does not wander to
    // controls behind it.
    Node *scope = viewport->top_modal() ? static_cast<Node *>(viewport->top_modal()) : viewport;
    std::vector<Control *> all;
    collect_focusable(scope, all);
    if (all.empty()) return nullptr;
    // This control is missing from the list when it cannot take focus itself or lies outside the
    // modal.
    auto it = std::find(all.begin(), all.end(), this);
    if (it == all.end()) {
        // Not focusable itself: the first focusable control after it in tree order.
        for (Control *c : all)
            if (is_before(c)) return c;
        return all.front();
    }
    ++it;
    // Wraps from the last control to the first; a lone focusable control gets itself back.
    return it == all.end() ? all.front() : *it;
}

Control *Control::find_prev_valid_focus() const {
    if (Control *prev = focus_previous(); prev && prev->can_take_focus()) return prev;
    GuiViewport *viewport = gui_viewport();
    if (!viewport) return nullptr;
    Node *scope = viewport->top_modal() ? static_cast<Node *>(viewport->top_modal()) : viewport;
    std::vector<Control *> all;
    collect_focusable(scope, all);
    if (all.empty()) return nullptr;
    auto it = std::find(all.begin(), all.end(), this);
    if (it == all.end()) {
        // Scanned backwards so the closest earlier control is met first; if none comes before, the
        // last one is used.
        for (auto r = all.rbegin(); r != all.rend(); ++r)
            if ((*r)->is_before(this)) return *r;
        return all.back();
    }
    return it == all.begin() ? all.back() : *(it - 1);
}

// Unlike the next and previous searches this does not wrap: with nothing beyond the edge the
// result is null. The side's number picks the direction, in the order left, top, right, bottom.
Control *Control::find_valid_focus_neighbor(Side side) const {
    if (Control *explicit_neighbor = focus_neighbor(side))
        if (explicit_neighbor->can_take_focus()) return explicit_neighbor;
    GuiViewport *viewport = gui_viewport();
    if (!viewport) return nullptr;
    Node *scope = viewport->top_modal() ? static_cast<Node *>(viewport->top_modal()) : viewport;
    std::vector<Control *> all;
    collect_focusable(scope, all);
    // Nearest control lying wholly beyond this one's edge in the direction: the smallest gap
    // between the two rectangles, then the smallest sideways offset of their centres.
    static const Vector2 directions[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    const Vector2 dir = directions[int(side)];
    const Rect2 own = global_rect();
    // Measures a rectangle's near or far edge along the direction. Going left, coordinates are
    // negated: a control from 100 to 200 has its front at -100, and one from 20 to 80 has its back
    // at -80, which leaves a gap of 20.
    auto project = [&](const Rect2 &r, bool max) {
        float a = r.position.dot(dir), b = r.end().dot(dir);
        return max ? std::max(a, b) : std::min(a, b);
    };
    const float front = project(own, true);
    Control *best = nullptr;
    float best_gap = std::numeric_limits<float>::max(), best_side = best_gap;
    // The absolute values keep this axis pointing the positive way, so the overlap test below
    // works for all four directions.
    const Vector2 across(std::fabs(dir.y), std::fabs(dir.x));
    for (Control *c : all) {
        if (c == this) continue;
        Rect2 r = c->global_rect();
        float back = project(r, false);
        // Half a pixel of overlap is forgiven, so neighbours whose edges differ by a fraction
        // still count.
        if (back < front - 0.5f) continue;
        // Sideways distance between the rectangles (0 when they overlap across the direction).
        float lo = std::max(own.position.dot(across), r.position.dot(across));
        float hi = std::min(own.end().dot(across), r.end().dot(across));
        float sideways = lo > hi ? lo - hi : 0.0f;
        // Straight-line distance: 30 px ahead and 40 px sideways count as 50, so a control in line
        // can beat a nearer one far to the side.
        float gap = std::hypot(back - front, sideways);
        float centre_offset = std::fabs((r.center() - own.center()).dot(across));
        // Gaps within 0.01 of each other are a tie, settled by the centre offset; if that is equal
        // too, the earlier control in tree order stays.
        if (gap < best_gap - 0.01f || (gap < best_gap + 0.01f && centre_offset < best_side)) {
            best = c;
            best_gap = gap;
            best_side = centre_offset;
        }
    }
    return best;
}

// ---- theme ----

void Control::set_theme(std::shared_ptr<const Theme> theme) {
    _theme = std::move(theme);
    // The whole branch is told, since descendants look up their values through this theme as well.
    _propagate_theme_changed();
}

void Control::_propagate_theme_changed() {
    propagate_notification(NOTIFICATION_THEME_CHANGED);
}

// Overrides are read by this control alone, so adding or removing one notifies only the control
// and not its children.
void Control::add_theme_color_override(const std::string &name, const Color &color) {
    _color_overrides[name] = color;
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::add_theme_constant_override(const std::string &name, int value) {
    _constant_overrides[name] = value;
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::add_theme_font_override(const std::string &name, std::shared_ptr<const Font> font) {
    _font_overrides[name] = std::move(font);
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::add_theme_font_size_override(const std::string &name, int size) {
    _font_size_overrides[name] = size;
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::add_theme_stylebox_override(const std::string &name,
                                          std::shared_ptr<const StyleBox> box) {
    // A null box can be stored, but get_theme_stylebox passes over it as if there were no
    // override. Fonts and icons work the same way.
    _stylebox_overrides[name] = std::move(box);
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::add_theme_icon_override(const std::string &name,
                                      std::shared_ptr<const Texture> icon) {
    _icon_overrides[name] = std::move(icon);
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::remove_theme_font_override(const std::string &name) {
    _font_overrides.erase(name);
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::remove_theme_icon_override(const std::string &name) {
    _icon_overrides.erase(name);
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::remove_theme_constant_override(const std::string &name) {
    _constant_overrides.erase(name);
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::remove_theme_color_override(const std::string &name) {
    _color_overrides.erase(name);
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::remove_theme_font_size_override(const std::string &name) {
    _font_size_overrides.erase(name);
    notification(NOTIFICATION_THEME_CHANGED);
}
void Control::remove_theme_stylebox_override(const std::string &name) {
    _stylebox_overrides.erase(name);
    notification(NOTIFICATION_THEME_CHANGED);
}

std::vector<std::string> Control::_lookup_types(const std::string &type) const {
    // A named type is searched alone. Otherwise the variation comes first, then the class's own
    // list in order: CheckButton tries "CheckButton", "CheckBox", then "Button".
    if (!type.empty()) return {type};
    std::vector<std::string> types;
    if (!_type_variation.empty()) types.push_back(_type_variation);
    for (auto &t : _theme_types()) types.push_back(t);
    return types;
}

// Tries every type in the nearest theme before moving up a level, so a "Button" entry in a close
// theme beats a "CheckBox" entry in one further up. Nodes that are not controls are stepped over.
template <typename T, typename F>
std::optional<T> Control::_lookup(const std::string &name, const std::string &type, F &&get) const {
    const auto types = _lookup_types(type);
    for (const Node *n = this; n; n = n->parent()) {
        auto *control = dynamic_cast<const Control *>(n);
        if (!control || !control->_theme) continue;
        for (const auto &t : types)
            if (auto v = get(*control->_theme, name, t)) return v;
    }
    // The default theme comes last, after every ancestor has been asked.
    const auto &fallback = Theme::default_theme();
    for (const auto &t : types)
        if (auto v = get(*fallback, name, t)) return v;
    return std::nullopt;
}

Color Control::get_theme_color(const std::string &name, const std::string &type) const {
    // Naming a type skips the overrides, which belong to this control and not to a type. The other
    // getters follow the same rule.
    if (type.empty())
        if (auto it = _color_overrides.find(name); it != _color_overrides.end()) return it->second;
    auto v = _lookup<Color>(
        name, type,
        [](const Theme &th, const std::string &n, const std::string &t) { return th.color(n, t); });
    // A colour found nowhere comes out as opaque black.
    return v.value_or(Color(0, 0, 0, 1));
}

int Control::get_theme_constant(const std::string &name, const std::string &type) const {
    if (type.empty())
        if (auto it = _constant_overrides.find(name); it != _constant_overrides.end())
            return it->second;
    auto v =
        _lookup<int>(name, type, [](const Theme &th, const std::string &n, const std::string &t) {
            return th.constant(n, t);
        });
    // A missing constant reads as 0, the same as one set to 0.
    return v.value_or(0);
}

std::shared_ptr<const Font> Control::get_theme_font(const std::string &name,
                                                    const std::string &type) const {
    if (type.empty())
        if (auto it = _font_overrides.find(name); it != _font_overrides.end() && it->second)
            return it->second;
    auto v = _lookup<std::shared_ptr<const Font>>(
        name, type,
        [](const Theme &th, const std::string &n,
           const std::string &t) -> std::optional<std::shared_ptr<const Font>> {
            auto f = th.font(n, t);
            // A null font must become an empty optional, or _lookup would take it as found and
            // stop before the remaining themes.
            if (!f) return std::nullopt;
            return f;
        });
    if (v && *v) return *v;
    return get_theme_default_font();
}

int Control::get_theme_font_size(const std::string &name, const std::string &type) const {
    if (type.empty())
        if (auto it = _font_size_overrides.find(name); it != _font_size_overrides.end())
            return it->second;
    auto v =
        _lookup<int>(name, type, [](const Theme &th, const std::string &n, const std::string &t) {
            return th.font_size(n, t);
        });
    // A theme size of zero or less counts as unset, while an override is returned just as it was
    // given.
    if (v && *v > 0) return *v;
    return get_theme_default_font_size();
}

std::shared_ptr<const StyleBox> Control::get_theme_stylebox(const std::string &name,
                                                            const std::string &type) const {
    if (type.empty())
        if (auto it = _stylebox_overrides.find(name); it != _stylebox_overrides.end() && it->second)
            return it->second;
    auto v = _lookup<std::shared_ptr<const StyleBox>>(
        name, type,
        [](const Theme &th, const std::string &n,
           const std::string &t) -> std::optional<std::shared_ptr<const StyleBox>> {
            auto s = th.stylebox(n, t);
            if (!s) return std::nullopt;
            return s;
        });
    if (v && *v) return *v;
    // One shared empty box stands in for a missing one, so callers can use the result without a
    // null check.
    static const std::shared_ptr<const StyleBox> empty = std::make_shared<StyleBoxEmpty>();
    return empty;
}

std::shared_ptr<const Texture> Control::get_theme_icon(const std::string &name,
                                                       const std::string &type) const {
    if (type.empty())
        if (auto it = _icon_overrides.find(name); it != _icon_overrides.end() && it->second)
            return it->second;
    auto v = _lookup<std::shared_ptr<const Texture>>(
        name, type,
        [](const Theme &th, const std::string &n,
           const std::string &t) -> std::optional<std::shared_ptr<const Texture>> {
            auto i = th.icon(n, t);
            if (!i) return std::nullopt;
            return i;
        });
    return v ? *v : nullptr;
}

std::shared_ptr<const Font> Control::get_theme_default_font() const {
    // The nearest theme that has a default font wins; a theme without one is passed over.
    for (const Node *n = this; n; n = n->parent())
        if (auto *control = dynamic_cast<const Control *>(n))
            if (control->_theme && control->_theme->default_font())
                return control->_theme->default_font();
    // The global fallback font, when set, comes before the default theme's own.
    if (auto font = Theme::fallback_font()) return font;
    return Theme::default_theme()->default_font();
}

int Control::get_theme_default_font_size() const {
    for (const Node *n = this; n; n = n->parent())
        if (auto *control = dynamic_cast<const Control *>(n))
            if (control->_theme && control->_theme->default_font_size() > 0)
                return control->_theme->default_font_size();
    int size = Theme::default_theme()->default_font_size();
    // The last resort of 16 keeps the size positive even when no theme sets one.
    return size > 0 ? size : 16;
}

// ---- direction, translation ----

bool Control::is_rtl_locale(const std::string &locale) {
    // Keeps the part before the first separator: "ar_EG" gives "ar" and "ckb-IQ" gives "ckb".
    // Without a separator the whole string is compared.
    std::string language = locale.substr(0, locale.find_first_of("_-"));
    for (const char *rtl : {"ar", "ur", "fa", "he", "iw", "ps", "sd", "yi", "dv", "ug", "ckb"})
        if (language == rtl) return true;
    return false;
}

void Control::set_layout_direction(LayoutDirection direction) {
    if (_layout_direction == direction) return;
    _layout_direction = direction;
    // Sent down the branch because descendants set to Inherited take their direction from here.
    propagate_notification(NOTIFICATION_LAYOUT_DIRECTION_CHANGED);
}

bool Control::is_layout_rtl() const {
    switch (_layout_direction) {
        case LayoutDirection::LeftToRight:
            return false;
        case LayoutDirection::RightToLeft:
            return true;
        case LayoutDirection::Locale:
            return is_rtl_locale(TranslationServer::process().get_locale());
        case LayoutDirection::Inherited:
            break;
    }
    // The closest control above answers for itself, which may climb further; plain nodes between
    // are skipped. With no control above, the locale decides.
    for (Node *p = parent(); p; p = p->parent())
        if (auto *control = dynamic_cast<Control *>(p)) return control->is_layout_rtl();
    return is_rtl_locale(TranslationServer::process().get_locale());
}

void Control::set_auto_translate(bool enabled) {
    if (_auto_translate == enabled) return;
    _auto_translate = enabled;
    _text_changed();
}

std::string Control::atr(const std::string &text) const {
    // Empty text returns early and is not looked up as a translation key.
    if (!_auto_translate || text.empty()) return text;
    return tr(text);
}

// ---- tree ----

void Control::fit_child_in_rect(Control *child, const Rect2 &rect) {
    // Only a direct child may be placed; null or another control's child is ignored.
    if (!child || child->parent() != this) return;
    Vector2 min = child->combined_minimum_size();
    Rect2 r = rect;
    const int h = child->h_size_flags(), v = child->v_size_flags();
    // Without the fill flag the child gets its minimum width and sits at the start unless a shrink
    // flag moves it. A 31 px child in 100 px shifts by 69 at the end, or by 34 when centred (34.5
    // rounded down). The end flag wins if both are set.
    if (!(h & SIZE_FILL)) {
        r.size.x = min.x;
        if (h & SIZE_SHRINK_END)
            r.position.x += rect.size.x - min.x;
        else if (h & SIZE_SHRINK_CENTER)
            r.position.x += std::floor((rect.size.x - min.x) * 0.5f);
    }
    if (!(v & SIZE_FILL)) {
        r.size.y = min.y;
        if (v & SIZE_SHRINK_END)
            r.position.y += rect.size.y - min.y;
        else if (v & SIZE_SHRINK_CENTER)
            r.position.y += std::floor((rect.size.y - min.y) * 0.5f);
    }
    // With all anchors at the start, the rectangle does not depend on the container's size and
    // holds until the next sort. This replaces anchors set on the child earlier.
    child->_anchors = {0, 0, 0, 0};
    child->set_rect(r);
}

void Control::_notification(int what) {
    CanvasItem::_notification(what);
    switch (what) {
        case NOTIFICATION_ENTER_TREE:
            // Themes and the parent may differ in the new place, so the minimum is measured
            // afresh, and the next update is announced even if the value is the same.
            _min_cache.reset();
            _reported_min.reset();
            _update_rect();
            break;
        case NOTIFICATION_EXIT_TREE:
            if (GuiViewport *viewport = gui_viewport()) viewport->_control_exiting(this);
            break;
        case NOTIFICATION_VISIBILITY_CHANGED:
            // Hiding an ancestor counts too, so focus does not stay on a control that cannot be
            // seen.
            if (!is_visible_in_tree() && has_focus()) release_focus();
            // Hidden children are left out of the sort and of the container's minimum, so both
            // must be redone.
            if (auto *container = dynamic_cast<Container *>(parent_control()))
                container->_child_changed();
            break;
        case NOTIFICATION_THEME_CHANGED:
        case NOTIFICATION_LAYOUT_DIRECTION_CHANGED:
        case NOTIFICATION_TRANSLATION_CHANGED:
            // The text is refreshed before measuring, because the minimum size may depend on it.
            _text_changed();
            update_minimum_size();
            queue_redraw();
            if (what == NOTIFICATION_THEME_CHANGED) theme_changed.emit();
            // A new direction or language can call for a new arrangement even when the minimum
            // size is unchanged, and update_minimum_size would then stay silent.
            if (what != NOTIFICATION_THEME_CHANGED)
                if (auto *container = dynamic_cast<Container *>(this)) container->queue_sort();
            break;
        case NOTIFICATION_FOCUS_ENTER:
            focus_entered.emit();
            queue_redraw();
            break;
        case NOTIFICATION_FOCUS_EXIT:
            focus_exited.emit();
            queue_redraw();
            break;
        case NOTIFICATION_MOUSE_ENTER:
            mouse_entered.emit();
            queue_redraw();
            break;
        case NOTIFICATION_MOUSE_EXIT:
            mouse_exited.emit();
            queue_redraw();
            break;
        default:
            break;
    }
}

}  // namespace engine
