// The home screen as the player meets it: its layout at the window sizes that matter, the
// progress strip, the cards' page changes and their failures, the blocked rule with cancel
// ending the game only when nothing is open, the website link under the protected profile and
// the focus ring.
#include "game/frontend/home/start_screen.h"

#include <fstream>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "game/core/game_registration.h"
#include "game/core/level_manager.h"
#include "game/core/privacy_settings.h"
#include "game/core/scene_transition.h"
#include "game/frontend/home/adventure_card.h"
#include "game/frontend/home/home_layout.h"
#include "game/services/leaderboard_service.h"
#include "game/setup/device_setup.h"
#include "support/fake_platform.h"
#include "../front_page_fixture.h"

namespace velmora {
namespace {

using engine::Rect2;
using engine::Side;
using engine::Vector2;

// Stands in for the page transition: no scene changes, each request is only written down. An
// accepted request leaves `busy` set until a test clears it, since nothing here ever finishes a
// change.
class RecordingTransition final : public SceneTransition {
public:
    engine::Error change_scene(const std::string &path, const std::string &title,
                               const std::string &subtitle) override {
        asked.push_back(path + " | " + title + " | " + subtitle);
        // A refused request leaves `busy` as it was, so a test that scripts an error sees the page
        // with no change under way.
        if (answer == engine::OK) busy = true;
        return answer;
    }
    bool is_busy() const override { return busy; }
    std::vector<std::string> asked;
    engine::Error answer = engine::OK;
    bool busy = false;
};

class StartScreenTest : public test::FrontPageTest {
protected:
    // The base fixture comes first because the services need its tree. DeviceSetup comes last, so
    // the other services are already registered when it enters the tree.
    void SetUp() override {
        FrontPageTest::SetUp();
        register_game_resources();
        levels = add_service<LevelManager>();
        leaderboards = add_service<LeaderboardService>();
        privacy = add_service<PrivacySettings>();
        transition = new RecordingTransition();
        transition->set_name(SceneTransition::SERVICE_NAME);
        // The cast makes the argument's static type SceneTransition, the type the game fixture
        // uses in find<SceneTransition>(), instead of this test's own subclass.
        tree().services().add(static_cast<SceneTransition *>(transition));
        root()->add_child(transition);
        host = new DeviceSetup();
        tree().services().add(host);
        gui->add_child(host);
        step();
    }
    // Registers the service before adding it to the tree, so it can already be found at the moment
    // it enters.
    template <class T>
    T *add_service() {
        auto *service = new T();
        service->set_name(T::SERVICE_NAME);
        tree().services().add(service);
        root()->add_child(service);
        return service;
    }
    // The size is set before the page exists, so its first frames already run at the size under
    // test. The caller gets the page as the current scene, two frames old.
    StartScreen *start(Vector2 size = Vector2(1280, 720)) {
        gui->set_size(size);
        auto *home = new StartScreen();
        gui->add_child(home);
        tree().set_current_scene(home);
        step();
        step();
        return home;
    }

