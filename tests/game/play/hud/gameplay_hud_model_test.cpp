// The HUD's rules without a tree: lives and failure, the panel states and their guards, the
// panel's texts for each kind of run, the focus ring and the touch-control rule.
#include "game/play/hud/gameplay_hud_model.h"

#include <cstdint>
#include <initializer_list>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using State = GameplayHudModel::State;

// Follows a run of five lives to its failure, past it and back. Failing also switches gameplay
// off, and restoring undoes both together.
TEST(GameplayHudModel, TheLastLifeFailsTheRunAndLaterLossesChangeNothing) {
    GameplayHudModel model;
    model.configure_lives(5);
    // The result says whether the run goes on, not whether a life was taken: calls one to four
    // return true, and the fifth takes the last life but returns false.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(model.consume_life()) << i;
    EXPECT_EQ(model.remaining_lives(), 1);
    EXPECT_FALSE(model.consume_life());
    EXPECT_TRUE(model.run_failed());
    EXPECT_FALSE(model.gameplay_enabled());
    EXPECT_EQ(model.remaining_lives(), 0);
    // A loss after the failure must not push the count below zero.
    EXPECT_FALSE(model.consume_life());
    EXPECT_EQ(model.remaining_lives(), 0);

    // The count returns to the number given to configure_lives, here 5.
    model.restore_lives();
    EXPECT_FALSE(model.run_failed());
    EXPECT_TRUE(model.gameplay_enabled());
    EXPECT_EQ(model.remaining_lives(), 5);
}

TEST(GameplayHudModel, NoStartingLivesMeansUnlimited) {
    GameplayHudModel model;
    // Zero and a negative number both mean unlimited. The same model is configured twice, so the
    // second round also checks that configuring again works.
    for (int starting : {0, -3}) {
        model.configure_lives(starting);
        EXPECT_TRUE(model.unlimited_lives()) << starting;
        for (int i = 0; i < 50; ++i) ASSERT_TRUE(model.consume_life());
        EXPECT_FALSE(model.run_failed());
    }
}

// Walks one model through the whole life of the panel. The calls come in pairs, opening and
// opened, overlay_opened and overlay_closed, closing and closed, and between the two halves of a
// pair the guards checked here refuse.
TEST(GameplayHudModel, EveryActionIsRefusedWhileAnotherIsUnderWay) {
    GameplayHudModel model;
    model.configure_lives(5);
    EXPECT_EQ(model.state(), State::Playing);
    // Resuming and leaving are actions of the open panel, so plain play refuses both.
    EXPECT_FALSE(model.may_resume());
    EXPECT_FALSE(model.may_leave());

    model.opening();
    EXPECT_EQ(model.state(), State::Opening);
    for (bool allowed : {model.may_toggle_pause(), model.may_open(), model.may_resume(),
                         model.may_leave(), model.may_open_overlay()})
        EXPECT_FALSE(allowed);
    model.opened();
    EXPECT_EQ(model.state(), State::Paused);
    EXPECT_TRUE(model.may_toggle_pause());
    EXPECT_TRUE(model.may_resume());
    // Continuing needs a failed run as well as an open panel.
    EXPECT_FALSE(model.may_continue());  // the run has not failed

    model.overlay_opened();
    EXPECT_EQ(model.state(), State::Overlay);
    EXPECT_FALSE(model.may_toggle_pause());
    EXPECT_FALSE(model.may_leave());
    // The overlay state has to end before the panel starts to close, or the two would overlap.
    model.overlay_closed();

    model.closing();
    EXPECT_EQ(model.state(), State::Closing);
    EXPECT_FALSE(model.may_toggle_pause());
    model.closed();
    EXPECT_EQ(model.state(), State::Playing);
}

TEST(GameplayHudModel, TheFailurePanelOffersTheContinueUntilAnAdvertIsPending) {
    GameplayHudModel model;
    model.configure_lives(1);
    model.consume_life();
    // The run has failed, but the state is GameplayOff until the panel is open. Only opened()
    // below turns it into Failed.
    EXPECT_EQ(model.state(), State::GameplayOff);
    EXPECT_FALSE(model.may_toggle_pause());  // the pause key is off after a failure
    model.opening();
    model.opened();
    EXPECT_EQ(model.state(), State::Failed);
    EXPECT_FALSE(model.may_resume());
    EXPECT_TRUE(model.may_continue());
    // While the advert is pending the player can neither ask for a second one nor leave the page.
    model.reward_requested();
    EXPECT_EQ(model.state(), State::RewardPending);
    EXPECT_FALSE(model.may_continue());
    EXPECT_FALSE(model.may_leave());
    // An advert without a reward goes back to Failed, from where another request is possible, as
    // the next call shows.
    model.reward_answered(false);
    EXPECT_EQ(model.state(), State::Failed);
    model.reward_requested();
    // An earned reward restores the lives but leaves the panel open, so the state is Paused and
    // not Playing. The count is the starting number, 1 here.
    model.reward_answered(true);
    EXPECT_EQ(model.state(), State::Paused);
    EXPECT_TRUE(model.may_resume());
    EXPECT_EQ(model.remaining_lives(), 1);
}

