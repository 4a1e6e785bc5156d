// Gives every scrolling list one touch and mouse behaviour. A press on a control inside a scroll
// view is held back from it; a pointer that then travels 6 px scrolls the enclosing views along
// one locked axis, innermost first, handing what a view cannot take to the next one outward, and
// the control never sees the press; otherwise the press and release are replayed to the control
// as an ordinary click at the end of the frame of the release. Wheel steps and trackpad pans
// scroll the innermost view that can move, and mouse events the platform makes from touches are
// kept from acting twice.
//
// A long-lived node registered as "ScrollGestureRouter"; nothing calls it. It hooks the controls
// already in the tree when it enters and every control that enters later, at the end of that
// frame. Views named "LevelsScroll" or with the meta `native_scroll_gestures` true keep their own
// scrolling, with everything inside them. Runs while the game is paused.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/math/vector2.h"

namespace engine {
class Control;
class GuiViewport;
class ScrollContainer;
}  // namespace engine

namespace velmora {

class ScrollGestureRouter final : public engine::Node {
public:
    static constexpr const char *SERVICE_NAME = "ScrollGestureRouter";
    static constexpr float DRAG_THRESHOLD = 6.0f;
    static constexpr int MOUSE_POINTER = -1;
    static constexpr std::int64_t EMULATED_MOUSE_COOLDOWN_MS = 350;
    static constexpr const char *CONNECTED_META = "_scroll_gesture_connected";
    static constexpr const char *NATIVE_META = "native_scroll_gestures";
    static constexpr const char *NATIVE_VIEW_NAME = "LevelsScroll";

    ScrollGestureRouter();
    ~ScrollGestureRouter() override;
    const char *class_name() const override { return "ScrollGestureRouter"; }

    // The scroll views around `control`, itself included, innermost first; empty when any of them
    // keeps its own scrolling.
    static std::vector<engine::ScrollContainer *> _scroll_chain(const engine::Control *control);
    // The view can scroll on `axis` (0 horizontal, 1 vertical).
    static bool _axis_enabled(const engine::ScrollContainer *view, int axis);

    // Read-only views for tests.
    std::size_t gesture_count() const { return _gestures.size(); }
    bool is_dragging(int pointer) const;
    int locked_axis(int pointer) const;

protected:
    void _enter_tree() override;
    void _exit_tree() override;
    void _input(const engine::InputEvent &event) override;
    void _notification(int what) override;

private:
    struct ScrollGesture {
        engine::WeakRef<engine::Control> control;
        engine::WeakRef<engine::GuiViewport> viewport;
        std::vector<engine::WeakRef<engine::ScrollContainer>> chain;
        engine::Vector2 start;
        engine::Vector2 last;
        std::shared_ptr<engine::InputEvent> press;
        bool dragged = false;
        int axis = -1;
        std::vector<engine::WeakRef<engine::ScrollContainer>> started;
        bool tap_canceled = false;
        bool double_tap = false;
    };

    void _connect_tree(engine::Node *node);
    void _on_node_added(engine::Node *node);
    void _connect_control(engine::Control *control);
    bool _on_gui_input(engine::Control *control, const engine::InputEvent &event);
    void _start_gesture(engine::Control *control, const engine::InputEvent &event, int pointer,
                        const engine::Vector2 &point);
    void _update_gesture(ScrollGesture &gesture, const engine::Vector2 &point);
    void _release_gesture(int pointer, const engine::Vector2 &point, bool canceled);
    void _scroll_delta(ScrollGesture *gesture,
                       const std::vector<engine::WeakRef<engine::ScrollContainer>> &chain,
                       engine::Vector2 amount);
    void _wheel(const std::vector<engine::ScrollContainer *> &chain,
                const engine::InputEventMouseButton &event);
    void _end_scrolls(ScrollGesture &gesture);
    void _replay_tap(const ScrollGesture &gesture, const engine::Vector2 &release_point);
    void _suppress_mouse();
    void _end_all_gestures();
    std::int64_t _now_msec() const;

    std::map<int, ScrollGesture> _gestures;
    bool _replaying = false;
    std::int64_t _mouse_suppressed_until = 0;
    std::set<int> _release_to_cancel;
    engine::Vector2 _last_touch_position;
    bool _has_touch_position = false;
    engine::GuiViewport *_viewport = nullptr;
};

}  // namespace velmora
