// The course menu page opened by its path over the real course table, driven headless with
// synthetic pointer, key and action events through the window's input stages.
#include "game/frontend/course_menu/course_menu.h"

#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input_map.h"
#include "engine/io/translation_server.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/color_rect.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/window_root.h"
#include "game/core/game_registration.h"
#include "game/core/level_manager.h"
#include "game/core/scene_transition.h"
#include "game/frontend/course_menu/level_card.h"
#include "support/assets_without_course_scenes.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

using engine::Vector2;

// Checks the page's static carousel arithmetic by itself, with no window or tree. The literals it
// relies on are a left margin of 8, cards 226 wide and a spacing of 240 from one card to the next,
// and the tests on the open page below use the same numbers.
TEST(CourseMenuCarousel, GroupsSnapTargetsAndTheNearestCard) {
    struct Group {
        int level, group;
    };
    // The pairs sit on both sides of each group boundary, so a boundary moved by one course fails
    // here. Level 40 shows that group 3 does not end at course 37.
    for (auto [level, group] : std::initializer_list<Group>{
             {1, 0}, {12, 0}, {13, 1}, {24, 1}, {25, 2}, {36, 2}, {37, 3}, {40, 3}})
        EXPECT_EQ(CourseMenu::_difficulty_for_level(level), group) << level;

    // A 1000 px view: card n's centre is at 8 + 113 + 240 (n - 1).
    EXPECT_EQ(CourseMenu::scroll_target(1, 36, 1000, 7642), 0.0f);
    // Card 7 starts at 8 + 6 * 240 = 1448. Centring its 226 px in a 1000 px view leaves (1000 -
    // 226) / 2 = 387 on each side, so the target is 1061. Card 1 would give 8 - 387 = -379 by the
    // same sum, hence the clamp to 0 above.
    EXPECT_FLOAT_EQ(CourseMenu::scroll_target(7, 36, 1000, 7642), 8 + 6 * 240 - 387);
    // Unclamped this would be 8 + 35 * 240 - 387 = 8021, which is past the largest scroll of 7642,
    // so the limit is returned.
    EXPECT_FLOAT_EQ(CourseMenu::scroll_target(36, 36, 1000, 7642), 7642);
    // Card n's centre stands at 121 + 240 (n - 1); a 482 px view at 0 has its centre at 241,
    // exactly halfway between the first two cards: the later one.
    EXPECT_EQ(CourseMenu::nearest_card(0, 482, 36), 1);  // centre 241: halfway, the later
    // The view's centre is now 240.9, which is 119.9 from the first card's centre and 120.1 from
    // the second's. The result is a zero-based index, so callers add 1 to get a level.
    EXPECT_EQ(CourseMenu::nearest_card(0, 481.8f, 36), 0);
    // A scroll far past the row still yields the last valid index, 35 for 36 cards.
    EXPECT_EQ(CourseMenu::nearest_card(99999, 1000, 36), 35);
}

// Builds a tree with a LevelManager service for each test; a test then sets progress with
// complete() and shows the page with open(). Members are initialised in the order they are
// declared, so window has to stay above t, whose initialiser wraps that pointer and takes
// ownership of it.
struct CourseMenuTest : ::testing::Test {
    // A course loaded here is a stand-in; the baked ones must not answer for it.
    test::AssetsWithoutCourseScenes assets;
    engine::WindowRoot *window = new engine::WindowRoot();
    test::TestTree t{std::unique_ptr<engine::Node>(window)};
    LevelManager *levels = nullptr;
    CourseMenu *menu = nullptr;

