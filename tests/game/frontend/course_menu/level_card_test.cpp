// A course card on its own: its content rules, its tap-or-drag mark and its highlight.
#include "game/frontend/course_menu/level_card.h"

#include <memory>

#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/ui/label.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/window_root.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

const engine::Color ACCENT(0.25f, 0.91f, 1.0f, 1.0f);

// A card gets its whole state through configure(), so these tests need a window and a tree but no
// LevelManager or registered game resources.
struct LevelCardTest : ::testing::Test {
    engine::WindowRoot *window = new engine::WindowRoot();
    test::TestTree t{std::unique_ptr<engine::Node>(window)};

    // Runs a frame after adding the card, so that it has entered the tree and been laid out before
    // a test reads its labels or position.
    LevelCard *add(LevelCard *card) {
        t.root()->add_child(card);
        t.step();
        return card;
    }
    static std::string shown(LevelCard *card, const char *name) {
        return card->label(name)->text();
    }
    // The pointer stays at the card's centre and only the relative motion varies, so a test
    // controls the path the card adds up without ever leaving the card.
    void move(LevelCard *card, engine::Vector2 relative) {
        engine::InputEventMouseMotion motion;
        motion.position = motion.global_position = card->global_rect().center();
        motion.relative = relative;
        motion.button_mask = 1;
        t.tree().dispatch_input(motion);
    }
};

TEST_F(LevelCardTest, StatusLockAndFocusFollowTheCourseState) {
    struct Case {
        bool unlocked, completed, bonus, available;
        const char *status;
        bool overlay;
        const char *lock;
        bool disabled;
    };
    // The rows fix which rule wins: a cleared course reads CLEARED even if it is the bonus one,
    // and an unavailable bonus course keeps the status BONUS while its overlay says SOON.
    for (const Case &c : std::initializer_list<Case>{
             {false, false, false, true, "LOCKED", true, "LOCKED", true},
             {true, false, false, true, "READY", false, "", false},
             {true, true, false, true, "CLEARED", false, "", false},
             {false, false, true, false, "BONUS", true, "SOON", true},
             {true, false, true, true, "BONUS", false, "", false},
             {true, true, true, true, "CLEARED", false, "", false},
         }) {
        auto *card = add(new LevelCard());
        card->configure(c.bonus ? 37 : 7, c.bonus ? "ZodIraVud" : "Lanterns", nullptr, c.unlocked,
                        c.completed, "--:--.---", "EASY", ACCENT, c.bonus, c.available);
        EXPECT_EQ(shown(card, "StatusLabel"), c.status);
        EXPECT_EQ(card->locked_overlay()->is_visible(), c.overlay) << c.status;
        if (c.overlay) {
            EXPECT_EQ(shown(card, "LockLabel"), c.lock);
        }
        EXPECT_EQ(card->is_disabled(), c.disabled) << c.status;
        // A locked card must not take keyboard focus, so its focus mode is All exactly when the
        // course is unlocked.
        EXPECT_EQ(card->focus_mode() == engine::Control::FocusMode::All, c.unlocked);
        EXPECT_EQ(shown(card, "NumberLabel"), c.bonus ? "Bonus" : "07");
        EXPECT_EQ(card->get_meta("level").as_int(0), c.bonus ? 37 : 7);
        card->free();
    }
}

// Configuring and selecting come before the card is in the tree, so it has to keep the values and
// apply them on entry. Empty strings fall back to "EASY" and "--:--.---", and the title is put in
// capitals while the tooltip keeps its spelling.
TEST_F(LevelCardTest, ACardConfiguredBeforeItEntersShowsItsContentOnEntry) {
    auto *card = new LevelCard();
    card->configure(3, "Lanterns", nullptr, true, false, "", "", ACCENT);
    card->set_selected(true);
    add(card);
    EXPECT_EQ(shown(card, "TitleLabel"), "LANTERNS");
    EXPECT_EQ(shown(card, "DifficultyLabel"), "EASY");
    EXPECT_EQ(shown(card, "BestLabel"), "--:--.---");
    EXPECT_EQ(shown(card, "NumberLabel"), "03");
    EXPECT_EQ(card->tooltip_text(), "03  Lanterns");
}

TEST_F(LevelCardTest, FourteenPixelsOfPathMakeADragAndTheMarkIsConsumedOnce) {
    auto *card = add(new LevelCard());
    card->configure(1, "Lanterns", nullptr, true, false, "", "", ACCENT);
    struct Case {
        std::vector<engine::Vector2> moves;
        bool tap;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{{13.9f, 0}}, true},
             {{{14, 0}}, false},
             {{{7, 0}, {-7, 0}}, false},  // the path counts, not the distance
         }) {
        // One card serves the three cases, so each starts by clearing whatever mark is left.
        card->consume_tap();
        for (engine::Vector2 relative : c.moves) move(card, relative);
        EXPECT_EQ(card->consume_tap(), c.tap);
        EXPECT_TRUE(card->consume_tap()) << "the mark is cleared once read";
    }
}

TEST_F(LevelCardTest, OnlyAnEnabledCardHighlightsAndGrowsUnderThePointer) {
    for (bool unlocked : {true, false}) {
        auto *card = add(new LevelCard());
        card->configure(2, "Lanterns", nullptr, unlocked, false, "", "", ACCENT);
        t.step();
        std::vector<int> highlighted;
        // The callback holds a reference to the local vector, so the card is freed at the end of
        // the same pass, before the vector goes away.
        card->highlighted.connect([&](int level) { highlighted.push_back(level); });
        // Delivers the enter notification directly, so even a disabled card gets it and has to
        // ignore it by its own rule.
        card->notification(engine::NOTIFICATION_MOUSE_ENTER);
        t.advance(0.3);
        EXPECT_EQ(highlighted.size(), unlocked ? 1u : 0u);
        EXPECT_FLOAT_EQ(card->scale().x, unlocked ? LevelCard::HOVER_SCALE : 1.0f);
        // Selection enlarges a locked card too, and on an unlocked card that is still hovered its
        // scale replaces the hover scale.
        card->set_selected(true);
        t.advance(0.3);
        EXPECT_FLOAT_EQ(card->scale().x, LevelCard::SELECTED_SCALE);
        card->free();
    }
}

}  // namespace
}  // namespace velmora
