// The window presenter on a real (offscreen) window: the root follows the window's drawable size,
// so a full-rect page is laid out at the window's size, and the root is drawn every frame.
#include "engine/ui/window_presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/ui/control.h"
#include "engine/ui/window_root.h"
#include "support/test_tree.h"

using namespace engine;
using velmora::test::TestTree;

TEST(WindowPresenter, FitsTheRootToTheWindowSoAPageFillsIt) {
    RenderContextOptions options;
    options.width = 320;
    options.height = 200;
    options.hidden = true;
    std::string error;
    std::unique_ptr<WindowPresenter> window = WindowPresenter::open(options, error);
    if (!window) GTEST_SKIP() << "no window here: " << error;
    const int width = window->context().drawable_width();
    const int height = window->context().drawable_height();
    // Otherwise a root left at its design size would pass.
    ASSERT_NE(width, WindowRoot::DEFAULT_WIDTH);

    auto *root = new WindowRoot();
    root->set_update_mode(SubViewport::UpdateMode::Disabled);
    TestTree t{std::unique_ptr<Node>(root)};
    auto *page = new Control();
    page->set_anchors_preset(Control::PRESET_FULL_RECT);
    t.root()->add_child(page);
    t.tree().set_current_scene(page);

    window->fit(*root);
    t.step();
    window->present(*root);
    EXPECT_EQ(root->get_width(), width);
    EXPECT_EQ(root->get_height(), height);
    EXPECT_EQ(root->get_update_mode(), SubViewport::UpdateMode::Always);
    EXPECT_EQ(page->size(), Vector2(float(width), float(height)));
}