TEST(GameplayHudModel, ALeaveThatDidNotHappenGivesGameplayBackAndUnlocksTheActions) {
    GameplayHudModel model;
    model.configure_lives(5);
    model.opening();
    model.opened();
    model.leaving();
    EXPECT_EQ(model.state(), State::Leaving);
    // Lifting the pause and switching gameplay off do not end the leave. The state stays Leaving,
    // and the panel cannot open, until leave_failed is called.
    model.leave_lifted();
    model.set_gameplay_enabled(false);  // a return switches gameplay off first
    EXPECT_EQ(model.state(), State::Leaving);
    EXPECT_FALSE(model.may_open());
    // Gameplay was switched off just above, so the argument has to carry the value to give back:
    // true leads to Playing.
    model.leave_failed(true);
    EXPECT_EQ(model.state(), State::Playing);
    EXPECT_TRUE(model.may_open());
}

TEST(GameplayHudModel, ThePausePanelSaysWhatKindOfRunItIs) {
    // One row holds what goes in (kind and level) and everything expected out. The rows are filled
    // by position, so the field order must match them.
    struct Case {
        HudRunKind kind;
        int level;
        const char *level_line, *resume, *restart, *leave, *subtitle, *hint;
        std::uint32_t accent;
        bool world_times;
    };
    const char *paused = "RUN PAUSED  /  TIMER STOPPED";
    // The list type is written out because a loop cannot deduce it from nested braces.
    for (const Case &c : std::initializer_list<Case>{
             {HudRunKind::FixedCourse, 7, "LEVEL 07", "RESUME", "RESTART LEVEL", "MAIN MENU",
              paused, "", 0x41e9ff, true},
             {HudRunKind::BonusCourse, 37, "BONUS B1", "RESUME", "RESTART LEVEL", "MAIN MENU",
              paused, "", 0xffd166, true},
             {HudRunKind::Practice, 0, "PRACTICE", "RESUME", "RESTART LEVEL", "MAIN MENU", paused,
              "", 0x41e9ff, false},
             {HudRunKind::CommunityCourse, 0, "COMMUNITY LEVEL", "RESUME", "RESTART LEVEL",
              "BACK TO COMMUNITY", paused, "", 0x41e9ff, true},
             {HudRunKind::EditorTestToEditor, 0, "EDITOR TEST", "RESUME TEST", "RESTART TEST",
              "BACK TO EDITOR", "TEST PAUSED",
              "Your draft is kept. Return to the editor to keep building.", 0x41e9ff, false},
             {HudRunKind::EditorTestToLibrary, 0, "LEVEL TEST", "RESUME TEST", "RESTART TEST",
              "BACK TO COMMUNITY", "TEST PAUSED",
              "Your creation is saved. Return to My Creations to manage it.", 0x41e9ff, false}}) {
        HudPanelInput in;
        in.kind = c.kind;
        in.level = c.level;
        in.starting_lives = 5;
        // An advert is on offer in every row, so continue_shown staying false below shows that the
        // failure decides and not the advert.
        in.reward_available = true;
        const HudPanelTexts t = GameplayHudModel::panel_texts(in);
        SCOPED_TRACE(c.level_line);
        EXPECT_EQ(t.level_line, c.level_line);
        EXPECT_EQ(t.resume, c.resume);
        EXPECT_EQ(t.restart, c.restart);
        EXPECT_EQ(t.leave, c.leave);
        EXPECT_EQ(t.subtitle, c.subtitle);
        EXPECT_EQ(t.hint, c.hint);
        // The expected flag is worked out from the row's own hint, so a row cannot contradict
        // itself.
        EXPECT_EQ(t.hint_shown, *c.hint != '\0');
        EXPECT_EQ(t.accent, engine::Color::from_rgb24(c.accent));
        EXPECT_EQ(t.world_times_shown, c.world_times);
        EXPECT_TRUE(t.resume_shown);
        EXPECT_FALSE(t.continue_shown);  // never before a failure
        EXPECT_TRUE(t.icon_shown);
        // The best time and the world times are separate choices: practice shows the best block
        // but has no world times, while both editor tests show neither.
        EXPECT_EQ(t.best_block_shown, c.kind != HudRunKind::EditorTestToEditor &&
                                          c.kind != HudRunKind::EditorTestToLibrary);
    }
}