    // The resources are registered and the LevelManager is in place before a test calls open(),
    // because the page is loaded by its path and shows that manager's progress.
    void SetUp() override {
        register_game_resources();
        levels = new LevelManager();
        t.tree().services().add("LevelManager", levels);
        t.root()->add_child(levels);
        t.step();
    }
    // The locale belongs to the whole process, so a test that leaves "ar" set would change the
    // texts and layout that later tests in the same run see.
    void TearDown() override {
        if (engine::TranslationServer::process().get_locale() == "en") return;
        // The page renews itself for the language; the frame frees what it let go of.
        engine::TranslationServer::process().set_locale("en");
        t.step();
    }
    // Clears courses 1 to through in ascending order, each with its own time: complete(6) records
    // 61 to 66. The next course is then the furthest unlocked one, and the page opens on it.
    void complete(int through) {
        for (int level = 1; level <= through; ++level) levels->complete_level(level, 60.0 + level);
    }
    // Returns void because GoogleTest's fatal assertions need that. It may be called again within
    // one test, as the window size test does; menu then points to the new page, and pointers taken
    // from the previous one must not be used.
    void open() {
        ASSERT_EQ(t.tree().change_scene_to_file(CourseMenu::PATH), engine::OK);
        t.step();
        menu = dynamic_cast<CourseMenu *>(t.tree().current_scene());
        ASSERT_TRUE(menu);
        t.step();
    }
    std::string text(const char *name) const { return menu->text(name)->text(); }
    float scroll() const { return menu->levels_scroll()->h_scroll(); }
    Vector2 card_centre(int level) const { return menu->card(level)->global_rect().center(); }
    void send(engine::InputEvent &event) { t.tree().dispatch_input(event); }
    // The mask describes the buttons after the event, so it is 1 on a press and 0 on a release. No
    // frame is run here, which lets a test put a press and a release in the same frame.
    void mouse_button(Vector2 at, bool pressed) {
        engine::InputEventMouseButton e;
        e.button_index = engine::MouseButton::Left;
        e.pressed = pressed;
        e.position = e.global_position = at;
        e.button_mask = pressed ? 1 : 0;
        send(e);
    }
    // With held set, the mask reports the left button as down, which makes the motion part of a
    // drag; without it the motion is plain hovering.
    void mouse_motion(Vector2 to, Vector2 relative, bool held) {
        engine::InputEventMouseMotion e;
        e.position = e.global_position = to;
        e.relative = relative;
        e.button_mask = held ? 1 : 0;
        send(e);
    }
    // Press on `from`, move `travel` px to the right in 1 px steps (a frame each), release.
    void mouse_drag(Vector2 from, int travel) {
        // The pointer first arrives without a button and gets a frame of its own, so the hover is
        // dealt with before the press.
        mouse_motion(from, {}, false);
        t.step();
        mouse_button(from, true);
        t.step();
        // Each step carries a relative motion of exactly 1 px, so the path adds up to travel with
        // no rounding: 13 stays below the cards' 14 px drag limit and 14 reaches it.
        for (int i = 1; i <= travel; ++i) {
            mouse_motion(from + Vector2(float(i), 0), {1, 0}, true);
            t.step();
        }
        mouse_button(from + Vector2(float(travel), 0), false);
        t.step();
    }
    // Sends the press and the release before the one frame that follows, so a test sees the result
    // of a complete key stroke.
    void action(const char *name) {
        for (bool pressed : {true, false}) {
            engine::InputEventAction e;
            e.action = name;
            e.pressed = pressed;
            send(e);
        }
        t.step();
    }
};

engine::Rect2 rect_of(const engine::Control *control) {
    return control->global_rect();
}
// The margin of 0.51 lets an edge lie half a pixel outside, as rounding in the layout can cause,
// without failing on a floating point remainder.
bool inside(const engine::Rect2 &inner, const engine::Rect2 &outer) {
    const float e = 0.51f;
    return inner.position.x >= outer.position.x - e && inner.position.y >= outer.position.y - e &&
           inner.end().x <= outer.end().x + e && inner.end().y <= outer.end().y + e;
}
// Two rectangles are apart as soon as one axis separates them. Touching edges pass, and so does an
// overlap of up to half a pixel.
bool apart(const engine::Rect2 &a, const engine::Rect2 &b) {
    const float e = 0.5f;
    return a.end().x <= b.position.x + e || b.end().x <= a.position.x + e ||
           a.end().y <= b.position.y + e || b.end().y <= a.position.y + e;
}

