// The first page of the game's start, opened by its path as the program does: it fills the
// window and shows the game's name, at the design size and at a smaller window.
#include <gtest/gtest.h>

#include "engine/resource/resource_loader.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/label.h"
#include "engine/ui/window_root.h"
#include "game/core/game_registration.h"
#include "game/frontend/startup_intro_stand_in.h"
#include "support/test_tree.h"

namespace {

using namespace engine;

TEST(StartupIntroStandIn, OpensByItsPathAndFillsTheWindow) {
    velmora::register_game_resources();
    ASSERT_TRUE(ResourceLoader::instance().exists(velmora::StartupIntroStandIn::PATH));
    auto *root = new WindowRoot();
    velmora::test::TestTree t{std::unique_ptr<Node>(root)};
    ASSERT_EQ(t.tree().change_scene_to_file(velmora::StartupIntroStandIn::PATH), OK);
    t.step();
    auto *page = dynamic_cast<velmora::StartupIntroStandIn *>(t.tree().current_scene());
    ASSERT_TRUE(page);
    auto *title = dynamic_cast<Label *>(page->get_node("Title"));
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Velmora");
    auto *sky = dynamic_cast<ColorRect *>(page->get_node("Sky"));
    ASSERT_TRUE(sky);
    EXPECT_GT(sky->color().b, sky->color().r);
    for (auto [width, height] : {std::pair{1280, 720}, std::pair{640, 360}}) {
        root->set_size(width, height);
        t.step();
        EXPECT_EQ(page->size(), Vector2(float(width), float(height)));
        EXPECT_EQ(sky->size(), page->size());
        EXPECT_EQ(title->size(), page->size());
    }
    EXPECT_FALSE(t.logged(LogLevel::Error));
}

}  // namespace
