// Events from the tree's input stages to controls: picking by layer, z-index and sibling order,
// mouse filters, bubbling, accept_event, modals, the stages around the interface and pause.
#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/render/canvas_layer.h"
#include "engine/ui/control.h"
#include "engine/ui/gui_viewport.h"
#include "support/test_tree.h"

using namespace engine;
using velmora::test::TestTree;

namespace {

// Records what reached it, in its own coordinates.
class Probe : public Control {
public:
    // Holds presses and no releases, so one full click adds one entry.
    std::vector<Vector2> clicks;
    // When false, the event is noted but not accepted, which lets a test watch where it goes next.
    bool accept = true;
    // Counts releases as well as presses, unlike the click list.
    int keys = 0;

protected:
    void _gui_input(const InputEvent &event) override {
        // as() gives null for another kind of event, so the press test is reached with a valid
        // pointer. The release of a click passes through unrecorded and without an accept_event()
        // call.
        if (auto *mb = event.as<InputEventMouseButton>(); mb && mb->pressed) {
            clicks.push_back(mb->position);
            if (accept) accept_event();
        }
        if (event.as<InputEventKey>()) {
            ++keys;
            if (accept) accept_event();
        }
    }
};

// Stands ahead of the interface: it sees raw events before any control and, with handle set, ends
// their trip there.
class RawListener : public Node {
public:
    int seen = 0;
    bool handle = false;
    RawListener() { set_process_input(true); }

protected:
    void _input(const InputEvent &) override {
        ++seen;
        if (handle) tree()->set_input_as_handled();
    }
};

// Stands behind the interface and counts what neither an earlier stage nor a control has taken.
class UnhandledListener : public Node {
public:
    int seen = 0;
    UnhandledListener() { set_process_unhandled_input(true); }

protected:
    void _unhandled_input(const InputEvent &) override { ++seen; }
};

struct DispatchTest : ::testing::Test {
    TestTree t;
    GuiViewport *viewport = nullptr;
    void SetUp() override {
        viewport = t.root()->create_child<GuiViewport>("Gui");
        viewport->set_size(Vector2(800, 600));
    }
    // The rectangle is in the parent's coordinates, so a probe inside another probe moves with it.
    Probe *probe(Node *parent, const Rect2 &rect) {
        auto *p = new Probe();
        parent->add_child(p);
        p->set_rect(rect);
        return p;
    }
    // One event object serves for both halves, and just the pressed flag changes between them.
    // RawListener and UnhandledListener therefore count two events a click.
    void click(Vector2 at) {
        InputEventMouseButton mb;
        mb.button_index = MouseButton::Left;
        mb.position = mb.global_position = at;
        mb.pressed = true;
        t.tree().dispatch_input(mb);
        mb.pressed = false;
        t.tree().dispatch_input(mb);
    }
};

}  // namespace

TEST_F(DispatchTest, PointerGoesToTheTopmostLayerThenZThenTheLaterSibling) {
    auto *base = probe(viewport, Rect2(0, 0, 200, 200));
    auto *later = probe(viewport, Rect2(50, 50, 100, 100));
    auto *raised = probe(viewport, Rect2(0, 0, 60, 60));
    raised->set_z_index(5);
    auto *layer = viewport->create_child<CanvasLayer>("Overlay");
    layer->set_layer(200);
    auto *overlay = probe(layer, Rect2(140, 140, 40, 40));

    // Base and later both lie under this point; later was added after base and wins. It starts at
    // (50, 50), so it records (100 - 50, 100 - 50).
    click({100, 100});
    // Base, later and raised overlap here, and raised has the highest z-index.
    click({55, 55});
    // The overlay's layer puts it above the viewport's own controls; it starts at (140, 140) and
    // so records (10, 10).
    click({150, 150});
    // Of the four, base alone covers this point.
    click({10, 150});
    EXPECT_EQ(later->clicks, (std::vector<Vector2>{{50, 50}}));  // local coordinates
    EXPECT_EQ(raised->clicks, (std::vector<Vector2>{{55, 55}}));
    EXPECT_EQ(overlay->clicks, (std::vector<Vector2>{{10, 10}}));
    EXPECT_EQ(base->clicks, (std::vector<Vector2>{{10, 150}}));
}

TEST_F(DispatchTest, MouseFiltersDecideWhoSeesAClickAndWhetherItBubbles) {
    auto *parent = probe(viewport, Rect2(0, 0, 200, 200));
    auto *passing = probe(parent, Rect2(0, 0, 100, 100));
    passing->set_mouse_filter(Control::MouseFilter::Pass);
    passing->accept = false;
    auto *ignored = probe(parent, Rect2(100, 100, 100, 100));
    ignored->set_mouse_filter(Control::MouseFilter::Ignore);
    auto *box = probe(viewport, Rect2(300, 0, 100, 100));
    auto *stopping = probe(box, Rect2(0, 0, 50, 50));
    // No filter is set on this probe, so it shows the default: a click stops at it. With accept
    // off, the filter is the one thing that can keep the click from box.
    stopping->accept = false;

    click({10, 10});    // passing sees it, does not accept: it bubbles to the parent
    click({150, 150});  // the ignored child is transparent: the parent gets it directly
    click({310, 10});   // stop ends the trip even unaccepted
    EXPECT_EQ(passing->clicks.size(), 1u);
    EXPECT_TRUE(ignored->clicks.empty());
    EXPECT_EQ(parent->clicks, (std::vector<Vector2>{{10, 10}, {150, 150}}));
    EXPECT_EQ(stopping->clicks.size(), 1u);
    EXPECT_TRUE(box->clicks.empty());
}