// The page at the window sizes that matter, in both reading directions: every part on the page
// and apart from the others, the detail panel's texts inside it, unclipped and apart, and the
// cards in view with their texts inside them. Right to left, the page is the mirror image.
TEST_F(CourseMenuTest, NothingIsCutOrOverlappedAtTheWindowSizesThatMatterInEitherDirection) {
    complete(13);  // a medium course selected, with cleared and locked cards in view
    const char *page_parts[] = {"ProgressCaption", "ProgressCount",  "ProgressBar",
                                "ProgressHint",    "SettingsButton", "CommunityButton",
                                "DetailPanel",     "HeroStage",      "CarouselBlock"};
    const char *detail_parts[] = {"SelectedNumber", "DifficultyBadge", "SelectedTitle",
                                  "SelectedState",  "BestCaption",     "SelectedBest",
                                  "PlayButton"};
    // The three sizes are one half, one and two times 1280 x 720, so they share one aspect ratio
    // and differ only in scale.
    for (Vector2 window_size : {Vector2(640, 360), Vector2(1280, 720), Vector2(2560, 1440)}) {
        std::map<std::string, engine::Rect2> left_to_right;
        for (const char *locale : {"en", "ar"}) {
            SCOPED_TRACE(::testing::Message()
                         << window_size.x << " x " << window_size.y << " " << locale);
            // Language and window size are both set before open(), so the page measured below is
            // one created under them.
            engine::TranslationServer::process().set_locale(locale);
            window->set_size(int(window_size.x), int(window_size.y));
            open();
            t.advance(1.0);  // the entrance and the glide to the selected card are over
            const engine::Rect2 page(Vector2(), window_size);
            // The scale against a height of 720: 0.5, 1 and 2 for the three sizes. It widens the
            // tolerance for the moving picture further down.
            const float s = window_size.y / 720.0f;
            for (const char *name : page_parts) {
                EXPECT_TRUE(menu->part(name)->is_visible_in_tree()) << name;
                EXPECT_TRUE(inside(rect_of(menu->part(name)), page)) << name;
            }
            // Starting j at i + 1 compares each pair once and never a part with itself, which
            // makes 36 pairs for the nine parts.
            for (std::size_t i = 0; i < std::size(page_parts); ++i)
                for (std::size_t j = i + 1; j < std::size(page_parts); ++j)
                    EXPECT_TRUE(apart(rect_of(menu->part(page_parts[i])),
                                      rect_of(menu->part(page_parts[j]))))
                        << page_parts[i] << " / " << page_parts[j];
            const engine::Rect2 detail = rect_of(menu->part("DetailPanel"));
            for (std::size_t i = 0; i < std::size(detail_parts); ++i) {
                engine::Control *part = menu->part(detail_parts[i]);
                EXPECT_TRUE(inside(rect_of(part), detail)) << detail_parts[i];
                for (std::size_t j = i + 1; j < std::size(detail_parts); ++j)
                    EXPECT_TRUE(apart(rect_of(part), rect_of(menu->part(detail_parts[j]))))
                        << detail_parts[i] << " / " << detail_parts[j];
                // Only parts that are Labels can be measured this way; the cast skips the others.
                // A text whose measured width exceeds its label by more than half a unit would be
                // clipped.
                if (auto *label = dynamic_cast<engine::Label *>(part))
                    EXPECT_LE(label->measure(label->get_theme_font_size("font_size"), 0).x,
                              label->size().x + 0.5f)
                        << detail_parts[i] << " is cut";
            }
            const engine::Rect2 view = rect_of(menu->levels_scroll());
            int cards_in_view = 0;
            for (LevelCard *card : menu->cards()) {
                // Cards cut by the edge of the scroll view are skipped, since their labels may
                // rightly lie outside it. At least four whole cards must remain, or the checks
                // inside this loop would prove little.
                if (!inside(rect_of(card), view)) continue;
                ++cards_in_view;
                for (const char *name : {"NumberLabel", "TitleLabel", "DifficultyLabel"})
                    EXPECT_TRUE(inside(rect_of(card->label(name)), rect_of(card)))
                        << card->level() << " " << name;
            }
            EXPECT_GE(cards_in_view, 4);

            const bool rtl = std::string(locale) == "ar";
            const engine::Rect2 hero = rect_of(menu->part("HeroStage"));
            // The expected value flips with the language: left to right the picture lies past the
            // panel's right edge, right to left it must not.
            EXPECT_EQ(hero.position.x > detail.end().x, !rtl) << "the picture beside the panel";
            if (!rtl) {
                // The "en" pass runs first and only records its rectangles. The "ar" pass compares
                // against them, so the order of the two locales matters.
                for (const char *name : page_parts) left_to_right[name] = rect_of(menu->part(name));
                for (const char *name : detail_parts)
                    left_to_right[name] = rect_of(menu->part(name));
                continue;
            }
            // The ambient drift and the pointer move the picture a few units either way.
            for (auto &[name, ltr] : left_to_right) {
                const engine::Rect2 now = rect_of(menu->part(name.c_str()));
                // The picture may be off by 17 units at 720 high, which becomes 8.5 at 360 and 34
                // at 1440. The other parts get a single unit.
                const float slack = name == "HeroStage" ? 17.0f * s : 1.0f;
                // Mirroring turns a part's right edge into its left one: in a window 1280 wide, a
                // part at 100 with a width of 200 ends at 300 and must now start at 980.
                EXPECT_NEAR(now.position.x, window_size.x - ltr.end().x, slack) << name;
                EXPECT_NEAR(now.position.y, ltr.position.y, slack) << name;
                EXPECT_NEAR(now.size.x, ltr.size.x, 1.0f) << name;
            }
            // Course 1 stays at the left end of the row in every direction.
            EXPECT_LT(rect_of(menu->card(1)).position.x, rect_of(menu->card(2)).position.x);
        }
    }
}

