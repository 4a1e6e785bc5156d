// The interface's share of a viewport: its size (what top-level controls anchor to), the focus
// owner, the queue of containers to lay out, and the GUI input stage — pointer events go to the
// control under the pointer (highest canvas layer, then z-index, then the later sibling first),
// key, controller and action events to the focused control, both bubbling to parents until a
// control accepts them; unhandled navigation actions move the focus.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/input_event.h"
#include "engine/input/input_map.h"
#include "engine/math/rect2.h"

namespace engine {

class Control;
class Container;

class GuiViewport : public Node {
public:
    Signal<Control *> gui_focus_changed;
    Signal<> size_changed;

    GuiViewport();
    ~GuiViewport() override;
    const char *class_name() const override { return "GuiViewport"; }

    void set_size(const Vector2 &size);
    Vector2 size() const { return _size; }
    Rect2 visible_rect() const { return Rect2(Vector2(), _size); }

    // The actions used for navigation and accept; the default interface actions when unset.
    void set_input_map(const InputMap *map) { _input_map = map; }
    const InputMap &input_map() const;

    // Routes tree input through this viewport (on by default for the first viewport that enters
    // a tree; a sub-viewport receives events forwarded by its container instead).
    void set_handles_tree_input(bool enabled) { _handles_tree_input = enabled; }

    // Runs the GUI stage for one event (positions in viewport pixels). Returns true when a
    // control took it. Synthetic events go through here too.
    bool gui_input_event(const InputEvent &event);
    // The control that would receive a pointer event at `point`, or null.
    Control *control_at(const Vector2 &point) const;
    Control *hovered_control() const { return _hovered.get(); }
    Vector2 mouse_position() const { return _mouse_position; }

    Control *focus_owner() const { return _focus.get(); }
    // Whether the focused control takes typed text (an editable field), for the window to start
    // text input; and where the window hands an input method's composition (empty: none).
    bool wants_text_input() const;
    void set_ime_composition(const std::string &text);
    // Ends the press in progress without a click: the pressed control gets a cancelled release
    // (a scroll area took over the drag).
    void cancel_pointer_press();
    void clear_focus();

    // Controls that shut off everything else (dialogs, popups); the last one gets the events.
    // Closing it gives the focus back to the control that had it before.
    // With `dismiss_outside`, a press beside the control closes it (the control's
    // `_dismiss`) and goes no further, as a menu does.
    void push_modal(Control *control, bool dismiss_outside = false);
    void remove_modal(Control *control);
    Control *top_modal() const;
    // Every modal open now (dialogs, menus), bottom to top, with whether it is visible.
    std::vector<std::pair<Control *, bool>> modals() const;

    // Lays out every queued container, parents first, until nothing is queued. The viewport does
    // this each frame; tests call it to read final rectangles.
    void update_layout();
    void queue_sort(Container *container);

    // The tooltip shown now (after the hover delay), empty when none, and the panel showing it.
    const std::string &tooltip() const { return _tooltip_text; }
    Control *tooltip_panel() const { return _tooltip_panel; }
    // The pointer shape the hovered control asks for (the window applies it).
    int cursor_shape() const;
    static constexpr double TOOLTIP_DELAY = 0.5;

    // The viewport a node belongs to (nearest above it), or null.
    static GuiViewport *of(const Node *node);
    // The first interface viewport at or below `node` (a SubViewport's own interface), or null.
    static GuiViewport *of_subtree(Node *node);

protected:
    void _enter_tree() override;
    void _exit_tree() override;

private:
    friend class Control;
    friend class WindowRoot;
    // The node whose controls this viewport serves: itself, or its parent when it is the
    // interface layer of a window root.
    Node *_scope() const;
    void _set_focus(Control *control);
    void _control_exiting(Control *control);
    void _frame(double delta);
    // The outer viewport is where the window's typed text and compositions go.
    void _claim_text_input();
    bool _deliver(Control *control, const InputEvent &event, bool bubble_all);
    bool _intercept(Control *target, const InputEvent &event);
    std::unique_ptr<InputEvent> _localized(Control *control, const InputEvent &event) const;
    bool _navigate(const InputEvent &event);
    void _update_hover(Control *control);
    Control *_pick(Node *node, const Vector2 &point, Control *modal) const;
    bool _is_in_scope(const Control *control) const;
    friend class Container;

    Vector2 _size{1280, 720};
    bool _serves_parent = false;
    const InputMap *_input_map = nullptr;
    std::unique_ptr<InputMap> _own_map;
    bool _handles_tree_input = true;
    bool _registered_stage = false;
    uint64_t _process_hook = 0;
    int _translation_hook = 0;
    uint64_t _font_generation = 0;  // of the fonts the controls were last measured with
    WeakRef<Control> _focus;
    WeakRef<Control> _hovered;
    WeakRef<Control> _mouse_capture;
    int _buttons_down = 0;
    Vector2 _mouse_position;
    bool _accepted = false;
    struct Modal {
        WeakRef<Control> control;
        WeakRef<Control> focus_before;
        bool dismiss_outside = false;
    };
    std::vector<Modal> _modals;
    std::vector<WeakRef<Container>> _sort_queue;
    double _hover_time = 0;
    std::string _tooltip_text;
    WeakRef<Control> _tooltip_owner;
    Control *_tooltip_panel = nullptr;  // internal child, made on first use
    class Label *_tooltip_label = nullptr;
    void _show_tooltip();
};

}  // namespace engine