// The offer needs an available advert and a run that is not an editor test. The last two rows have
// an advert available and still expect no offer.
TEST(GameplayHudModel, TheFailurePanelOffersTheAdvertOnlyOutsideEditorTests) {
    struct Case {
        HudRunKind kind;
        bool available;
        bool offer;
        const char *hint;
    };
    for (const Case &c : std::initializer_list<Case>{
             {HudRunKind::FixedCourse, true, true,
              "Complete the video to return to your last checkpoint with 5 lives."},
             {HudRunKind::FixedCourse, false, false,
              "Restart the level to try again with all your lives."},
             {HudRunKind::BonusCourse, false, false,
              "Restart the level to try again with all your lives."},
             {HudRunKind::EditorTestToEditor, true, false,
              "Restart the test or return to the editor. Your draft is kept."},
             {HudRunKind::EditorTestToLibrary, true, false,
              "Restart the test or return to My Creations. Your draft is kept."}}) {
        HudPanelInput in;
        in.kind = c.kind;
        in.level = c.kind == HudRunKind::BonusCourse ? 37 : 1;
        in.starting_lives = 5;
        in.run_failed = true;
        in.reward_available = c.available;
        const HudPanelTexts t = GameplayHudModel::panel_texts(in);
        SCOPED_TRACE(c.hint);
        EXPECT_EQ(t.subtitle, "NO LIVES REMAINING");
        // The failure colour replaces the accent of the run: a bonus course has 0xffd166 while
        // paused and 0xff6478 here.
        EXPECT_EQ(t.accent, engine::Color::from_rgb24(0xff6478));  // whatever the kind of run
        EXPECT_FALSE(t.resume_shown);
        EXPECT_FALSE(t.icon_shown);
        EXPECT_FALSE(t.best_block_shown);
        EXPECT_EQ(t.continue_shown, c.offer);
        EXPECT_EQ(t.hint, c.hint);
        // The offer text is filled in even in rows where the button is not shown, so callers must
        // go by continue_shown. Its number comes from starting_lives.
        EXPECT_EQ(t.continue_offer, "RECOVER 5 LIVES\nWATCH A VIDEO");
    }
}

TEST(GameplayHudModel, TheFocusRingTakesTheShownButtonsInItsOwnOrder) {
    using B = HudButton;
    struct Case {
        // The flags carry no names, so their position alone says which button is meant. In the
        // second row the third flag is false, and Resume drops out of the ring.
        std::vector<bool> shown;  // continue, restart, resume, return, world top ten
        std::vector<B> ring;
    };
    for (const Case &c : std::initializer_list<Case>{
             {{false, true, true, true, true}, {B::Restart, B::Resume, B::Return, B::WorldTimes}},
             {{true, true, false, true, true}, {B::Continue, B::Restart, B::Return, B::WorldTimes}},
             {{false, true, false, true, false}, {B::Restart, B::Return}},
             {{false, false, false, true, false}, {B::Return}}})
        EXPECT_EQ(GameplayHudModel::focus_ring(c.shown), c.ring);
}

TEST(GameplayHudModel, TouchControlsShowOnTouchPlatformsWithoutOtherInput) {
    struct Case {
        // Five inputs and then the expected answer, filled by position in each row.
        bool touch_platform, external, always, hidden, pause_open, shown;
    };
    for (const Case &c : std::initializer_list<Case>{
             {false, false, false, false, false, false},  // desktop: never
             {true, false, false, false, false, true},
             {true, true, false, false, false, false},  // a controller hides them
             {true, true, true, false, false, true},    // unless always visible
             {true, false, true, true, false, false},   // hidden wins
             {true, false, false, false, true, false}}) {
        HudTouchInput in;
        in.touch_platform = c.touch_platform;
        in.external_input = c.external;
        in.touch_always_visible = c.always;
        in.touch_hidden = c.hidden;
        in.pause_open = c.pause_open;
        // The streamed flags identify a failing row: the third one prints 11100.
        EXPECT_EQ(GameplayHudModel::touch_controls_shown(in), c.shown)
            << c.touch_platform << c.external << c.always << c.hidden << c.pause_open;
    }
    // The checks from here on change one object step by step, so each setting stays in force for
    // the later ones. The defaults alone show the pause button.
    HudTouchInput desktop;
    EXPECT_TRUE(GameplayHudModel::pause_button_shown(desktop));
    desktop.touch_hidden = true;
    EXPECT_FALSE(GameplayHudModel::pause_button_shown(desktop));
    // touch_hidden is still true at this point, and the button comes back only because the setting
    // is now ignored.
    desktop.settings_present = false;  // without settings the setting does not count
    EXPECT_TRUE(GameplayHudModel::pause_button_shown(desktop));
    // With gameplay off the button goes, whatever the settings say.
    desktop.gameplay_enabled = false;
    EXPECT_FALSE(GameplayHudModel::pause_button_shown(desktop));
}

TEST(GameplayHudModel, TimesShowZeroBeforeTheClockAndDashesWithoutABest) {
    // A time of zero or below counts as a clock not yet started. Otherwise the form is minutes,
    // seconds and thousandths: 61.5 becomes 1 minute, 1 second and 500.
    EXPECT_EQ(GameplayHudModel::running_time(0.0), "00:00.000");
    EXPECT_EQ(GameplayHudModel::running_time(-1.0), "00:00.000");
    EXPECT_EQ(GameplayHudModel::running_time(61.5), "01:01.500");
    EXPECT_EQ(GameplayHudModel::best_time(-1.0), "--:--.---");
    // Zero is not a valid best, so it gives dashes here while the running time shows zeros for the
    // same number.
    EXPECT_EQ(GameplayHudModel::best_time(0.0), "--:--.---");
    EXPECT_EQ(GameplayHudModel::best_time(12.25), "00:12.250");
}

}  // namespace
}  // namespace velmora