// Without any progress the row has 36 cards, not 37: the bonus course gets a card only once the 36
// main courses are cleared. Course 1 is open from the start and is the initial selection.
TEST_F(CourseMenuTest, FreshProgressShowsThirtySixCardsWithCourseOneReady) {
    open();
    ASSERT_EQ(menu->cards().size(), 36u);
    ASSERT_EQ(menu->markers().size(), 36u);
    EXPECT_EQ(menu->selected_level(), 1);
    EXPECT_FALSE(menu->card(1)->is_disabled());
    for (int level = 2; level <= 36; ++level) {
        EXPECT_TRUE(menu->card(level)->is_disabled()) << level;
        EXPECT_TRUE(menu->card(level)->locked_overlay()->is_visible()) << level;
    }
    EXPECT_EQ(text("ProgressCount"), "00 / 36");
    EXPECT_EQ(text("ProgressHint"), "BEST TIMES SAVED");
    EXPECT_EQ(text("CarouselRange"), "36 LEVELS");
    EXPECT_EQ(text("SelectedNumber"), "01");
    EXPECT_EQ(text("SelectedState"), "READY");
    EXPECT_EQ(text("SelectedBest"), "--:--.---");
    EXPECT_EQ(menu->play_button()->text(), "PLAY  >");
    EXPECT_FALSE(menu->play_button()->is_disabled());
    // Focus has to be on the play button right after opening, so that the accept key works without
    // moving there first.
    EXPECT_TRUE(menu->play_button()->has_focus());
    EXPECT_FALSE(menu->card(1)->selection_frame() == nullptr);
    EXPECT_TRUE(menu->card(1)->selection_frame()->is_visible());
    EXPECT_EQ(menu->selection_sounds(), 0) << "the entry's own selection plays nothing";
    EXPECT_FALSE(t.logged(engine::LogLevel::Error));
}

