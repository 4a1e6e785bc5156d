// Every node kind a course, page or module scene holds is known to the class registry, each area
// registering its own, so such scenes pack, store and instance with their settings.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/timer.h"
#include "engine/physics/area_3d.h"
#include "engine/render/canvas_layer.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/progress_bar.h"
#include "support/test_tree.h"

namespace {

using namespace engine;

// For each name the registry must know the class, confirm an ancestor, build a node, and recognise
// the built object as that same class.
TEST(AreaClasses, EveryAreaRegistersTheKindsScenesHold) {
    const ClassDB &db = ClassDB::instance();
    struct Kind {
        const char *name;
        // An ancestor at any distance satisfies is_parent_class, so the name here need not be the
        // direct parent.
        const char *base;
    };
    const Kind kinds[] = {
        {"Node3D", "Node"},
        {"Timer", "Node"},
        {"MeshInstance3D", "Node3D"},
        {"Camera3D", "Node3D"},
        {"DirectionalLight3D", "Node3D"},
        {"Label3D", "Node3D"},
        {"CPUParticles3D", "Node3D"},
        {"StaticBody3D", "Node3D"},
        {"RigidBody3D", "Node3D"},
        {"AnimatableBody3D", "Node3D"},
        {"Area3D", "Node3D"},
        {"CollisionShape3D", "Node3D"},
        {"AnimationPlayer", "Node"},
        {"AudioStreamPlayer", "Node"},
        {"AudioStreamPlayer3D", "Node3D"},
        {"VideoStreamPlayer", "Node"},
        {"CanvasLayer", "Node"},
        {"Control", "CanvasItem"},
        {"Label", "Control"},
        {"Button", "BaseButton"},
        {"CheckBox", "Button"},
        {"OptionButton", "Button"},
        {"LineEdit", "Control"},
        {"TextureRect", "Control"},
        {"ColorRect", "Control"},
        {"ProgressBar", "Range"},
        {"HSlider", "Range"},
        {"SpinBox", "Range"},
        {"VBoxContainer", "Container"},
        {"HBoxContainer", "Container"},
        {"GridContainer", "Container"},
        {"MarginContainer", "Container"},
        {"CenterContainer", "Container"},
        {"PanelContainer", "Container"},
        {"ScrollContainer", "Container"},
        {"SubViewportContainer", "Container"},
        {"Panel", "Control"},
        {"VideoPlayer", "Control"},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.name);
        // An ASSERT ends the whole test, so after the first unknown class the later kinds are not
        // tried; the trace names the one that failed.
        ASSERT_TRUE(db.class_exists(k.name));
        EXPECT_TRUE(db.is_parent_class(k.name, k.base));
        // The registry gives a raw pointer that the caller has to delete.
        std::unique_ptr<Node> made(db.instantiate_node(k.name));
        ASSERT_TRUE(made);
        // Compares registry entries and not just names of ancestors, so a factory that built a
        // base class in place of the named one would be caught.
        EXPECT_EQ(db.class_of(*made), db.find(k.name));
    }
}