TEST_F(DispatchTest, ClippingParentsHideTheirChildrenOutsideFromThePointer) {
    auto *clip = probe(viewport, Rect2(0, 0, 100, 100));
    clip->set_clip_contents(true);
    auto *child = probe(clip, Rect2(50, 50, 100, 100));
    auto *behind_sibling = probe(viewport, Rect2(120, 120, 50, 50));
    // Puts the sibling first and so behind clip and its child. Left last, it would win the click
    // at (130, 130) by order alone, and the test would say nothing about clipping.
    viewport->move_child(behind_sibling, 0);
    click({130, 130});  // inside the child's rectangle but clipped away
    // Inside both the clip and the child, which starts at (50, 50): it records (10, 10).
    click({60, 60});
    EXPECT_EQ(child->clicks, (std::vector<Vector2>{{10, 10}}));
    EXPECT_EQ(behind_sibling->clicks.size(), 1u);
}

TEST_F(DispatchTest, AnEventHandledBeforeTheInterfaceReachesNoControl) {
    auto *raw = t.root()->create_child<RawListener>("Raw");
    auto *unhandled = t.root()->create_child<UnhandledListener>("Unhandled");
    auto *target = probe(viewport, Rect2(0, 0, 100, 100));
    raw->handle = true;
    click({10, 10});
    // Press and release both reach the listener, and both are stopped there.
    EXPECT_EQ(raw->seen, 2);
    EXPECT_TRUE(target->clicks.empty());
    EXPECT_EQ(unhandled->seen, 0);
    raw->handle = false;
    click({10, 10});
    EXPECT_EQ(target->clicks.size(), 1u);
    EXPECT_EQ(unhandled->seen, 0);  // the control took both halves of the click
    click({500, 500});              // nothing there: the unhandled stage gets it
    EXPECT_EQ(unhandled->seen, 2);
}

TEST_F(DispatchTest, KeysGoToTheFocusedControlAndBubbleToItsParents) {
    auto *outer = probe(viewport, Rect2(0, 0, 100, 100));
    auto *inner = probe(outer, Rect2(0, 0, 50, 50));
    // Left unaccepted, the key goes on to outer. inner has the default mouse filter, which ends a
    // click's trip but not a key's.
    inner->accept = false;
    inner->set_focus_mode(Control::FocusMode::All);
    inner->grab_focus();
    InputEventKey k;
    k.keycode = 'a';
    k.pressed = true;
    // Just the press is sent, so each probe counts one key and not two.
    t.tree().dispatch_input(k);
    EXPECT_EQ(inner->keys, 1);
    EXPECT_EQ(outer->keys, 1);
}

TEST_F(DispatchTest, ClickingAFocusableControlFocusesIt) {
    auto *a = probe(viewport, Rect2(0, 0, 50, 50));
    auto *b = probe(viewport, Rect2(100, 0, 50, 50));
    a->set_focus_mode(Control::FocusMode::Click);
    b->set_focus_mode(Control::FocusMode::None);
    click({10, 10});
    EXPECT_EQ(viewport->focus_owner(), a);
    // b takes no focus, and clicking it does not take the focus away from a either.
    click({110, 10});
    EXPECT_EQ(viewport->focus_owner(), a);
}

TEST_F(DispatchTest, AModalSwallowsClicksBesideIt) {
    auto *button = probe(viewport, Rect2(0, 0, 50, 50));
    auto *dialog = probe(viewport, Rect2(200, 200, 100, 100));
    auto *unhandled = t.root()->create_child<UnhandledListener>("Unhandled");
    viewport->push_modal(dialog);
    // Falls on the button but beside the dialog. The modal uses it up: neither the button nor the
    // unhandled stage sees it.
    click({10, 10});
    click({210, 210});
    EXPECT_TRUE(button->clicks.empty());
    EXPECT_EQ(dialog->clicks.size(), 1u);
    EXPECT_EQ(unhandled->seen, 0);
}

TEST_F(DispatchTest, WhilePausedOnlyControlsThatRunWhenPausedGetInput) {
    auto *game = probe(viewport, Rect2(0, 0, 100, 100));
    auto *menu_layer = viewport->create_child<CanvasLayer>("Menu");
    auto *menu = probe(menu_layer, Rect2(200, 0, 100, 100));
    // Set on the layer alone; the menu probe inside takes the mode over from its parent, while
    // game keeps the default and falls silent in the pause.
    menu_layer->set_process_mode(Node::ProcessMode::ALWAYS);
    t.tree().set_pause(true);
    click({10, 10});
    click({210, 10});
    EXPECT_TRUE(game->clicks.empty());
    EXPECT_EQ(menu->clicks.size(), 1u);
}

TEST_F(DispatchTest, InjectedEventsAreHitTestedLikeRealOnes) {
    auto *target = probe(viewport, Rect2(100, 100, 50, 50));
    EXPECT_EQ(viewport->control_at({120, 120}), target);
    InputEventMouseButton mb;
    mb.button_index = MouseButton::Left;
    // global_position is left unset: the hit test works from position alone. The target starts at
    // (100, 100), so it records (20, 30).
    mb.position = {120, 130};
    mb.pressed = true;
    mb.device = InputEvent::DEVICE_ID_EMULATION;  // from a touch
    // Called on the viewport directly, so the tree's other input stages are passed by. The result
    // says whether a control took the event.
    EXPECT_TRUE(viewport->gui_input_event(mb));
    EXPECT_EQ(target->clicks, (std::vector<Vector2>{{20, 30}}));
}