TEST_F(CourseMenuTest, OpensOnTheFurthestUnlockedCourseAndGlidesToIt) {
    complete(6);
    open();
    EXPECT_EQ(menu->selected_level(), 7);
    EXPECT_EQ(text("ProgressCount"), "06 / 36");
    const float view = menu->levels_scroll()->size().x;
    // The same centring sum as scroll_target(), written out for card 7 and the real width of the
    // view, then rounded down to a whole pixel. A view 1000 wide would give 1061.
    const float target = std::floor(8 + 6 * 240 - (view - 226) / 2);
    // Only the frames run by open() have passed, so the scroll must still be short of 60 percent
    // of the way; a page that jumped straight to the card would fail.
    EXPECT_LT(scroll(), target * 0.6f) << "the carousel starts its glide at the start";
    t.advance(0.5);
    EXPECT_FLOAT_EQ(scroll(), target);
    // The selected card sits in the middle of the view.
    const auto rect = menu->levels_scroll()->global_rect();
    EXPECT_NEAR(card_centre(7).x, rect.center().x, 1.5f);
}

TEST_F(CourseMenuTest, AllMainCoursesCompletedShowTheBonusCourse) {
    complete(36);
    open();
    ASSERT_EQ(menu->cards().size(), 37u);
    EXPECT_EQ(menu->selected_level(), 37);
    EXPECT_EQ(text("SelectedNumber"), "Bonus");
    EXPECT_EQ(text("SelectedState"), "BONUS READY");
    EXPECT_EQ(menu->play_button()->text(), "PLAY BONUS  >");
    EXPECT_EQ(text("ProgressCount"), "36 / 36");
    EXPECT_EQ(text("ProgressHint"), "BONUS COURSE UNLOCKED");
    EXPECT_EQ(text("CarouselRange"), "36 LEVELS + 1 BONUS");
    EXPECT_EQ(menu->card(37)->label("StatusLabel")->text(), "BONUS");
    // Clearing the bonus course while the page is open must update the texts in place after one
    // frame and keep course 37 selected.
    levels->complete_level(37, 90.0);
    t.step();
    EXPECT_EQ(menu->selected_level(), 37);
    EXPECT_EQ(text("SelectedState"), "BONUS CLEARED");
    EXPECT_EQ(menu->card(37)->label("StatusLabel")->text(), "CLEARED");
    EXPECT_FALSE(menu->card(37)->locked_overlay()->is_visible());
}

// Snapping has two outcomes. Within 18 px of either end the row goes flush to that end and the
// selection stays; elsewhere the card nearest the middle is selected and centred.
TEST_F(CourseMenuTest, SnappingKeepsTheEndsFlushAndOtherwisePicksTheCentreCard) {
    complete(20);
    open();
    t.advance(0.5);
    auto *view = menu->levels_scroll();
    const float width = view->size().x;
    struct Case {
        float scroll;
        float after;  // negative: the centre card's own target
        int selected;
    };
    // Taken from the real width rather than fixed, since the middle card depends on it. With a
    // view 1000 wide, a scroll of 19 has its centre at 519; (519 - 121) / 240 is about 1.66, so
    // index 2 is nearest, which is level 3.
    const int centre_at_19 = CourseMenu::nearest_card(19, width, 36) + 1;
    for (auto [at, after, selected] :
         std::initializer_list<Case>{{18, 0, 21},
                                     {19, -1, centre_at_19},
                                     {5000, -1, CourseMenu::nearest_card(5000, width, 36) + 1}}) {
        // Each case starts again from course 21, the furthest unlocked after complete(20). The
        // flush case expects exactly that selection to survive, and time passes before the scroll
        // is set by hand so that an earlier glide cannot disturb it.
        menu->_select_level(21, false);
        t.advance(0.4);
        view->set_h_scroll(at);
        menu->_snap_carousel_to_nearest();
        t.advance(0.5);
        EXPECT_EQ(menu->selected_level(), selected) << at;
        if (after >= 0) {
            EXPECT_EQ(scroll(), after) << at;
        } else {
            EXPECT_NEAR(card_centre(selected).x, view->global_rect().center().x, 1.5f) << at;
        }
    }
    // Within 18 px of the far end: flush to the end, selection kept.
    const float range = float(view->h_scroll_bar()->max() - view->h_scroll_bar()->page());
    menu->_select_level(4, false);
    view->set_h_scroll(range - 18);
    menu->_snap_carousel_to_nearest();
    // No time is advanced between the snap and this check, so going flush to the far end has to
    // take effect at once and not as a glide.
    EXPECT_EQ(scroll(), std::round(range));
    EXPECT_EQ(menu->selected_level(), 4);
}

