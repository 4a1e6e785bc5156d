/*
 * Opens a hidden top-level control as a modal, sized and placed to fit the viewport. The cancel
 * action, _dismiss and plain hiding all end in hide_popup(), where _open keeps popup_hide from
 * being emitted more than once per opening. Centring goes through popup() first and then corrects
 * size and place after a layout.
 */
#include "engine/ui/popup.h"

#include <algorithm>

#include "engine/input/input_map.h"
#include "engine/ui/gui_viewport.h"

namespace engine {

Popup::Popup() {
    // Above everything of its layer, whatever its place in the tree.
    set_as_top_level(true);
    set_z_as_relative(false);
    set_z_index(Z_MAX);
    set_visible(false);
}

void Popup::popup(const Rect2 &rect) {
    GuiViewport *viewport = gui_viewport();
    // Emitted before the minimum size is read, so content a handler adds now counts towards the
    // size.
    about_to_popup.emit();
    Vector2 size = rect.size;
    Vector2 min = combined_minimum_size();
    size = Vector2(std::max(size.x, min.x), std::max(size.y, min.y));
    Vector2 at = rect.position;
    if (viewport) {
        const Vector2 room = viewport->size();
        // Capped before clamping, so the upper bounds below cannot fall under zero. In a room of
        // 800 by 600, a 200 by 100 popup asked for at 700, 580 lands at 600, 500.
        size = Vector2(std::min(size.x, room.x), std::min(size.y, room.y));
        at = Vector2(std::clamp(at.x, 0.0f, room.x - size.x),
                     std::clamp(at.y, 0.0f, room.y - size.y));
    }
    set_anchors_preset(PRESET_TOP_LEFT, true);
    set_size(size);
    set_global_position(at);
    _open = true;
    show();
    if (viewport) viewport->push_modal(this, _close_outside);
    _popped_up();
}

void Popup::popup_centered(const Vector2 &wanted) {
    GuiViewport *viewport = gui_viewport();
    Vector2 room = viewport ? viewport->size() : Vector2();
    Vector2 min = combined_minimum_size();
    Vector2 size(std::max(wanted.x, min.x), std::max(wanted.y, min.y));
    popup(Rect2((room - size) * 0.5f, size));
    // Wrapped content knows its height only once laid out at the final width: centre again.
    if (viewport) {
        viewport->update_layout();
        Vector2 now = combined_minimum_size();
        set_size(Vector2(std::min(std::max(wanted.x, now.x), room.x),
                         std::min(std::max(wanted.y, now.y), room.y)));
        // Without this second layout, size() below might not yet be the final one.
        viewport->update_layout();
        Vector2 at = (room - this->size()) * 0.5f;
        set_global_position(
            Vector2(std::max(0.0f, std::floor(at.x)), std::max(0.0f, std::floor(at.y))));
    }
}

void Popup::hide_popup() {
    if (!_open) return;
    // Cleared before hide(), whose visibility notification can lead back here; the check above
    // then returns at once.
    _open = false;
    if (GuiViewport *viewport = gui_viewport()) viewport->remove_modal(this);
    hide();
    popup_hide.emit();
}

void Popup::_gui_input(const InputEvent &event) {
    GuiViewport *viewport = gui_viewport();
    // Only presses without a position, such as keys, can cancel; pointer events are left alone.
    if (!viewport || event.has_position() || !event.is_pressed()) return;
    if (viewport->input_map().is_action_pressed(event, InputMap::UI_CANCEL)) {
        hide_popup();
        accept_event();
    }
}

void Popup::_notification(int what) {
    Control::_notification(what);
    // A popup hidden directly, not through hide_popup(), still has to be removed as modal and emit
    // popup_hide.
    if (what == NOTIFICATION_VISIBILITY_CHANGED && !is_visible() && _open) hide_popup();
    if (what == NOTIFICATION_EXIT_TREE) _open = false;
}

}  // namespace engine
