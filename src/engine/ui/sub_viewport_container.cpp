/*
 * Draws the textures of its SubViewport children and hands input on to the GuiViewport found
 * inside each. With stretch on, sizes flow from the container to the viewports in _sort_children;
 * with it off they flow the other way, through _minimum_size. The children are looked up afresh on
 * each use, so no list has to be kept in step with the tree.
 */
#include "engine/ui/sub_viewport_container.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/gui_viewport.h"

namespace engine {

SubViewportContainer::SubViewportContainer() {
    set_mouse_filter(MouseFilter::Stop);
    // The picture changes every frame the viewport draws.
    set_process(true);
}

std::vector<SubViewport *> SubViewportContainer::sub_viewports() const {
    std::vector<SubViewport *> out;
    for (Node *child : children())
        if (auto *v = dynamic_cast<SubViewport *>(child)) out.push_back(v);
    return out;
}

void SubViewportContainer::set_stretch(bool stretch) {
    _stretch = stretch;
    update_minimum_size();
    queue_sort();
}

void SubViewportContainer::set_stretch_shrink(int shrink) {
    // Kept at 1 or more because _sort_children divides by it.
    _shrink = std::max(shrink, 1);
    queue_sort();
}

Vector2 SubViewportContainer::_minimum_size() const {
    // A stretched viewport follows the container, so its current size must not hold the container
    // open when it shrinks.
    if (_stretch) return {};
    Vector2 min;
    for (SubViewport *v : sub_viewports())
        min = Vector2(std::max(min.x, float(v->get_width())),
                      std::max(min.y, float(v->get_height())));
    return min;
}

void SubViewportContainer::_sort_children() {
    if (!_stretch) return;
    // Rounded down but never below 1: a width of 301 with a shrink of 2 gives 150. The inner
    // GuiViewport gets the same size, so its layout matches the picture.
    const int w = std::max(1, int(std::floor(size().x / float(_shrink))));
    const int h = std::max(1, int(std::floor(size().y / float(_shrink))));
    for (SubViewport *v : sub_viewports()) {
        v->set_size(w, h);
        if (GuiViewport *gui = GuiViewport::of_subtree(v))
            gui->set_size(Vector2(float(w), float(h)));
    }
}

void SubViewportContainer::_draw() {
    for (SubViewport *v : sub_viewports()) {
        const auto &texture = v->get_texture();
        if (!texture) continue;
        Rect2 r = _stretch
                      ? anchorable_rect()
                      : Rect2(Vector2(), Vector2(float(v->get_width()), float(v->get_height())));
        draw_texture_rect(texture, r);
    }
}

void SubViewportContainer::_notification(int what) {
    Container::_notification(what);
    // Entering the tree counts as well, since the container may arrive there already shown or
    // hidden.
    if (what == NOTIFICATION_VISIBILITY_CHANGED || what == NOTIFICATION_ENTER_TREE) {
        const bool shown = is_visible_in_tree();
        for (SubViewport *v : sub_viewports()) v->set_shown(shown);
    }
}

void SubViewportContainer::_gui_input(const InputEvent &event) {
    for (SubViewport *v : sub_viewports()) {
        GuiViewport *gui = GuiViewport::of_subtree(v);
        if (!gui) continue;
        bool taken = false;
        if (event.has_position()) {
            // Container pixels to viewport pixels.
            Vector2 scale(float(v->get_width()) / std::max(size().x, 1.0f),
                          float(v->get_height()) / std::max(size().y, 1.0f));
            // Unstretched pictures are drawn at their own size, so pixels map one to one.
            // Stretched, a 400-wide container over a 200-wide viewport scales x by 0.5, and a
            // click at 100 arrives at 50.
            if (!_stretch) scale = Vector2(1, 1);
            auto local = event.xformed_by(scale, Vector2());
            taken = gui->gui_input_event(*local);
        } else if (has_focus()) {
            taken = gui->gui_input_event(event);
        }
        // The loop does not stop at the first taker, so one event can reach several viewports.
        if (taken) accept_event();
    }
}

}  // namespace engine
