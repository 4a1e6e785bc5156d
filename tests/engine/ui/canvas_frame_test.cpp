// Draw order of a frame without GL: layers by number wherever they sit in the tree, z-index
// inside a layer, tree order last; hidden items and layers drop out with their children.
#include "engine/render/canvas_frame.h"

#include "engine/render/canvas_layer.h"
#include "engine/ui/color_rect.h"
#include "gui_fixture.h"

using namespace engine;

using CanvasFrameTest = ui_test::GuiTest;

TEST_F(CanvasFrameTest, NestedLayersDrawByTheirOwnNumberAndZOrdersInsideALayer) {
    auto *base = add<ColorRect>(viewport);
    base->set_name("Base");
    auto *raised = add<ColorRect>(viewport);
    raised->set_name("Raised");
    raised->set_z_index(220);
    auto *later = add<ColorRect>(viewport);
    later->set_name("Later");
    auto *hud = add<CanvasLayer>(viewport);
    hud->set_layer(350);
    auto *hud_rect = add<ColorRect>(hud);
    hud_rect->set_name("Hud");
    // A layer inside the HUD's items, with a lower number: drawn before the HUD.
    auto *nested = add<CanvasLayer>(hud_rect);
    nested->set_layer(210);
    auto *nested_rect = add<ColorRect>(nested);
    nested_rect->set_name("Nested");
    nested_rect->set_position(Vector2(5, 5));
    hud_rect->set_position(Vector2(100, 100));
    auto *hidden_layer = add<CanvasLayer>(viewport);
    hidden_layer->set_layer(600);
    add<ColorRect>(hidden_layer)->set_name("Gone");
    hidden_layer->set_visible(false);
    auto *hidden = add<ColorRect>(viewport);
    hidden->set_name("Hidden");
    add<ColorRect>(hidden)->set_name("HiddenChild");
    hidden->hide();

    std::vector<std::string> order;
    std::vector<CanvasFrame::Item> items = CanvasFrame::collect(viewport);
    for (auto &item : items) order.push_back(item.item->name());
    EXPECT_EQ(order, (std::vector<std::string>{"Base", "Later", "Raised", "Nested", "Hud"}));
    // A nested layer starts a new canvas: its items do not take the HUD item's transform.
    for (auto &item : items) {
        if (item.item == nested_rect) {
            EXPECT_EQ(item.transform.origin, Vector2(5, 5));
        }
    }
}

TEST_F(CanvasFrameTest, ModulateMultipliesDownTheTreeAndSelfModulateStaysOnTheItem) {
    auto *parent = add<ColorRect>(viewport);
    parent->set_modulate(Color(1, 1, 1, 0.5f));
    parent->set_self_modulate(Color(1, 0, 0, 1));
    auto *child = add<ColorRect>(parent);
    child->set_modulate(Color(0.5f, 1, 1, 1));
    auto items = CanvasFrame::collect(viewport);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].modulate, Color(1, 0, 0, 0.5f));
    EXPECT_EQ(items[1].modulate, Color(0.5f, 1, 1, 0.5f));
}