// Builds a page from several areas' nodes, gives them settings, sends the page through the packed
// byte form and reads each setting from the new tree.
TEST(AreaClasses, APageOfControlsSurvivesPackingWithItsSettings) {
    velmora::test::TestTree t;
    auto page = std::make_unique<Control>();
    page->set_name("Page");
    page->set_anchors_preset(Control::PRESET_FULL_RECT);
    auto *layer = page->create_child<CanvasLayer>("Cover");
    layer->set_layer(600);
    auto *shade = new ColorRect(Color(0, 0, 0, 0.5f));
    shade->set_name("Shade");
    layer->add_child(shade);
    auto *column = page->create_child<VBoxContainer>("Column");
    auto *title = new Label("Results");
    title->set_name("Title");
    column->add_child(title);
    auto *next = new Button("NEXT");
    next->set_name("NextButton");
    next->set_focus_mode(Control::FocusMode::All);
    next->set_disabled(true);
    column->add_child(next);
    auto *bar = column->create_child<ProgressBar>("ProgressBar");
    bar->set_max(100);
    bar->set_value(42);
    bar->set_show_percentage(false);
    auto *sound = page->create_child<AudioStreamPlayer>("Click");
    sound->set_bus("SFX");
    // Packing leaves out nodes that the packed root does not own, so every node gets the page as
    // its owner, whatever its depth. One left off this list would be missing from the copy. The
    // casts give the list a single element type.
    for (Node *n :
         {static_cast<Node *>(layer), static_cast<Node *>(shade), static_cast<Node *>(column),
          static_cast<Node *>(title), static_cast<Node *>(next), static_cast<Node *>(bar),
          static_cast<Node *>(sound)})
        n->set_owner(page.get());

    PackedScene packed;
    ASSERT_EQ(packed.pack(page.get()), OK);
    // Only the result of saving is checked here; the copy below comes from bytes encoded and
    // decoded in memory, not from this file.
    ASSERT_EQ(packed.save("userdata://page.scn"), OK);
    PackedScene loaded;
    auto bytes = packed.encode();
    ASSERT_EQ(loaded.decode(bytes), OK);
    // The new tree belongs to the caller, and the unique_ptr deletes it even when a later ASSERT
    // leaves the test early.
    std::unique_ptr<Node> copy(loaded.instantiate());
    ASSERT_TRUE(copy);
    auto *copy_page = dynamic_cast<Control *>(copy.get());
    ASSERT_TRUE(copy_page);
    // The preset is checked through what it does: a full rectangle has its right and bottom
    // anchors at 1.
    EXPECT_FLOAT_EQ(copy_page->anchor(Side::Right), 1.0f);
    EXPECT_FLOAT_EQ(copy_page->anchor(Side::Bottom), 1.0f);
    // Paths are relative to the page, so finding a node by its path also shows that names and
    // nesting were kept.
    EXPECT_EQ(dynamic_cast<CanvasLayer *>(copy->get_node("Cover"))->layer(), 600);
    // 0.5 has an exact float form, so plain equality is enough.
    EXPECT_EQ(dynamic_cast<ColorRect *>(copy->get_node("Cover/Shade"))->color().a, 0.5f);
    EXPECT_EQ(dynamic_cast<Label *>(copy->get_node("Column/Title"))->text(), "Results");
    auto *copy_next = dynamic_cast<Button *>(copy->get_node("Column/NextButton"));
    ASSERT_TRUE(copy_next);
    EXPECT_EQ(copy_next->text(), "NEXT");
    EXPECT_TRUE(copy_next->is_disabled());
    EXPECT_EQ(copy_next->focus_mode(), Control::FocusMode::All);
    auto *copy_bar = dynamic_cast<ProgressBar *>(copy->get_node("Column/ProgressBar"));
    ASSERT_TRUE(copy_bar);
    EXPECT_EQ(copy_bar->value(), 42);
    EXPECT_FALSE(copy_bar->is_percentage_shown());
    EXPECT_EQ(dynamic_cast<AudioStreamPlayer *>(copy->get_node("Click"))->bus(), "SFX");
}

// Packing has to turn a link between two live nodes into data: a signal name and a path to the
// target. The test checks that stored form.
TEST(AreaClasses, AButtonPressConnectedByNameReachesItsPage) {
    // A page's own buttons connected in its scene, as the results panel's are.
    const ClassDB &db = ClassDB::instance();
    auto page = std::make_unique<Control>();
    page->set_name("Page");
    auto *timer = page->create_child<Timer>("Hold");
    // Both ends of the connection are owned by the page, so both nodes are part of what gets
    // packed.
    timer->set_owner(page.get());
    auto *button = page->create_child<Button>("Go");
    button->set_owner(page.get());
    // Signal and method are given as text and looked up in the registry; an OK result means both
    // names were accepted for these two objects.
    ASSERT_EQ(db.connect_signal(*button, "pressed", *timer, "stop"), OK);
    PackedScene packed;
    ASSERT_EQ(packed.pack(page.get()), OK);
    ASSERT_EQ(packed.connections().size(), 1u);
    EXPECT_EQ(packed.connections()[0].signal, "pressed");
    // The target is stored as its path from the page, which for a direct child is just its name.
    EXPECT_EQ(packed.connections()[0].target, "Hold");
}

}  // namespace