TEST_F(CourseMenuTest, ACardTapOfThirteenPixelsSelectsAndFourteenDoesNot) {
    complete(20);
    open();
    // The pointer over a card already selects it without scrolling; only a tap also glides it
    // to the middle, and a drag ends in the snap to the card that stands there.
    struct Case {
        int travel;
        int selected;
    };
    // With 13 px the press is a tap, so course 14 is selected and centred. With 14 px it is a
    // drag, and the snap returns to course 15, which still stands nearest the middle.
    for (auto [travel, selected] : std::initializer_list<Case>{{13, 14}, {14, 15}}) {
        menu->_select_level(15, true);
        t.advance(0.6);
        // Starting 20 px left of the card's centre keeps a 14 px path well inside the same card,
        // so the release lands where the press did.
        mouse_drag(card_centre(14) - Vector2(20, 0), travel);
        t.advance(0.6);
        EXPECT_EQ(menu->selected_level(), selected) << travel;
        EXPECT_NEAR(card_centre(selected).x, menu->levels_scroll()->global_rect().center().x, 1.5f)
            << travel;
    }
    // A click less than 260 ms after the release of a 14 px drag is ignored: the pointer over
    // the card may select it, but nothing glides it to the middle. Later a click counts.
    menu->_select_level(15, true);
    t.advance(0.6);
    mouse_drag(card_centre(14) - Vector2(20, 0), 14);
    // The press and release follow the drag with no further time advanced, so this click falls
    // inside the 260 ms. The 0.6 s after it takes the second click well past that limit.
    const Vector2 at = card_centre(16);
    mouse_button(at, true);
    mouse_button(at, false);
    t.advance(0.6);
    const float middle = menu->levels_scroll()->global_rect().center().x;
    // With course 15 in the middle, card 16 stands about 240 px to the right. Being still more
    // than 100 px away shows that the first click did not centre it.
    EXPECT_GT(std::fabs(card_centre(16).x - middle), 100.0f);
    // The card's position is read afresh, so the click hits it wherever the row has come to rest.
    mouse_button(card_centre(16), true);
    mouse_button(card_centre(16), false);
    t.advance(0.6);
    EXPECT_EQ(menu->selected_level(), 16);
    EXPECT_NEAR(card_centre(16).x, middle, 1.5f);
}

TEST_F(CourseMenuTest, SteppingStopsAtTheEndsIncludesLockedCoursesAndSoundsAtMostEvery70Ms) {
    open();
    menu->_step_level(-1);
    EXPECT_EQ(menu->selected_level(), 1);
    EXPECT_EQ(menu->selection_sounds(), 0);
    menu->_step_level(+1);
    EXPECT_EQ(menu->selected_level(), 2);
    EXPECT_EQ(text("SelectedState"), "LOCKED");
    EXPECT_EQ(menu->play_button()->text(), "LOCKED");
    EXPECT_TRUE(menu->play_button()->is_disabled());
    // A locked course can be selected, but a direct call to start it must be refused as well, not
    // just the disabled button.
    menu->_start_level(2);
    EXPECT_FALSE(menu->is_launching());
    // Advances the clock alone, without running a frame, to place the changes precisely. The 70 ms
    // count from the last sound played, not from the last change: the third change comes 30 ms
    // after the silent one but 80 ms after the first sound, so it sounds.
    t.clock().advance(0.05);
    menu->_step_level(+1);
    EXPECT_EQ(menu->selection_sounds(), 1) << "a second change 50 ms later plays nothing";
    t.clock().advance(0.03);
    menu->_step_level(+1);
    EXPECT_EQ(menu->selection_sounds(), 2);
}