    // As a member it is built before SetUp runs, and googletest makes a new fixture for each test,
    // so the recorded quit codes and opened addresses belong to one test alone.
    test::FakePlatformScope platform;
    LevelManager *levels = nullptr;
    LeaderboardService *leaderboards = nullptr;
    PrivacySettings *privacy = nullptr;
    RecordingTransition *transition = nullptr;
    DeviceSetup *host = nullptr;
};

Rect2 rect_of(const engine::Control *control) { return control->global_rect(); }
// Allows about half a pixel beyond each edge: against an outer box that starts at x = 0, an inner
// box at -0.5 passes and one at -0.6 fails.
bool inside(const Rect2 &inner, const Rect2 &outer) {
    const float e = 0.51f;
    return inner.position.x >= outer.position.x - e && inner.position.y >= outer.position.y - e &&
           inner.end().x <= outer.end().x + e && inner.end().y <= outer.end().y + e;
}
// Two boxes are apart when a gap on one axis separates them; they may share the other axis.
// Touching counts as apart, and `slack` is the overlap still forgiven. The solo card ends at x =
// 630 and the community card starts at 650, so 630 <= 650.5 settles it.
bool apart(const Rect2 &a, const Rect2 &b, float slack = 0.5f) {
    return a.end().x <= b.position.x + slack || b.end().x <= a.position.x + slack ||
           a.end().y <= b.position.y + slack || b.end().y <= a.position.y + slack;
}

TEST(HomeLayout, ScaleFollowsTheWindowWithinItsClamp) {
    struct Case {
        Vector2 window;
        float s;
    };
    for (auto [window, s] : std::initializer_list<Case>{{{1280, 720}, 1.0f},
                                                        {{640, 360}, 0.7f},
                                                        {{2560, 1440}, 1.5f},
                                                        {{4000, 3000}, 1.5f},
                                                        {{1920, 720}, 1.0f},
                                                        {{1600, 1080}, 1.25f}})
        EXPECT_FLOAT_EQ(HomeLayout::scale_for(window), s) << window.x << " x " << window.y;
}

TEST(HomeLayout, PlacesTheCardsStripAndLinksFromTheBottom) {
    // At this size the scale is 1, so the numbers are plain pixels. The cards, 592 wide with 20
    // between them, leave 38 at both sides: 38 + 592 + 20 + 592 = 1242 = 1280 - 38. The guide
    // button and website link end at that same right edge.
    const HomeLayout l = HomeLayout::compute(Vector2(1280, 720));
    EXPECT_EQ(l.solo_card, Rect2(Vector2(38, 420), Vector2(592, 180)));
    EXPECT_EQ(l.community_card, Rect2(Vector2(650, 420), Vector2(592, 180)));
    EXPECT_EQ(l.progress_strip, Rect2(Vector2(38, 628), Vector2(944, 64)));
    EXPECT_EQ(l.website_link, Rect2(Vector2(1070, 672), Vector2(172, 44)));
    EXPECT_EQ(l.guide_button, Rect2(Vector2(1014, 622), Vector2(228, 46)));
    EXPECT_EQ(l.panorama_size, Vector2(1344, 764));
    EXPECT_EQ(l.hero_title_largest, 64);
    EXPECT_EQ(l.hero_title_smallest, 30);

    const HomeLayout small = HomeLayout::compute(Vector2(640, 360));
    EXPECT_FLOAT_EQ(small.website_link.size.y, 44.0f);  // never under 44 pixels
    // The button takes the higher of two places: its own distance from the bottom, or 4 scaled
    // pixels above the link. Because the link keeps its 44 pixels while the rest shrinks, the
    // second term keeps the two from colliding in small windows.
    EXPECT_FLOAT_EQ(small.guide_button.position.y,
                    std::min(360 - 89 * 0.7f, small.website_link.position.y - 4 * 0.7f - 46 * 0.7f));
    EXPECT_EQ(small.brand_font, 18);
    EXPECT_EQ(small.footer_font, 7);

    Rect2 settings, leaderboards;
    // The two numbers are the widths asked for. The 100 comes out as 122, while the 250 is kept.
    // The buttons are laid from the right edge: 1242 - 122 = 1120, then a gap of 16 and 1120 - 16
    // - 250 = 854.
    l.place_top_buttons(100, 250, settings, leaderboards);
    EXPECT_EQ(settings, Rect2(Vector2(1120, 23), Vector2(122, 44)));
    EXPECT_EQ(leaderboards, Rect2(Vector2(854, 23), Vector2(250, 44)));
    // The drift and the pointer stay within the panorama's margin.
    for (double t : {0.0, 3.0, 11.0, 40.0})
        for (Vector2 p : {Vector2(-1, -1), Vector2(1, 1), Vector2(1, -1)}) {
            // The panorama is 64 wider and 44 taller than the window, so x must stay in -64..0 and
            // y in -44..0. Outside that range a bare strip would show at an edge.
            const Vector2 at = l.panorama_position(p, t);
            EXPECT_LE(at.x, 0.0f);
            EXPECT_LE(at.y, 0.0f);
            EXPECT_GE(at.x + l.panorama_size.x, 1280.0f);
            EXPECT_GE(at.y + l.panorama_size.y, 720.0f);
        }
}

TEST_F(StartScreenTest, NothingIsCutOrOverlappedAtTheWindowSizesThatMatter) {
    for (Vector2 window : {Vector2(640, 360), Vector2(1280, 720), Vector2(2560, 1440)}) {
        auto *home = start(window);
        const Rect2 page(Vector2(), window);
        SCOPED_TRACE(::testing::PrintToString(window.x));
        std::vector<engine::Control *> parts = {
            home->brand_label(),   home->tagline_label(),       home->section_hint_label(),
            home->hero_title_label(), home->hero_copy_label(),  home->leaderboards_button(),
            home->settings_button(), home->solo_card(),         home->community_card(),
            home->progress_strip(), home->guide_button(),       home->website_link(),
            home->footer_label()};
        // The hero block gives way only where the window is much wider than tall.
        EXPECT_EQ(home->hero_title_label()->is_visible(), window.y >= 720);
        // All three windows are 16:9, so the expected visibility turns on height: 640 x 360 hides
        // both hero labels and the two larger windows show them.
        EXPECT_EQ(home->hero_copy_label()->is_visible(), window.y >= 720);
        EXPECT_TRUE(home->section_hint_label()->is_visible());
        // Hidden parts leave the list before the geometry checks, since a box that is not drawn
        // can neither be cut off nor cover another.
        std::erase_if(parts, [](engine::Control *part) { return !part->is_visible(); });
        const float s = home->current_layout().s;
        for (engine::Control *part : parts)
            EXPECT_TRUE(inside(rect_of(part), page)) << part->name();
        // Starting `j` at i + 1 compares each pair once and never a part with itself: 13 parts
        // make 78 pairs, and 11 parts make 55.
        for (std::size_t i = 0; i < parts.size(); ++i)
            for (std::size_t j = i + 1; j < parts.size(); ++j) {
                // The brand line's box reaches into the tagline's by its line gap, not its letters.
                const bool brand = parts[i] == home->brand_label() &&
                                   parts[j] == home->tagline_label();
                // The allowance for the brand line grows with the layout, from 4.2 pixels at scale
                // 0.7 to 9 at scale 1.5. Every other pair gets half a pixel.
                EXPECT_TRUE(apart(rect_of(parts[i]), rect_of(parts[j]), brand ? 6 * s : 0.5f))
                    << parts[i]->name() << " / " << parts[j]->name();
            }
        for (AdventureCard *card : {home->solo_card(), home->community_card()})
            for (engine::Label *label : {card->tag_label(), card->title_label(),
                                         card->description_label(), card->action_label()}) {
                EXPECT_TRUE(inside(rect_of(label), rect_of(card))) << card->name() << label->name();
                EXPECT_GE(label->get_theme_font_size("font_size"), 6);
            }
        EXPECT_GE(home->hero_title_label()->get_theme_font_size("font_size"),
                  home->current_layout().hero_title_smallest);
        // Removing a child does not free it, so the page is deleted by hand. The next size then
        // starts from a new page instead of overlapping this one.
        gui->remove_child(home);
        delete home;
        step();
    }
}

TEST_F(StartScreenTest, TheProgressStripCountsTheCoursesWithABest) {
    auto *home = start();
    EXPECT_EQ(home->progress_text_label()->text(), "00 / 37 courses with a personal best");
    EXPECT_EQ(home->progress_fraction(), 0.0f);
    EXPECT_EQ(home->leaderboards_button()->text(), "TIMES & RANKINGS");
    // Leaves exactly one course without a best, to show that the closing text waits for the last
    // one. The strip is read right after `changed` is emitted, with no frame between, so the
    // signal itself has to refresh it.
    for (int level = 1; level <= 36; ++level) levels->complete_level(level, 10.0 + level);
    leaderboards->changed.emit();
    EXPECT_EQ(home->progress_text_label()->text(), "36 / 37 courses with a personal best");
    levels->complete_level(37, 30.0);
    leaderboards->changed.emit();
    EXPECT_EQ(home->progress_text_label()->text(),
              "ALL COURSES COMPLETE  •  Combined best: " +
                  LevelManager::format_time(leaderboards->full_game_seconds()));
    EXPECT_FLOAT_EQ(home->progress_fraction(), 1.0f);
}

TEST_F(StartScreenTest, ACardStartsOnePageChangeAndAFailureRestoresThePage) {
    auto *home = start();
    EXPECT_TRUE(home->solo_card()->has_focus());
    // The signals are raised directly, one after another without a frame between. Only the first
    // may reach the transition, so the page must block itself during the first press.
    home->solo_card()->pressed.emit();
    home->solo_card()->pressed.emit();
    home->community_card()->pressed.emit();
    EXPECT_EQ(transition->asked,
              std::vector<std::string>{"Menu/menu | SOLO | Your next personal best is waiting."});
    EXPECT_TRUE(home->is_blocked());
    EXPECT_TRUE(host->is_blocked());
    // The recorder never ends a change by itself. Its busy state is cleared before the failure is
    // announced, as otherwise the page would still count as blocked.
    transition->busy = false;
    transition->transition_failed.emit("Menu/menu", SceneTransition::LOAD_FAILED);
    EXPECT_FALSE(home->is_launching());
    EXPECT_FALSE(host->is_blocked());
    EXPECT_EQ(home->tagline_label()->text(), SceneTransition::LOAD_FAILED);
    // The second way to fail: the request is refused at once, with no signal. The page shows its
    // own message instead of the transition's and is free again without further help.
    transition->answer = engine::ERR_FILE_NOT_FOUND;
    home->community_card()->pressed.emit();
    EXPECT_EQ(transition->asked.back(),
              "Community/community_level_browser | COMMUNITY | Discover maps made by players.");
    EXPECT_EQ(home->tagline_label()->text(), StartScreen::OPEN_FAILED);
    EXPECT_FALSE(home->is_blocked());
}

TEST_F(StartScreenTest, CancelEndsTheGameOnlyWhileNothingIsOpen) {
    auto *home = start();
    home->open_settings();
    ASSERT_TRUE(home->is_settings_open());
    step();
    action(engine::InputMap::UI_CANCEL);
    action(engine::InputMap::UI_CANCEL, false);
    EXPECT_TRUE(platform.platform.quit_codes.empty());
    // The settings sheet closes on that cancel and gives the page back.
    ASSERT_TRUE(step_until([&] { return !home->is_settings_open(); }, 120));
    // Sets only the transition's state, with no card pressed, so the blocking tested here comes
    // from the transition and not from a launch by the page.
    transition->busy = true;
    tap_action(engine::InputMap::UI_CANCEL);
    EXPECT_TRUE(platform.platform.quit_codes.empty());
    transition->busy = false;
    tap_action(engine::InputMap::UI_CANCEL);
    // The list gathers every quit since the test began, so a single 0 also proves that the two
    // earlier cancels ended nothing.
    EXPECT_EQ(platform.platform.quit_codes, std::vector<int>{0});
}

TEST_F(StartScreenTest, TheRankingsOverlayBlocksThePageUntilItCloses) {
    auto *home = start();
    home->leaderboards_button()->pressed.emit();
    ASSERT_TRUE(home->rank_overlay());
    EXPECT_TRUE(home->is_blocked());
    EXPECT_TRUE(host->is_blocked());
    // Emitting the signal goes past whatever the overlay does to pointer and focus, so the page's
    // own blocked check has to refuse the card.
    home->solo_card()->pressed.emit();
    EXPECT_TRUE(transition->asked.empty());
}

TEST_F(StartScreenTest, TheWebsiteLinkOpensTheAddressUnlessProtected) {
    auto *home = start();
    EXPECT_EQ(home->website_link()->text(), "velmora.games ↗");
    EXPECT_EQ(home->website_link()->tooltip_text(), "https://velmora.games");
    EXPECT_FALSE(home->website_link()->is_disabled());
    home->website_link()->pressed.emit();
    EXPECT_EQ(platform.platform.opened_urls, std::vector<std::string>{"https://velmora.games"});
    EXPECT_EQ(StartScreen::domain_of("https://www.example.org/game?x=1"), "example.org");
}

TEST_F(StartScreenTest, UnderTheProtectedProfileTheWebsiteLinkIsDisabledAndDoesNothing) {
    // The section header has no closing bracket, so the file cannot be parsed, and the settings
    // answer that with the restricted profile. The temporary stream closes at the end of this
    // statement, so the text is on disk before load_settings reads it.
    std::ofstream(user_dir() / "privacy_settings.cfg") << "[privacy\nbroken";
    privacy->load_settings();
    ASSERT_TRUE(privacy->is_restricted());
    auto *home = start();
    EXPECT_TRUE(home->website_link()->is_disabled());
    // Calls the method directly, past the disabled button, so the refusal must sit in the method
    // as well.
    home->open_website();
    EXPECT_TRUE(platform.platform.opened_urls.empty());
}

TEST_F(StartScreenTest, FocusMovesAlongTheTableOfNeighbours) {
    auto *home = start();
    EXPECT_EQ(home->solo_card()->focus_next(), home->community_card());
    EXPECT_EQ(home->solo_card()->focus_previous(), home->website_link());
    EXPECT_EQ(home->solo_card()->focus_neighbor(Side::Top), home->leaderboards_button());
    EXPECT_EQ(home->solo_card()->focus_neighbor(Side::Bottom), home->guide_button());
    EXPECT_EQ(home->community_card()->focus_neighbor(Side::Left), home->solo_card());
    EXPECT_EQ(home->community_card()->focus_neighbor(Side::Top), home->settings_button());
    EXPECT_EQ(home->settings_button()->focus_neighbor(Side::Bottom), home->community_card());
    EXPECT_EQ(home->guide_button()->focus_neighbor(Side::Bottom), home->website_link());
    EXPECT_EQ(home->website_link()->focus_next(), home->solo_card());
    tap_action(engine::InputMap::UI_RIGHT);
    EXPECT_TRUE(home->community_card()->has_focus());
    // Gives the brightness change time to finish. No pointer is involved: focus alone lights the
    // card, and the card that lost it is back at 1.
    advance(0.3);
    EXPECT_FLOAT_EQ(home->community_card()->brightness(), AdventureCard::HOVER_BRIGHTNESS);
    EXPECT_FLOAT_EQ(home->solo_card()->brightness(), 1.0f);
}

TEST_F(StartScreenTest, ThePanoramaFollowsThePointerWhileThePageIsFree) {
    auto *home = start();
    engine::InputEventMouseMotion motion;
    motion.position = motion.global_position = Vector2(1280, 0);
    tree().dispatch_input(motion);
    // The window is mapped to -1..1 on both axes with the centre at 0, so the top right corner
    // gives (1, -1). The target changes as soon as the event is dispatched; `parallax` only nears
    // it over the following frames.
    EXPECT_EQ(home->parallax_target(), Vector2(1, -1));
    advance(3.0);
    EXPECT_NEAR(home->parallax().x, 1.0f, 0.01f);
    home->open_settings();
    motion.position = motion.global_position = Vector2(0, 720);
    tree().dispatch_input(motion);
    // The bottom left corner would give (-1, 1). The old target stands because the open settings
    // block the page.
    EXPECT_EQ(home->parallax_target(), Vector2(1, -1));
}

}  // namespace
}  // namespace velmora
