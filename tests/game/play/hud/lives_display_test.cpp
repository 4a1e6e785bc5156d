// The lives row: one picture per life up to ten, then one picture and the count; hidden at
// zero; the picture rendered once from the ball's own mesh; 98 px in from the corner.
#include "game/play/hud/lives_display.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/ui/box_container.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"
#include "game/play/ball.h"
#include "game/play/play_scenes.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

// Drives a LivesDisplay through set_lives and set_player_mesh and reads the result back from the
// nodes it builds. SetUp gives each test a 1280 by 720 viewport, a host control that fills it and
// a new row inside the host. After a change of the count the tests step the tree once before they
// look at the row's children, visibility or position. The raw pointers only point into the tree,
// which holds the nodes once they are added.
class LivesDisplayTest : public test::TreeTest {
protected:
    void SetUp() override {
        gui = root()->create_child<engine::GuiViewport>("Gui");
        gui->set_size(engine::Vector2(1280, 720));
        host = gui->create_child<engine::Control>("Root");
        host->set_anchors_preset(engine::Control::PRESET_FULL_RECT);
        row = new LivesDisplay();
        host->add_child(row);
        step();
    }

    // Counts by type, so the count label, a sibling of the pictures, is left out of the total.
    int pictures() const {
        int n = 0;
        for (engine::Node *child : row->row()->children())
            if (dynamic_cast<engine::TextureRect *>(child)) ++n;
        return n;
    }
    engine::Label *count() const {
        // Null when the row has no such node, and the first test reads that null as "no label".
        return dynamic_cast<engine::Label *>(row->row()->get_node("LifeCount"));
    }

    engine::GuiViewport *gui = nullptr;
    engine::Control *host = nullptr;
    LivesDisplay *row = nullptr;
};

TEST_F(LivesDisplayTest, UpToTenLivesArePicturesAboveThatOnePictureAndTheCount) {
    struct Case {
        int lives;
        int pictures;
        const char *count;  // null: no label
    };
    // The cases sit on both sides of the switch at ten and end with the largest 32-bit int.
    // \xC3\x97 is the multiplication sign in UTF-8; the space after it also ends the hex escape,
    // which would otherwise swallow the digits.
    for (const Case &c : std::initializer_list<Case>{{3, 3, nullptr},
                                                     {10, 10, nullptr},
                                                     {11, 1, " \xC3\x97 11"},
                                                     {2147483647, 1, " \xC3\x97 2147483647"}}) {
        row->set_lives(c.lives);
        step();
        SCOPED_TRACE(c.lives);
        EXPECT_TRUE(row->is_visible());
        EXPECT_EQ(pictures(), c.pictures);
        // An ASSERT, because the next check dereferences count() whenever a label is expected.
        ASSERT_EQ(count() != nullptr, c.count != nullptr);
        if (c.count) EXPECT_EQ(count()->text(), c.count);
        EXPECT_NE(row->row()->get_node("LifeBall0"), nullptr);
        EXPECT_EQ(row->tooltip_text(), std::to_string(c.lives) + " lives remaining");
    }
}

TEST_F(LivesDisplayTest, NoLivesEmptyAndHideTheRowUntilLivesCountAgain) {
    row->set_lives(4);
    step();
    row->set_lives(0);
    step();
    EXPECT_FALSE(row->is_visible());
    EXPECT_EQ(row->row()->child_count(), 0);
    // Going back from zero must both show the row again and refill it; a row that stayed hidden
    // would still pass the picture count.
    row->set_lives(3);
    step();
    EXPECT_TRUE(row->is_visible());
    EXPECT_EQ(pictures(), 3);
}

TEST_F(LivesDisplayTest, TheRowKeepsItsOuterEdge98PixelsFromTheCornerWhateverTheCount) {
    // One picture, seven pictures and a picture with a count differ in width, so the row must
    // shift left as it grows: its right edge stays at 1280 - 98 = 1182.
    for (int lives : {1, 7, 12}) {
        row->set_lives(lives);
        step();
        const float right = row->position().x + row->size().x;
        EXPECT_NEAR(right, host->size().x - LivesDisplay::SIDE_OFFSET, 0.5f) << lives;
        EXPECT_FLOAT_EQ(row->position().y, LivesDisplay::TOP_OFFSET);
    }
    // Mirrored for an interface that reads right to left.
    host->set_layout_direction(engine::Control::LayoutDirection::RightToLeft);
    // The outer edge is now the left one, so position().x is compared as it is, without the width.
    row->set_lives(4);
    step();
    EXPECT_NEAR(row->position().x, LivesDisplay::SIDE_OFFSET, 0.5f);
}

TEST_F(LivesDisplayTest, TheBallPictureIsRenderedOnceFromTheBallsOwnMeshAndShared) {
    // The player never enters the tree; the unique_ptr frees it at the end of the test body,
    // before the fixture's tree goes.
    std::unique_ptr<engine::Node> player(PlayScenes::build_player());
    auto *ball = player->find_child_of_type<Ball>();
    ASSERT_NE(ball, nullptr);
    row->set_player_mesh(player.get());
    engine::SubViewport *preview = row->preview();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->name(), "LifeBallPreview");
    EXPECT_EQ(preview->parent(), row);
    EXPECT_EQ(preview->get_width(), 80);
    // One frame, once the copy of the ball is in the view's world (headless, none is drawn).
    EXPECT_EQ(preview->get_update_mode(), engine::SubViewport::UpdateMode::Disabled);
    step();
    EXPECT_EQ(preview->get_update_mode(), engine::SubViewport::UpdateMode::Once);
    EXPECT_TRUE(preview->get_transparent_background());
    auto *copy = dynamic_cast<engine::MeshInstance3D *>(preview->get_node("Ball"));
    ASSERT_NE(copy, nullptr);
    // The copy has to refer to the same mesh and override material as the ball, not merely to
    // similar ones.
    EXPECT_EQ(copy->get_mesh(), ball->mesh()->get_mesh());
    EXPECT_EQ(copy->get_material_override(), ball->mesh()->get_material_override());

    row->set_lives(3);
    step();
    for (int i = 0; i < 3; ++i) {
        auto *picture = dynamic_cast<engine::TextureRect *>(
            row->row()->get_node("LifeBall" + std::to_string(i)));
        ASSERT_NE(picture, nullptr);
        // Every picture shows the one shared texture, so more lives cost no further render.
        EXPECT_EQ(picture->texture(), row->ball_picture());
    }
    EXPECT_NE(row->ball_picture(), nullptr);
}

TEST_F(LivesDisplayTest, ABallWithoutAMeshLeavesThePicturesEmpty) {
    std::unique_ptr<engine::Node> player(PlayScenes::build_player());
    // The mesh is taken away before the row sees the player, so no preview is made, yet the number
    // of pictures still follows the lives.
    player->find_child_of_type<Ball>()->mesh()->set_mesh(nullptr);
    row->set_player_mesh(player.get());
    EXPECT_EQ(row->preview(), nullptr);
    row->set_lives(2);
    step();
    EXPECT_EQ(pictures(), 2);
    EXPECT_EQ(row->ball_picture(), nullptr);
}

}  // namespace
}  // namespace velmora