TEST_F(CourseMenuTest, ThePointerOverAnUnlockedCardSelectsItWithoutScrolling) {
    complete(3);
    open();
    t.advance(0.6);
    const float before = scroll();
    mouse_motion(card_centre(2), {}, false);
    t.advance(0.5);
    EXPECT_EQ(menu->selected_level(), 2);
    // Exact equality is intended: selecting by hover must not move the row at all, or the cards
    // would slide away under the pointer.
    EXPECT_EQ(scroll(), before);
    mouse_motion(card_centre(6), {}, false);  // locked
    t.advance(0.1);
    EXPECT_EQ(menu->selected_level(), 2);
    EXPECT_FALSE(menu->card(6)->is_highlighted());
}

// Clearing course 36 while the page is open adds the bonus course, so the row has to grow from 36
// to 37 cards without duplicates or leftovers.
TEST_F(CourseMenuTest, AProgressChangeRebuildsOneCardAndMarkerPerCourseInOrder) {
    complete(35);
    open();
    EXPECT_EQ(menu->cards().size(), 36u);
    levels->complete_level(36, 70.0);
    t.step();
    // Fetched only after the frame that follows the progress change, because cards taken before
    // the rebuild may no longer exist.
    const auto cards = menu->cards();
    ASSERT_EQ(cards.size(), 37u);
    ASSERT_EQ(menu->markers().size(), 37u);
    for (std::size_t i = 0; i < cards.size(); ++i) {
        EXPECT_EQ(cards[i]->level(), int(i) + 1);
        EXPECT_FLOAT_EQ(cards[i]->position().x, 8 + 240 * float(i));
    }
    // Markers are indexed from 0 and levels from 1. The marker of the selected course is the one
    // 30 wide, so the rebuild must also restore the selection mark.
    EXPECT_EQ(menu->markers()[std::size_t(menu->selected_level() - 1)]->size().x, 30.0f);
}

TEST_F(CourseMenuTest, TheLaunchAnimatesThenLoadsAndAFailedLoadRestoresThePage) {
    // Course 2's scene fails to build, whether or not this build packages the course.
    const std::string path = LevelManager::scene_path(2);
    engine::ResourceLoader::instance().register_scene(path, [] { return nullptr; });
    complete(2);
    open();
    t.advance(0.6);
    menu->_select_level(2, true);
    // The accept action goes to the control that has the focus, so the button takes it explicitly
    // before the key is sent.
    menu->play_button()->grab_focus();
    action(engine::InputMap::UI_ACCEPT);
    EXPECT_TRUE(menu->is_launching());
    EXPECT_TRUE(menu->play_button()->is_disabled());
    EXPECT_EQ(levels->loading_level(), 0) << "the load waits for the animation";
    action(engine::InputMap::UI_CANCEL);  // refused while launching
    EXPECT_EQ(t.tree().current_scene(), menu);
    // Waiting for the loader inside the condition lets its work finish before each check, so the
    // limit of 120 covers the page's animation and recovery rather than the speed of the load.
    ASSERT_TRUE(t.step_until(
        [&] {
            engine::ResourceLoader::instance().wait_idle();
            return !menu->is_launching();
        },
        120));
    // The loader is shared by the whole process, so the failing entry is removed before it can
    // answer for course 2 in another test.
    engine::ResourceLoader::instance().unregister_scene(path);
    EXPECT_EQ(t.tree().current_scene(), menu);
    // The launch changes the fade, the opacity of the panels and the scale of the picture. After a
    // failure each must be back at its resting value, or the page would stay dimmed or unusable.
    EXPECT_FALSE(menu->part("Fade")->is_visible());
    EXPECT_FLOAT_EQ(menu->part("DetailPanel")->modulate().a, 1.0f);
    EXPECT_FLOAT_EQ(menu->part("CarouselBlock")->modulate().a, 1.0f);
    EXPECT_FLOAT_EQ(menu->part("HeroStage")->scale().x, 1.0f);
    EXPECT_FALSE(menu->play_button()->is_disabled());
}

