/*
 * Runs the interface of one viewport: layout, focus, modals, hover, tooltips and input routing.
 * Entering the tree hooks _frame, which lays out queued containers and times the tooltip, and the
 * outermost viewport also registers gui_input_event as the tree's GUI stage. That method finds a
 * target with _pick, offers the event to the target's ancestors in _intercept and then sends it
 * through _deliver; keys go to the focused control and fall back to _navigate. Controls are held
 * through weak references, as handlers may free them at nearly any point. The modal stack limits
 * both picking and focus.
 */
#include "engine/ui/gui_viewport.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/io/translation_server.h"
#include "engine/render/canvas_layer.h"
#include "engine/text/font.h"
#include "engine/ui/container.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/window_root.h"

namespace engine {

GuiViewport::GuiViewport() = default;
GuiViewport::~GuiViewport() = default;

// The walk starts at the node itself, so a viewport passed in is its own answer. A WindowRoot met
// first answers with the viewport it holds, which need not lie on the path upwards.
GuiViewport *GuiViewport::of(const Node *node) {
    for (const Node *n = node; n; n = n->parent()) {
        if (auto *viewport = dynamic_cast<const GuiViewport *>(n))
            return const_cast<GuiViewport *>(viewport);
        if (auto *window = dynamic_cast<const WindowRoot *>(n)) return window->gui();
    }
    return nullptr;
}

// Layout notices, picking and navigation start from this node rather than from the viewport, so
// they also reach siblings of a viewport that serves its parent.
Node *GuiViewport::_scope() const {
    Node *self = const_cast<GuiViewport *>(this);
    return _serves_parent && parent() ? parent() : self;
}

GuiViewport *GuiViewport::of_subtree(Node *node) {
    if (!node) return nullptr;
    if (auto *v = dynamic_cast<GuiViewport *>(node)) return v;
    return node->find_child_of_type<GuiViewport>(true);
}

// Without a map set from outside, a default one is built on first use and kept, so the returned
// reference stays good for later calls.
const InputMap &GuiViewport::input_map() const {
    if (_input_map) return *_input_map;
    if (!_own_map) {
        auto *self = const_cast<GuiViewport *>(this);
        self->_own_map = std::make_unique<InputMap>();
        self->_own_map->add_default_interface_actions();
    }
    return *_own_map;
}

void GuiViewport::set_size(const Vector2 &size) {
    // An unchanged size ends here, so setting it repeatedly neither lays out again nor emits
    // size_changed.
    if (_size == size) return;
    _size = size;
    for (Node *child : _scope()->children(true)) {
        // When the scope is the parent, this viewport is among the children being walked.
        if (child == this) continue;
        if (auto *control = dynamic_cast<Control *>(child)) control->_parent_rect_changed();
        if (dynamic_cast<CanvasLayer *>(child) || !dynamic_cast<CanvasItem *>(child)) {
            // Top-level controls under layers and plain nodes anchor to the viewport too.
            std::vector<Node *> stack = child->children(true);
            while (!stack.empty()) {
                Node *n = stack.back();
                stack.pop_back();
                if (auto *control = dynamic_cast<Control *>(n)) {
                    // Only controls with no parent control are anchored to the viewport. The walk
                    // does not go below a control, nor below another canvas item.
                    if (!control->parent_control()) control->_parent_rect_changed();
                    continue;
                }
                if (dynamic_cast<CanvasItem *>(n)) continue;
                for (Node *c : n->children(true)) stack.push_back(c);
            }
        }
    }
    size_changed.emit();
}

void GuiViewport::_enter_tree() {
    SceneTree *t = tree();
    if (!t) return;
    if (_handles_tree_input) {
        // A viewport nested in another one must not take over the stage, or the outer one would
        // lose its events.
        bool outer = true;
        for (Node *p = parent(); p; p = p->parent())
            if (dynamic_cast<GuiViewport *>(p)) outer = false;
        if (outer) {
            WeakRef<GuiViewport> self(this);
            t->set_gui_input_stage([self](const InputEvent &event) {
                GuiViewport *viewport = self.get();
                // Handling the event may free the viewport or take it out of the tree, so the tree
                // is looked up again before marking the event handled.
                if (viewport && viewport->gui_input_event(event) && viewport->tree())
                    viewport->tree()->set_input_as_handled();
            });
            _registered_stage = true;
        }
    }
    _claim_text_input();
    // Taken as the starting point, so the first frame does not remeasure everything for a font
    // change that came before.
    _font_generation = Font::chain_generation();
    // The hooks hold the viewport weakly, so a call that comes after it is gone does nothing.
    WeakRef<GuiViewport> self(this);
    _process_hook = t->add_process_hook([self](double delta) {
        if (GuiViewport *viewport = self.get()) viewport->_frame(delta);
    });
    // Shown texts are looked up when drawn; a new locale or catalog redoes them all, and a
    // locale of the other direction mirrors the layout.
    _translation_hook = TranslationServer::process().connect_translation_changed([self]() {
        if (GuiViewport *viewport = self.get())
            viewport->_scope()->propagate_notification(NOTIFICATION_TRANSLATION_CHANGED);
    });
}

void GuiViewport::_exit_tree() {
    if (SceneTree *t = tree()) {
        // Only the viewport that registered the stage clears it; a nested one leaving the tree
        // must not cut off the outer one.
        if (_registered_stage) t->set_gui_input_stage(nullptr);
        if (_process_hook) t->remove_hook(_process_hook);
    }
    if (_translation_hook)
        TranslationServer::process().disconnect_translation_changed(_translation_hook);
    if (Input *input = Input::get()) input->clear_text_input_target(this);
    // Reset so that entering a tree again starts afresh and a second exit does not remove the same
    // hooks twice.
    _registered_stage = false;
    _process_hook = 0;
    _translation_hook = 0;
}

void GuiViewport::_claim_text_input() {
    // Also checked each frame, as the input state may be made after the interface.
    Input *input = Input::get();
    // Only the viewport holding the input stage claims typed text, and it does nothing while it is
    // already the owner, which keeps the call from _frame cheap.
    if (!_registered_stage || !input || input->text_input_owner() == this) return;
    WeakRef<GuiViewport> self(this);
    input->set_text_input_target({this,
                                  [self] {
                                      GuiViewport *viewport = self.get();
                                      return viewport && viewport->wants_text_input();
                                  },
                                  [self](const std::string &text) {
                                      if (GuiViewport *viewport = self.get())
                                          viewport->set_ime_composition(text);
                                  }});
}

// The font check comes before the layout, so containers queued by the theme notice are sorted in
// this same frame. The tooltip comes last and sees final rectangles.
void GuiViewport::_frame(double delta) {
    _claim_text_input();
    // A font chain edited or replaced after controls were measured (a language's faces installed
    // while a screen shows) changes their text's size and glyphs: measure and draw them again.
    if (const uint64_t generation = Font::chain_generation(); generation != _font_generation) {
        _font_generation = generation;
        _scope()->propagate_notification(NOTIFICATION_THEME_CHANGED);
    }
    update_layout();
    Control *hovered = _hovered.get();
    // A held button counts as no hover: the timer starts over and a tooltip on show is closed.
    if (!hovered || _buttons_down) {
        _hover_time = 0;
        if (!_tooltip_text.empty()) {
            _tooltip_text.clear();
            _tooltip_owner.reset();
            _show_tooltip();
        }
        return;
    }
    _hover_time += delta;
    // With frames of 0.2 s the timer reads 0.2, 0.4, 0.6, so the text is asked for on the third
    // frame. The owner is stored even if the text is empty, so a control is asked once per hover
    // and not on each later frame.
    if (_hover_time >= TOOLTIP_DELAY && _tooltip_owner.get() != hovered) {
        _tooltip_owner = WeakRef<Control>(hovered);
        Vector2 local =
            hovered->get_canvas_transform_with_layer().affine_inverse().xform(_mouse_position);
        _tooltip_text = hovered->tooltip_at(local);
        _show_tooltip();
    }
}

void GuiViewport::_show_tooltip() {
    if (_tooltip_text.empty()) {
        if (_tooltip_panel) _tooltip_panel->hide();
        return;
    }
    // The panel is built on first use and then hidden and shown again, not made anew for each
    // tooltip.
    if (!_tooltip_panel) {
        auto *panel = new PanelContainer();
        panel->set_name("_tooltip");
        panel->set_theme_type_variation("TooltipPanel");
        // Lets _pick pass over the panel; otherwise it could take the hover from the control it
        // describes.
        panel->set_mouse_filter(Control::MouseFilter::Ignore);
        panel->set_as_top_level(true);
        panel->set_z_as_relative(false);
        panel->set_z_index(CanvasItem::Z_MAX);
        add_child(panel, InternalMode::BACK);
        _tooltip_label = new Label();
        _tooltip_label->set_theme_type_variation("TooltipLabel");
        // Already translated by the control that gave the text.
        _tooltip_label->set_auto_translate(false);
        panel->add_child(_tooltip_label);
        _tooltip_panel = panel;
    }
    _tooltip_label->set_text(_tooltip_text);
    // Drops the size left from the previous text, then lays out so that the minimum size read next
    // belongs to the new text.
    _tooltip_panel->set_size(Vector2());
    update_layout();
    const Vector2 size = _tooltip_panel->combined_minimum_size();
    // Below and right of the pointer, kept on the screen.
    Vector2 at = _mouse_position + Vector2(10, 18);
    // Sideways the panel slides back: on a 1280 wide screen, a 100 wide panel for a pointer at
    // 1250 moves from 1260 to 1180. At the bottom it flips above the pointer instead, with a gap
    // of 4, so it does not cover it. Neither goes below 0.
    if (at.x + size.x > _size.x) at.x = std::max(0.0f, _size.x - size.x);
    if (at.y + size.y > _size.y) at.y = std::max(0.0f, _mouse_position.y - size.y - 4);
    _tooltip_panel->set_rect(Rect2(at, size));
    _tooltip_panel->show();
}

int GuiViewport::cursor_shape() const {
    // During a press the captured control decides, so the shape does not flicker when a drag
    // leaves it.
    Control *hovered = _mouse_capture.get() ? _mouse_capture.get() : _hovered.get();
    if (!hovered) return int(Control::CursorShape::Arrow);
    Vector2 local =
        hovered->get_canvas_transform_with_layer().affine_inverse().xform(_mouse_position);
    return int(hovered->cursor_shape_at(local));
}

// A container may be queued more than once; update_layout drops the repeats.
void GuiViewport::queue_sort(Container *container) {
    _sort_queue.emplace_back(container);
}

void GuiViewport::update_layout() {
    // Parents first, so a child sorts once with its final rectangle; sorting may queue more.
    for (int round = 0; round < 64 && !_sort_queue.empty(); ++round) {
        std::vector<Container *> queue;
        // Entries whose container is gone, or was sorted in the meantime, drop out here.
        for (auto &ref : _sort_queue)
            if (Container *c = ref.get(); c && c->is_sort_queued()) queue.push_back(c);
        // Emptied before sorting starts, so that containers queued by a sort go into the next
        // round instead of being lost.
        _sort_queue.clear();
        std::sort(queue.begin(), queue.end(),
                  [](Container *a, Container *b) { return a->is_before(b); });
        // std::unique removes only neighbouring repeats, which the sort above has brought
        // together.
        queue.erase(std::unique(queue.begin(), queue.end()), queue.end());
        for (Container *c : queue) c->sort_if_queued();
    }
}

void GuiViewport::_set_focus(Control *control) {
    Control *old = _focus.get();
    if (old == control) return;
    // Set before any notification, so a handler of the exit already sees the new owner.
    _focus = WeakRef<Control>(control);
    if (old) old->notification(NOTIFICATION_FOCUS_EXIT);
    // The exit handler may have moved the focus again or freed the control. Then this call sends
    // no enter notice, and the signal below reports whoever holds the focus now.
    if (control && _focus.get() == control) {
        control->notification(NOTIFICATION_FOCUS_ENTER);
        WeakRef<Control> alive(control);
        for (Control *p = control->parent_control(); p && alive; p = p->parent_control())
            p->_descendant_focused(control);
    }
    gui_focus_changed.emit(_focus.get());
}

void GuiViewport::clear_focus() {
    _set_focus(nullptr);
}

bool GuiViewport::wants_text_input() const {
    Control *focus = _focus.get();
    // A hidden control may still own the focus, but it must not keep text input open.
    return focus && focus->is_visible_in_tree() && focus->_wants_text_input();
}

void GuiViewport::set_ime_composition(const std::string &text) {
    if (Control *focus = _focus.get()) focus->_ime_composition(text);
}

// The focus is dropped before the modal is removed. remove_modal then finds no focus and can hand
// it back to the control that had it before the modal opened.
void GuiViewport::_control_exiting(Control *control) {
    if (_focus.get() == control) _set_focus(nullptr);
    if (_hovered.get() == control) _hovered.reset();
    if (_mouse_capture.get() == control) {
        _mouse_capture.reset();
        // The release of this press has lost its receiver, so the held buttons are forgotten along
        // with the capture.
        _buttons_down = 0;
    }
    remove_modal(control);
}

void GuiViewport::push_modal(Control *control, bool dismiss_outside) {
    if (!control) return;
    // Pushing a control that is already open moves it to the top instead of listing it twice. The
    // focus to restore is recorded after that removal.
    remove_modal(control);
    _modals.push_back(Modal{WeakRef<Control>(control), _focus, dismiss_outside});
}

void GuiViewport::remove_modal(Control *control) {
    for (size_t i = 0; i < _modals.size(); ++i) {
        if (_modals[i].control.get() != control) continue;
        WeakRef<Control> before = _modals[i].focus_before;
        bool was_top = i + 1 == _modals.size();
        // Taken off the stack before the scope check below, so that the control to restore is
        // judged against the modal that is now on top.
        _modals.erase(_modals.begin() + long(i));
        Control *focus = _focus.get();
        // The focus moves only if the top modal closed and the focus was inside it or nowhere.
        // Closing a lower modal, or one the focus has already left, changes nothing.
        if (was_top && (!focus || control->is_ancestor_of(focus) || focus == control)) {
            Control *restore = before.get();
            if (restore && restore->is_visible_in_tree() && _is_in_scope(restore))
                _set_focus(restore);
            else
                _set_focus(nullptr);
        }
        return;
    }
}

std::vector<std::pair<Control *, bool>> GuiViewport::modals() const {
    std::vector<std::pair<Control *, bool>> out;
    for (const Modal &m : _modals)
        if (Control *c = m.control.get()) out.emplace_back(c, c->is_visible_in_tree());
    return out;
}

// Hidden modals keep their place in the stack but block nothing; the highest visible one counts.
Control *GuiViewport::top_modal() const {
    for (auto it = _modals.rbegin(); it != _modals.rend(); ++it)
        if (Control *c = it->control.get(); c && c->is_visible_in_tree()) return c;
    return nullptr;
}

bool GuiViewport::_is_in_scope(const Control *control) const {
    Control *modal = top_modal();
    return !modal || modal == control || modal->is_ancestor_of(control);
}

namespace {

// One control that may be hit, with its sort keys. The order is its place in the tree walk, so a
// later one lies on top among equals.
struct Candidate {
    Control *control;
    int layer;
    int z;
    size_t order;
};

// Collects visible controls parent first, so a child gets a higher order than its parent and is
// hit before it. A hidden layer or item drops its whole subtree.
void gather(Node *node, int layer, std::vector<Candidate> &out, size_t &order) {
    for (Node *child : node->children(true)) {
        if (auto *canvas_layer = dynamic_cast<CanvasLayer *>(child)) {
            if (!canvas_layer->is_visible()) continue;
            // A nested layer uses its own number; the outer layer's is not added.
            gather(child, canvas_layer->layer(), out, order);
            continue;
        }
        if (dynamic_cast<GuiViewport *>(child)) continue;  // has its own input
        auto *item = dynamic_cast<CanvasItem *>(child);
        if (item && !item->is_visible()) continue;
        if (auto *control = dynamic_cast<Control *>(child))
            out.push_back({control, layer, control->effective_z_index(), order++});
        gather(child, layer, out, order);
    }
}

// Inside every clipping ancestor too.
bool visible_at(Control *control, const Vector2 &point) {
    // Up to the first top-level item: what lies above it does not clip it.
    for (CanvasItem *cur = control; cur && !cur->is_set_as_top_level();) {
        CanvasItem *p = cur->parent_item();
        // Stepping up before the test means a control's own clipping does not count against
        // itself, while a top-level ancestor is still tested before the loop ends on it.
        cur = p;
        auto *pc = dynamic_cast<Control *>(p);
        if (!pc || !pc->is_clipping_contents()) continue;
        Vector2 local = pc->get_canvas_transform_with_layer().affine_inverse().xform(point);
        if (!pc->anchorable_rect().has_point(local)) return false;
    }
    return true;
}

}  // namespace

Control *GuiViewport::_pick(Node *root, const Vector2 &point, Control *modal) const {
    std::vector<Candidate> all;
    size_t order = 0;
    gather(root, 0, all, order);
    // Front to back: layer 1 with z 0 comes before layer 0 with z 100, and z matters only within
    // one layer.
    std::stable_sort(all.begin(), all.end(), [](const Candidate &a, const Candidate &b) {
        if (a.layer != b.layer) return a.layer > b.layer;
        if (a.z != b.z) return a.z > b.z;
        return a.order > b.order;
    });
    for (const Candidate &c : all) {
        if (c.control->mouse_filter() == Control::MouseFilter::Ignore) continue;
        // While the tree is paused only controls that run then take the pointer.
        if (!c.control->can_process()) continue;
        // Controls outside the modal are passed over, not treated as hits, so a point beside the
        // modal gives null and one inside it works even if something else covers it.
        if (modal && modal != c.control && !modal->is_ancestor_of(c.control)) continue;
        Vector2 local = c.control->get_canvas_transform_with_layer().affine_inverse().xform(point);
        if (!c.control->has_point(local) || !visible_at(c.control, point)) continue;
        return c.control;
    }
    return nullptr;
}

Control *GuiViewport::control_at(const Vector2 &point) const {
    return _pick(_scope(), point, top_modal());
}

void GuiViewport::_update_hover(Control *control) {
    Control *old = _hovered.get();
    if (old == control) return;
    // Timer and tooltip are reset before the controls are told, so a tooltip of the old control
    // does not outlive its hover.
    _hovered = WeakRef<Control>(control);
    _hover_time = 0;
    _tooltip_text.clear();
    _tooltip_owner.reset();
    _show_tooltip();
    if (old) old->notification(NOTIFICATION_MOUSE_EXIT);
    if (control) control->notification(NOTIFICATION_MOUSE_ENTER);
}

// Turns the inverse transform into a scale and an offset. For a control at (100, 50) drawn at
// scale 2 these are (0.5, 0.5) and (-50, -25), which takes the point (140, 70) to (20, 10).
std::unique_ptr<InputEvent> GuiViewport::_localized(Control *c, const InputEvent &event) const {
    Transform2D inv = c->get_canvas_transform_with_layer().affine_inverse();
    return event.xformed_by(inv.basis_xform(Vector2(1, 1)), inv.xform(Vector2()));
}

// Gives ancestors first say over a pointer event, as a scroll area needs to turn a press on a row
// into a drag. The target itself is not asked, and a true result keeps the event from _deliver.
bool GuiViewport::_intercept(Control *target, const InputEvent &event) {
    // Outermost first, so the widest scroll area decides before a nested one.
    std::vector<Control *> chain;
    for (Control *c = target ? target->parent_control() : nullptr; c; c = c->parent_control())
        chain.push_back(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Control *c = *it;
        if (!c->is_visible_in_tree() || !c->can_process()) continue;
        auto local = _localized(c, event);
        WeakRef<Control> alive(c);
        if (c->_intercept_gui_input(*local)) return true;
        // The virtual call may have freed the control, so its interceptor is read only if it is
        // still alive.
        if (alive && c->_interceptor && c->_interceptor(*local)) return true;
    }
    return false;
}

void GuiViewport::cancel_pointer_press() {
    Control *pressed = _mouse_capture.get();
    // The press is ended before the control hears of it, so a handler that calls back in here
    // finds nothing to cancel.
    _mouse_capture.reset();
    _buttons_down = 0;
    if (!pressed) return;
    InputEventMouseButton cancel;
    cancel.button_index = MouseButton::Left;
    cancel.pressed = false;
    // Marks the release as cancelled, which lets a control tell it from a real click.
    cancel.canceled = true;
    cancel.position = cancel.global_position = _mouse_position;
    _deliver(pressed, cancel, false);
}

bool GuiViewport::_deliver(Control *control, const InputEvent &event, bool bubble_all) {
    // Delivered to the control, then up its parents: pointer events only past controls that let
    // them pass, others (keys, actions) to every parent, until one accepts.
    const bool positional = event.has_position();
    for (Control *c = control; c; c = c->parent_control()) {
        // A hidden control ends the climb, while a paused one below is skipped and its parents
        // still get their turn.
        if (!c->is_visible_in_tree()) break;
        if (!c->can_process()) continue;  // paused: only controls that run now see input
        WeakRef<Control> alive(c);
        // Cleared for each control, so an acceptance left over from an earlier one does not count.
        _accepted = false;
        if (c->_filter) {
            // The filter may free or hide the control; a taken event goes no further.
            auto filter = c->_filter;
            if (filter(event)) return true;
            if (!alive) return true;
        }
        if (positional) {
            auto local = _localized(c, event);
            c->_gui_input(*local);
            if (alive) c->gui_input.emit(local.get());
        } else {
            c->_gui_input(event);
            if (alive) c->gui_input.emit(&event);
        }
        if (_accepted) return true;
        // With the control gone its parents can't be reached any more, so the event counts as
        // taken.
        if (!alive) return true;
        // A top-level control (a popup) is not inside its parent on screen.
        if (positional && c->is_set_as_top_level()) return false;
        // Stop ends the climb even if the control did not accept the event, unless bubble_all is
        // set, as it is for the wheel.
        if (positional && !bubble_all && c->mouse_filter() == Control::MouseFilter::Stop)
            return true;
    }
    return false;
}

bool GuiViewport::gui_input_event(const InputEvent &event) {
    // Pending layout is finished first, so the pointer is tested against current rectangles.
    update_layout();
    Control *modal = top_modal();
    switch (event.kind()) {
        case InputEvent::Kind::MouseButton: {
            const auto &mb = *event.as<InputEventMouseButton>();
            _mouse_position = mb.position;
            // While a button is held, the control that got the first press also gets later presses
            // and the releases, wherever the pointer is.
            Control *target = _mouse_capture.get();
            if (mb.pressed && !mb.is_wheel()) {
                if (!target) target = control_at(mb.position);
                _buttons_down |= mouse_button_bit(mb.button_index);
                // control_at finds nothing beside a modal, so a press there usually arrives with
                // no target. The second test covers a press captured before the modal opened.
                if (modal && (!target || (target != modal && !modal->is_ancestor_of(target)))) {
                    // Beside the modal: a menu closes, a dialog just swallows the press.
                    for (auto &m : _modals)
                        if (m.control.get() == modal && m.dismiss_outside) {
                            modal->_dismiss();
                            break;
                        }
                    return true;
                }
                if (target) {
                    // From here on motion goes to this control too, until the last button is
                    // released.
                    _mouse_capture = WeakRef<Control>(target);
                    if (mb.button_index == MouseButton::Left) {
                        // Click focus: the nearest control that takes it by click.
                        for (Control *c = target; c; c = c->parent_control()) {
                            if (c->can_take_focus(true)) {
                                if (!c->has_focus()) c->grab_focus();
                                break;
                            }
                            // A control that stops the mouse also stops the search for focus, so a
                            // click on it does not focus something behind it.
                            if (c->mouse_filter() == Control::MouseFilter::Stop) break;
                        }
                    }
                } else if (modal) {
                    return true;  // a modal swallows clicks beside it
                }
            } else if (mb.is_wheel()) {
                target = control_at(mb.position);
            } else {
                // The target was read before the capture is dropped, so the final release still
                // reaches the pressed control. With two buttons held, letting go of one keeps the
                // capture.
                _buttons_down &= ~mouse_button_bit(mb.button_index);
                if (!_buttons_down) _mouse_capture.reset();
                if (!target) target = control_at(mb.position);
            }
            // With nothing under the pointer the event is left to the rest of the program, unless
            // a modal is open.
            if (!target) return modal != nullptr;
            if (_intercept(target, event)) return true;
            // A wheel turn nobody used goes on up even past controls that stop the mouse, so a
            // list scrolls under the pointer whatever row it is over.
            return _deliver(target, event, mb.is_wheel()) || true;
        }
        case InputEvent::Kind::MouseMotion: {
            const auto &mm = *event.as<InputEventMouseMotion>();
            _mouse_position = mm.position;
            Control *under = control_at(mm.position);
            // A captured control stays the hovered one during a drag, so controls passed on the
            // way get no enter or exit notices.
            _update_hover(_mouse_capture.get() ? _mouse_capture.get() : under);
            Control *target = _mouse_capture.get() ? _mouse_capture.get() : under;
            if (!target) return modal != nullptr;
            if (_intercept(target, event)) return true;
            return _deliver(target, event, false) || true;
        }
        case InputEvent::Kind::ScreenTouch:
        case InputEvent::Kind::ScreenDrag:
        case InputEvent::Kind::PanGesture:
        case InputEvent::Kind::MagnifyGesture: {
            Vector2 position;
            if (auto *t = event.as<InputEventScreenTouch>()) position = t->position;
            if (auto *d = event.as<InputEventScreenDrag>()) position = d->position;
            if (auto *p = event.as<InputEventPanGesture>()) position = p->position;
            if (auto *m = event.as<InputEventMagnifyGesture>()) position = m->position;
            // Touches and gestures do not use the mouse capture: each event goes to the control
            // under its own position.
            Control *target = control_at(position);
            if (!target) return modal != nullptr;
            if (_intercept(target, event)) return true;
            // Unlike mouse events, one that no control accepts or stops is reported as untaken.
            return _deliver(target, event, false);
        }
        default:
            break;
    }
    // Keys, controller input and actions: the focused control and its parents, then navigation.
    Control *focus = _focus.get();
    // The control keeps the focus but gets no keys while it is hidden or a modal shuts it off.
    if (focus && (!focus->is_visible_in_tree() || !_is_in_scope(focus))) focus = nullptr;
    if (focus && _deliver(focus, event, true)) return true;
    if (_navigate(event)) return true;
    // An open modal swallows leftover keys and controller input, but actions go on to the rest of
    // the program.
    return modal != nullptr && event.kind() != InputEvent::Kind::Action;
}

// The first matching entry of the table decides. With a focused control the event counts as taken
// even if there is nowhere to move, so an arrow key at the edge does not leak out.
bool GuiViewport::_navigate(const InputEvent &event) {
    const InputMap &map = input_map();
    struct Move {
        const char *action;
        int side;  // 0..3 sides, 4 next, 5 previous
    };
    // Previous before next: Shift+Tab also matches the plain Tab binding, as keys match whatever
    // extra modifiers are held.
    static const Move moves[] = {
        {InputMap::UI_FOCUS_PREV, 5}, {InputMap::UI_FOCUS_NEXT, 4}, {InputMap::UI_LEFT, 0},
        {InputMap::UI_UP, 1},         {InputMap::UI_RIGHT, 2},      {InputMap::UI_DOWN, 3},
    };
    for (const Move &move : moves) {
        if (!map.is_action_pressed(event, move.action, true)) continue;
        Control *focus = _focus.get();
        if (!focus) {
            // Nothing focused yet: the first focusable control in scope takes it.
            Control *modal = top_modal();
            // An open modal confines the search to what is inside it; the walk starts at its
            // children.
            Node *scope = modal ? static_cast<Node *>(modal) : _scope();
            std::vector<Control *> found;
            std::vector<Node *> stack{scope};
            Control *first = nullptr;
            // Depth-first in tree order.
            std::function<void(Node *)> walk = [&](Node *n) {
                for (Node *c : n->children(true)) {
                    // Once a nested walk has found a control, the remaining siblings are skipped
                    // all the way up.
                    if (first) return;
                    auto *item = dynamic_cast<CanvasItem *>(c);
                    if (item && !item->is_visible()) continue;
                    if (auto *control = dynamic_cast<Control *>(c))
                        if (control->can_take_focus()) {
                            first = control;
                            return;
                        }
                    walk(c);
                }
            };
            walk(scope);
            if (first) first->grab_focus();
            // Reports the event as untaken if nothing could be focused, so a screen without
            // focusable controls still gets its arrow keys.
            return first != nullptr;
        }
        // Values 0 to 3 convert straight to Side; 4 and 5 follow the focus order instead of a
        // direction.
        Control *next = move.side == 4   ? focus->find_next_valid_focus()
                        : move.side == 5 ? focus->find_prev_valid_focus()
                                         : focus->find_valid_focus_neighbor(Side(move.side));
        if (next && next != focus) next->grab_focus();
        return true;
    }
    return false;
}

}  // namespace engine