TEST_F(CourseMenuTest, AProvidedCourseIsLoadedAfterTheLaunchAnimation) {
    const std::string path = LevelManager::scene_path(1);
    // The node's name is what the test later recognises the loaded course by, so it must match the
    // name compared below.
    engine::ResourceLoader::instance().register_scene(path, [] {
        auto *course = new engine::Node();
        course->set_name("Course");
        return course;
    });
    open();
    t.advance(0.6);
    menu->_start_level(1);
    t.advance(0.2);
    EXPECT_EQ(levels->loading_level(), 0);
    ASSERT_TRUE(t.step_until([&] { return levels->loading_level() == 1; }, 60));
    engine::ResourceLoader::instance().wait_idle();
    // From here on the page is no longer the current scene, so menu must not be used after this
    // wait.
    ASSERT_TRUE(t.step_until([&] { return t.tree().current_scene()->name() == "Course"; }, 600));
    engine::ResourceLoader::instance().unregister_scene(path);
}

TEST_F(CourseMenuTest, LeftAndRightOnThePageButtonsStepButFocusLinksMoveTheFocus) {
    complete(10);
    open();
    menu->_select_level(5, true);
    ASSERT_TRUE(menu->play_button()->has_focus());
    // The play button has no neighbour to the right, so the key steps the selection and the focus
    // stays. On the community button below, the same key follows a focus link and leaves the
    // selection alone.
    action(engine::InputMap::UI_RIGHT);
    EXPECT_EQ(menu->selected_level(), 6);
    action(engine::InputMap::UI_LEFT);
    EXPECT_EQ(menu->selected_level(), 5);
    EXPECT_TRUE(menu->play_button()->has_focus());
    menu->community_button()->grab_focus();
    action(engine::InputMap::UI_RIGHT);
    EXPECT_TRUE(menu->settings_button()->has_focus());
    action(engine::InputMap::UI_LEFT);
    EXPECT_TRUE(menu->community_button()->has_focus());
    EXPECT_EQ(menu->selected_level(), 5);
    // Down from the play button reaches the selected card, which selects and centres it.
    menu->play_button()->grab_focus();
    action(engine::InputMap::UI_DOWN);
    EXPECT_TRUE(menu->card(5)->has_focus());
    // Once a card has the focus, left and right move it from card to card, and the selection
    // follows the focus.
    action(engine::InputMap::UI_LEFT);
    EXPECT_TRUE(menu->card(4)->has_focus());
    EXPECT_EQ(menu->selected_level(), 4);
}

TEST_F(CourseMenuTest, InAMirroredPageTheWayBetweenThePageButtonsIsMirroredToo) {
    engine::TranslationServer::process().set_locale("ar");
    open();
    // Confirms the mirrored layout first; if the buttons stood in their usual order, the key
    // presses below would prove nothing.
    ASSERT_LT(menu->settings_button()->global_rect().position.x,
              menu->community_button()->global_rect().position.x);
    menu->community_button()->grab_focus();
    action(engine::InputMap::UI_LEFT);
    EXPECT_TRUE(menu->settings_button()->has_focus());
    action(engine::InputMap::UI_RIGHT);
    EXPECT_TRUE(menu->community_button()->has_focus());
    EXPECT_EQ(menu->selected_level(), 1) << "neither press steps the selection";
}

TEST_F(CourseMenuTest, TheWayHomeDuringAnotherPageChangeIsRefusedAndThePageStaysInteractive) {
    auto *transition = new SceneTransition();
    t.root()->add_child(transition);
    t.tree().services().add(transition);
    open();
    // Starts a change through the transition and runs no frame afterwards, so it is still under
    // way when the way home is asked for.
    ASSERT_EQ(transition->change_scene(CourseMenu::PATH), engine::OK);
    menu->_open_home();
    EXPECT_FALSE(menu->is_launching());
    EXPECT_EQ(t.tree().current_scene(), menu);
}

}  // namespace
}  // namespace velmora
