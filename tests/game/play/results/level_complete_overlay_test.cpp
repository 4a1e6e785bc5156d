// The results panel on a course page: what it shows for each kind of run, the vote with its
// pending, accepted and refused answers, leaving by NEXT, MENU or cancel, a next course that
// fails to load, and a change of language.
#include "game/play/results/level_complete_overlay.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/input_event.h"
#include "engine/core/node_3d.h"
#include "engine/input/input_map.h"
#include "engine/io/translation.h"
#include "engine/io/translation_server.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/gui_viewport.h"
#include "engine/ui/label.h"
#include "engine/ui/panel_container.h"
#include "engine/ui/window_root.h"
#include "game/core/community_votes.h"
#include "game/core/game_registration.h"
#include "game/core/level_manager.h"
#include "game/play/results/run_results_model.h"
#include "support/assets_without_course_scenes.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

// The vote side of the community service: a state the test sets and a vote that answers when
// the test lets it.
class FakeVotes final : public engine::Node, public CommunityVotes {
public:
    // As it stands, this state gets the vote offered: eligible, not yet voted, seven votes. Tests
    // that need another start change it before they open the panel.
    engine::Json state = {{"eligible", true}, {"voted", false}, {"votes", 7}, {"pending", false}};
    // Read only after answer_now has fired, so a test may set it at any time before the emit.
    CommunityResult answer = CommunityResult::success();
    // Emitting it resumes the waiting vote within the call, which is why the tests check the panel
    // straight afterwards without a step.
    engine::Signal<> answer_now;
    std::vector<std::string> requests;

    engine::Json completed_level_vote_state(const std::string &) const override { return state; }
    // The id is taken by value, so the coroutine keeps its own copy while it is suspended. The
    // request is noted before the wait, which lets a test count requests that are still
    // unanswered.
    engine::Task<CommunityResult> vote_for_level(std::string level_id) override {
        requests.push_back(level_id);
        co_await answer_now.next();
        if (answer.ok || answer.already_voted) {
            state["voted"] = true;
            // A new vote raises the count from 7 to 8; one that had been cast before leaves it at
            // 7, since it is already counted.
            state["votes"] = state["votes"].get<int>() + (answer.already_voted ? 0 : 1);
        }
        co_return answer;
    }
};

// A run on a built-in course. A negative elapsed stands for a run without a clock, and level 0 for
// a page that is no numbered course.
RunResult fixed_course(int level, double elapsed, double best, bool improved, bool has_next) {
    RunResult result;
    result.level = level;
    result.elapsed = elapsed;
    result.best = best;
    result.improved = improved;
    result.has_next = has_next;
    return result;
}

RunResult community_course(const std::string &title = "Cloud Steps") {
    RunResult result;
    result.community = true;
    result.community_level_id = "lvl-42";
    result.elapsed = 42.5;
    result.best = 40.25;
    result.title = title;
    return result;
}

// Starts from a community run and drops the id, so there is no level to vote for. improved is set
// for both kinds of test to prove that a full test still shows no record line.
RunResult editor_test(bool section) {
    RunResult result = community_course("My Draft");
    result.community_level_id.clear();
    result.editor_test = true;
    result.return_to_editor = true;
    result.section_test = section;
    result.improved = true;
    return result;
}

struct LevelCompleteOverlayTest : ::testing::Test {
    // First: the next courses are stand-ins (or nothing at all), never the baked ones.
    test::AssetsWithoutCourseScenes assets;
    // Declared before t, which takes ownership of it; members are initialised in this order, so
    // window is already set when t's initialiser reads it.
    engine::WindowRoot *window = new engine::WindowRoot();
    test::TestTree t{std::unique_ptr<engine::Node>(window)};
    LevelManager *levels = nullptr;
    FakeVotes *votes = nullptr;
    engine::Node *page = nullptr;
    // Holds only the paths that provide() itself registered, so TearDown leaves the game's own
    // registrations alone.
    std::vector<std::string> registered;

    void SetUp() override {
        register_game_resources();
        window->set_size(1280, 720);
        levels = new LevelManager();
        t.root()->add_child(levels);
        t.tree().services().add(levels);
        page = new engine::Node3D();
        page->set_name("Course");
        // The table is indexed by course number, so this page is course 12, the one most tests
        // finish.
        page->set_scene_file_path(std::string(LevelManager::LEVEL_SCENE_PATHS[12]));
        ASSERT_EQ(t.tree().change_scene_to_node(page), engine::OK);
        t.step();
    }
    void TearDown() override {
        for (const std::string &path : registered)
            engine::ResourceLoader::instance().unregister_scene(path);
    }

    // Called before open() by the tests that need voting. Without it the tree has no vote service
    // and the vote button stays hidden.
    void add_votes() {
        votes = new FakeVotes();
        votes->set_name(CommunityVotes::SERVICE_NAME);
        t.root()->add_child(votes);
        t.tree().services().add(CommunityVotes::SERVICE_NAME, votes);
    }
    // A stand-in under a scene path the test needs, unless the game already has one there.
    void provide(const std::string &path) {
        auto &loader = engine::ResourceLoader::instance();
        if (loader.exists(path)) return;
        loader.register_scene(path, [] { return new engine::Node3D(); });
        registered.push_back(path);
    }
    // Completes every course from 1 up to and including level, at 60 seconds each. Tests that go
    // on to course 13 or 37 call it first, so that the next course is open.
    void unlock_through(int level) {
        for (int n = 1; n <= level; ++n) levels->complete_level(n, 60.0);
    }

    // The panel as the Finish Portal opens it: from its scene path, into the course page.
    LevelCompleteOverlay *open(const RunResult &result) {
        // The checks here are EXPECTs with an explicit null return, because a gtest ASSERT can
        // only be used in a function that returns void.
        auto scene = engine::ResourceLoader::instance().load_scene(LevelCompleteOverlay::PATH);
        EXPECT_TRUE(scene);
        auto *panel = dynamic_cast<LevelCompleteOverlay *>(scene ? scene->instantiate() : nullptr);
        EXPECT_NE(panel, nullptr);
        if (!panel) return nullptr;
        // The panel joins the page before setup() runs, so it is already in the tree when it
        // receives the result. The page owns it from here on, unless a test frees it.
        page->add_child(panel);
        panel->setup(result);
        return panel;
    }

    std::string text(LevelCompleteOverlay *panel, const char *name) const {
        // A missing label yields a marker text, so the comparison fails with the label's name in
        // the message instead of crashing on null.
        engine::Label *label = panel->label(name);
        return label ? label->text() : "<missing " + std::string(name) + ">";
    }
    bool shown(LevelCompleteOverlay *panel, const char *name) const {
        engine::Label *label = panel->label(name);
        // Hidden ancestors count too, so a visible label in a hidden group is not shown. A label
        // that does not exist also gives false.
        return label && label->is_visible_in_tree();
    }
    engine::Control *focused() const { return window->gui()->focus_owner(); }
    // Sends a full tap, press and then release, so no cancel action is left held for the next one.
    void cancel() {
        engine::InputEventAction event;
        event.action = engine::InputMap::UI_CANCEL;
        event.pressed = true;
        t.tree().dispatch_input(event);
        event.pressed = false;
        t.tree().dispatch_input(event);
    }
    std::string current_page_path() {
        const engine::Node *scene = t.tree().current_scene();
        return scene ? scene->scene_file_path() : "";
    }
    // Scene paths may be resolved to another form when loaded, so the expected path goes through
    // the same loader before it is compared with the current page.
    static std::string path_of(const std::string &scene) {
        return engine::ResourceLoader::instance().resolve_path(scene);
    }
    // Frames, each after the background loader has finished what it had, until `path` is the
    // page.
    ::testing::AssertionResult reaches_page(const std::string &scene) {
        // The limit turns a page that never arrives into a failure instead of an endless loop.
        // Waiting for the loader before each step keeps the result independent of how fast the
        // background thread runs.
        for (int frame = 0; frame < 600; ++frame) {
            if (current_page_path() == path_of(scene)) return ::testing::AssertionSuccess();
            engine::ResourceLoader::instance().wait_idle();
            t.step();
        }
        return ::testing::AssertionFailure() << "still on " << current_page_path();
    }
};

TEST_F(LevelCompleteOverlayTest, ItIsFoundUnderItsPathWithTheNamedNodes) {
    LevelCompleteOverlay *panel = open(fixed_course(3, 30.0, 30.0, false, true));
    ASSERT_NE(panel, nullptr);
    // These names are looked up with the % prefix, without a path; BestLabel below is reached by
    // its full path, which also pins the nesting of the stack.
    for (const char *name :
         {"Root", "Panel", "Eyebrow", "Title", "TimeValue", "BestValue", "RecordLabel",
          "NextButton", "MenuButton", "VoteButton", "VoteCount", "VoteStatus"})
        EXPECT_NE(panel->get_node(std::string("%") + name), nullptr) << name;
    EXPECT_NE(panel->get_node("Root/Panel/Stack/Times/BestLabel"), nullptr);
    EXPECT_EQ(panel->layer(), LevelCompleteOverlay::DRAW_ORDER);
}

TEST_F(LevelCompleteOverlayTest, ACourseWithANewBestOffersTheNextCourseAndFadesIn) {
    // 83.456 seconds is one minute and 23.456 seconds, hence 01:23.456. Elapsed and best are equal
    // because this run set the best.
    LevelCompleteOverlay *panel = open(fixed_course(12, 83.456, 83.456, true, true));
    EXPECT_EQ(text(panel, "Eyebrow"), "LEVEL 12 COMPLETE");
    EXPECT_EQ(text(panel, "Title"), "COURSE CLEARED");
    EXPECT_EQ(text(panel, "TimeValue"), "01:23.456");
    EXPECT_EQ(text(panel, "BestValue"), "01:23.456");
    EXPECT_TRUE(shown(panel, "RecordLabel"));
    EXPECT_EQ(text(panel, "RecordLabel"), LevelCompleteOverlay::RECORD_TEXT);
    EXPECT_TRUE(panel->next_button()->is_visible());
    EXPECT_EQ(focused(), panel->next_button());
    EXPECT_EQ(panel->menu_button()->text(), "MENU");
    EXPECT_FALSE(panel->vote_button()->is_visible());
    EXPECT_FALSE(shown(panel, "VoteStatus"));
    // MENU and NEXT point at each other, so left and right move the focus between the two visible
    // buttons.
    EXPECT_EQ(panel->menu_button()->focus_neighbor(engine::Side::Right), panel->next_button());
    EXPECT_EQ(panel->next_button()->focus_neighbor(engine::Side::Left), panel->menu_button());

    // Transparent and a little small at first, whole after 0.36 s.
    EXPECT_LT(panel->root_opacity(), 0.2f);
    EXPECT_LT(panel->panel()->scale().x, 0.97f);
    t.advance(0.4);
    EXPECT_FLOAT_EQ(panel->root_opacity(), 1.0f);
    EXPECT_FLOAT_EQ(panel->panel()->scale().x, 1.0f);
}

TEST_F(LevelCompleteOverlayTest, HeadingsTimesAndTheWayBackFollowTheRun) {
    struct Case {
        const char *run;
        RunResult result;
        const char *eyebrow, *title, *time, *menu;
        bool next, record, best;
    };
    RunResult unnamed = community_course("");
    // Course 37 is the first after the 36 main ones and reads B1. A negative time turns into
    // dashes, and course 5 is padded to 05. Level 0 falls back to the general headings but still
    // shows a record. Titles from a level are put in capitals, and an empty one gives way to the
    // standard heading.
    const std::initializer_list<Case> cases = {
        {"bonus course", fixed_course(37, 95.0, 90.0, false, false), "BONUS B1 COMPLETE",
         "BONUS COURSE CLEARED", "01:35.000", "RETURN TO MENU", false, false, true},
        {"no clock", fixed_course(5, -1.0, 0.0, false, true), "LEVEL 05 COMPLETE", "COURSE CLEARED",
         "--:--.---", "MENU", true, false, true},
        {"no course", fixed_course(0, 12.0, -1.0, true, false), "BONUS COURSE COMPLETE",
         "RUN COMPLETE", "00:12.000", "RETURN TO MENU", false, true, true},
        {"community", community_course(), "COMMUNITY COURSE COMPLETE", "CLOUD STEPS", "00:42.500",
         "BACK TO COMMUNITY", false, false, true},
        {"untitled community", unnamed, "COMMUNITY COURSE COMPLETE", "COURSE CLEARED", "00:42.500",
         "BACK TO COMMUNITY", false, false, true},
        {"editor test", editor_test(false), "TEST COMPLETE", "MY DRAFT", "00:42.500",
         "BACK TO EDITOR", false, false, false},
        {"section test", editor_test(true), "SECTION TEST COMPLETE", "MY DRAFT", "00:42.500",
         "BACK TO EDITOR", false, true, false},
    };
    for (const Case &c : cases) {
        LevelCompleteOverlay *panel = open(c.result);
        EXPECT_EQ(text(panel, "Eyebrow"), c.eyebrow) << c.run;
        EXPECT_EQ(text(panel, "Title"), c.title) << c.run;
        // A title written by a player must not be looked up as a message, so automatic translation
        // is off for community and editor runs, including the untitled one.
        EXPECT_EQ(panel->label("Title")->is_auto_translating(),
                  !c.result.community && !c.result.editor_test)
            << c.run;
        EXPECT_EQ(text(panel, "TimeValue"), c.time) << c.run;
        EXPECT_EQ(panel->menu_button()->text(), c.menu) << c.run;
        EXPECT_EQ(panel->next_button()->is_visible(), c.next) << c.run;
        EXPECT_EQ(shown(panel, "RecordLabel"), c.record) << c.run;
        EXPECT_EQ(shown(panel, "BestValue"), c.best) << c.run;
        EXPECT_EQ(panel->label("BestLabel")->is_visible(), c.best) << c.run;
        EXPECT_EQ(focused(), c.next ? panel->next_button() : panel->menu_button()) << c.run;
        // Only the community course is offered the vote (none here: no vote service).
        EXPECT_FALSE(panel->vote_button()->is_visible()) << c.run;
        // Each panel is freed before the next opens, so the focus check cannot find a button of
        // the previous run.
        panel->free();
    }
    // For a section test the record label is used for a different message, which the table above
    // only checks for being visible.
    LevelCompleteOverlay *section = open(editor_test(true));
    EXPECT_EQ(text(section, "RecordLabel"), "This test started partway through the course.");
}

TEST_F(LevelCompleteOverlayTest, WithoutTheCourseTableTheTimesAreBlankAndTheButtonsDoNothing) {
    // Removed before the panel opens. The times are then blank although the result holds 50.0 and
    // 49.0, while the heading still gets its number from the result alone. Neither the buttons nor
    // cancel may start leaving, since there is nothing to carry it out.
    t.tree().services().remove(LevelManager::SERVICE_NAME);
    LevelCompleteOverlay *panel = open(fixed_course(36, 50.0, 49.0, true, true));
    EXPECT_EQ(text(panel, "TimeValue"), "--:--.---");
    EXPECT_EQ(text(panel, "BestValue"), "--:--.---");
    EXPECT_EQ(text(panel, "Eyebrow"), "LEVEL 36 COMPLETE");
    panel->next_button()->pressed.emit();
    panel->menu_button()->pressed.emit();
    cancel();
    EXPECT_FALSE(panel->is_leaving());
    EXPECT_FALSE(panel->next_button()->is_disabled());
}

TEST_F(LevelCompleteOverlayTest, AJustDownloadedCommunityCourseTakesOneVote) {
    add_votes();
    LevelCompleteOverlay *panel = open(community_course());
    engine::Button *vote = panel->vote_button();
    EXPECT_EQ(panel->vote_level_id(), "lvl-42");
    ASSERT_TRUE(vote->is_visible());
    EXPECT_EQ(vote->text(), "VOTE +1");
    EXPECT_FALSE(vote->is_disabled());
    EXPECT_EQ(text(panel, "VoteCount"), "7 VOTES");
    EXPECT_TRUE(shown(panel, "VoteStatus"));
    EXPECT_EQ(text(panel, "VoteStatus"), RunResultsModel::VOTE_HINT);
    EXPECT_EQ(panel->label("VoteStatus")->get_theme_color("font_color"),
              RunResultsModel::HINT_COLOUR);
    EXPECT_EQ(focused(), panel->menu_button());
    // A community run has no next course, so the vote button takes the place of MENU's neighbour,
    // on the left side.
    EXPECT_EQ(panel->menu_button()->focus_neighbor(engine::Side::Left), vote);
    EXPECT_EQ(vote->focus_neighbor(engine::Side::Right), panel->menu_button());

    vote->pressed.emit();
    EXPECT_TRUE(panel->is_vote_pending());
    EXPECT_EQ(vote->text(), "SAVING...");
    EXPECT_TRUE(vote->is_disabled());
    EXPECT_FALSE(shown(panel, "VoteStatus"));
    vote->pressed.emit();  // refused while pending
    // Two presses, one request: the second came while the first was still waiting for its answer.
    EXPECT_EQ(votes->requests, std::vector<std::string>{"lvl-42"});

    votes->answer_now.emit();
    EXPECT_FALSE(panel->is_vote_pending());
    EXPECT_EQ(vote->text(), "VOTED");
    EXPECT_TRUE(vote->is_disabled());
    EXPECT_EQ(text(panel, "VoteCount"), "8 VOTES");
    EXPECT_EQ(text(panel, "VoteStatus"), RunResultsModel::VOTE_SAVED);
    EXPECT_EQ(panel->label("VoteStatus")->get_theme_color("font_color"),
              RunResultsModel::SAVED_COLOUR);
    EXPECT_EQ(focused(), panel->menu_button());
    // With the vote spent, MENU leads only to itself.
    EXPECT_EQ(panel->menu_button()->focus_neighbor(engine::Side::Left), panel->menu_button());
}

TEST_F(LevelCompleteOverlayTest, ARefusedVoteSaysWhyAndCanBeSentAgain) {
    add_votes();
    LevelCompleteOverlay *panel = open(community_course());
    engine::Button *vote = panel->vote_button();
    struct Case {
        const char *error, *shown;
    };
    // An error with its own text is shown as it is; an empty one is replaced by the standard
    // failure text, so the player is never left without a reason.
    for (auto [error, shown_text] :
         std::initializer_list<Case>{{"Connect to the community service to vote.",
                                      "Connect to the community service to vote."},
                                     {"", RunResultsModel::VOTE_FAILED}}) {
        votes->answer = CommunityResult::failure(error);
        vote->pressed.emit();
        votes->answer_now.emit();
        EXPECT_EQ(text(panel, "VoteStatus"), shown_text);
        EXPECT_EQ(panel->label("VoteStatus")->get_theme_color("font_color"),
                  RunResultsModel::FAILED_COLOUR);
        EXPECT_EQ(vote->text(), RunResultsModel::TRY_AGAIN);
        EXPECT_FALSE(vote->is_disabled());
        // The focus goes to the vote button, so confirming once more sends the vote again.
        EXPECT_EQ(focused(), vote);
        EXPECT_EQ(text(panel, "VoteCount"), "7 VOTES");
    }
    // Each refusal must have cleared the pending state, or the second press would not have reached
    // the service.
    EXPECT_EQ(votes->requests.size(), 2u);

    // An installation that had voted already counts as accepted.
    CommunityResult already = CommunityResult::success();
    // ok is turned off so that already_voted alone accounts for the accepted result.
    already.ok = false;
    already.already_voted = true;
    votes->answer = already;
    vote->pressed.emit();
    votes->answer_now.emit();
    EXPECT_EQ(vote->text(), "VOTED");
    EXPECT_EQ(text(panel, "VoteStatus"), RunResultsModel::VOTE_SAVED);
}

TEST_F(LevelCompleteOverlayTest, ALevelAlreadyVotedForShowsItFromTheStartAndTestsGetNoVote) {
    add_votes();
    // Set before open(), since the panel has to show the spent vote without a press.
    votes->state["voted"] = true;
    LevelCompleteOverlay *panel = open(community_course());
    EXPECT_EQ(panel->vote_button()->text(), "VOTED");
    EXPECT_TRUE(panel->vote_button()->is_disabled());
    panel->free();

    LevelCompleteOverlay *test_run = open(editor_test(false));
    EXPECT_FALSE(test_run->vote_button()->is_visible());
    EXPECT_FALSE(shown(test_run, "VoteCount"));
    EXPECT_FALSE(shown(test_run, "VoteStatus"));
    test_run->free();

    votes->state["eligible"] = false;  // the player left the level meanwhile
    LevelCompleteOverlay *late = open(community_course());
    EXPECT_FALSE(late->vote_button()->is_visible());
    EXPECT_FALSE(shown(late, "VoteStatus"));
}

TEST_F(LevelCompleteOverlayTest, CancelDuringAPendingVoteLeavesAndTheAnswerChangesNothing) {
    add_votes();
    provide(LevelManager::MENU_SCENE);
    LevelCompleteOverlay *panel = open(community_course());
    // The panel is freed along with its page, so the raw pointer cannot be used at the end; the
    // weak reference turns false once the panel is gone.
    engine::WeakRef<LevelCompleteOverlay> watched(panel);
    panel->vote_button()->pressed.emit();
    cancel();
    EXPECT_TRUE(panel->is_leaving());
    for (engine::Button *b : {panel->next_button(), panel->menu_button(), panel->vote_button()})
        EXPECT_TRUE(b->is_disabled());
    votes->answer_now.emit();
    // The late answer still resumes the vote, but a panel that is leaving must not touch its
    // texts, so the button keeps its pending caption.
    EXPECT_FALSE(shown(panel, "VoteStatus"));
    EXPECT_EQ(panel->vote_button()->text(), "SAVING...");

    // The fade ends, then the course menu replaces the page and takes the panel with it.
    t.advance(0.1);
    // A tenth of a second in, the fade is still running and the course page must still be the
    // current one.
    EXPECT_EQ(current_page_path(), page->scene_file_path());
    EXPECT_TRUE(reaches_page(LevelManager::MENU_SCENE));
    // The weak reference is read one frame after the change of page, by which time the old page
    // and its panel must have been freed.
    t.step();
    EXPECT_FALSE(watched);
}

TEST_F(LevelCompleteOverlayTest, OnlyTheFirstOfNextAndMenuIsCarriedOut) {
    unlock_through(12);
    // Both destinations exist, so a second request that slipped through would really load the menu
    // and show up as the wrong page.
    provide(LevelManager::scene_path(13));
    provide(LevelManager::MENU_SCENE);
    LevelCompleteOverlay *panel = open(fixed_course(12, 80.0, 80.0, false, true));
    t.advance(0.4);
    panel->next_button()->pressed.emit();
    EXPECT_TRUE(panel->is_leaving());
    EXPECT_TRUE(panel->next_button()->is_disabled());
    panel->next_button()->pressed.emit();
    panel->menu_button()->pressed.emit();
    cancel();
    t.advance(0.1);
    EXPECT_EQ(levels->loading_level(), 0);  // not before the fade has ended
    // Strictly between the two ends: the fade has begun but not finished, which is also why no
    // course is loading yet.
    EXPECT_GT(panel->root_opacity(), 0.0f);
    EXPECT_LT(panel->root_opacity(), 1.0f);
    EXPECT_TRUE(reaches_page(LevelManager::scene_path(13)));
    EXPECT_EQ(levels->active_level(), 13);
}

TEST_F(LevelCompleteOverlayTest, TheLastMainCourseLeadsToTheBonusCourse) {
    // All 36 main courses are completed first; NEXT on course 36 then leads to 37, the bonus
    // course.
    unlock_through(36);
    provide(LevelManager::scene_path(37));
    LevelCompleteOverlay *panel = open(fixed_course(36, 80.0, 80.0, false, true));
    EXPECT_EQ(text(panel, "Eyebrow"), "LEVEL 36 COMPLETE");
    panel->next_button()->pressed.emit();
    EXPECT_TRUE(reaches_page(LevelManager::scene_path(37)));
}

TEST_F(LevelCompleteOverlayTest, ANextCourseThatFailsToLoadBringsThePanelBack) {
    unlock_through(12);  // course 13 has no scene here
    LevelCompleteOverlay *panel = open(fixed_course(12, 80.0, 80.0, false, true));
    t.advance(0.4);
    panel->next_button()->pressed.emit();
    // Long enough for the fade to end, the load to fail and the panel to return to full opacity
    // with its buttons enabled.
    t.advance(0.3);
    EXPECT_FALSE(panel->is_leaving());
    EXPECT_FLOAT_EQ(panel->root_opacity(), 1.0f);
    EXPECT_FALSE(panel->next_button()->is_disabled());
    EXPECT_FALSE(panel->menu_button()->is_disabled());
    EXPECT_EQ(focused(), panel->next_button());

    // A failure while the panel is not leaving for the next course changes nothing.
    levels->level_load_failed.emit(13, "Level file not found.");
    EXPECT_FALSE(panel->is_leaving());
    // And it can be left again.
    provide(LevelManager::MENU_SCENE);
    panel->menu_button()->pressed.emit();
    EXPECT_TRUE(panel->is_leaving());
    // The panel is now leaving for the menu. A failed course load has nothing to do with that, so
    // it must not bring the panel back.
    levels->level_load_failed.emit(13, "Level file not found.");
    EXPECT_TRUE(panel->is_leaving());
}

TEST_F(LevelCompleteOverlayTest, ALanguageChangeRebuildsTheTextsWithNumbersAndKeepsTheVoteStatus) {
    auto german = std::make_shared<engine::Translation>("de");
    // The messages are keyed by the pattern, not the finished text, so the panel has to translate
    // first and insert the number afterwards: "LEVEL %02d GESCHAFFT" with 12 gives "LEVEL 12
    // GESCHAFFT".
    german->add_message("LEVEL %02d COMPLETE", "LEVEL %02d GESCHAFFT");
    german->add_message("COURSE CLEARED", "STRECKE GESCHAFFT");
    german->add_message("%d VOTES", "%d STIMMEN");
    auto &server = engine::TranslationServer::process();
    server.add_translation(german);
    add_votes();
    LevelCompleteOverlay *fixed = open(fixed_course(12, 80.0, 80.0, false, true));
    // The empty title brings up the standard heading on a label with automatic translation turned
    // off, so here the panel has to set the translated text itself.
    LevelCompleteOverlay *community = open(community_course(""));

    server.set_locale("de");
    t.step();
    EXPECT_EQ(text(fixed, "Eyebrow"), "LEVEL 12 GESCHAFFT");
    // A plain text stays the source text; its label looks it up as it shows it.
    EXPECT_EQ(text(fixed, "Title"), "COURSE CLEARED");
    EXPECT_EQ(fixed->label("Title")->atr("COURSE CLEARED"), "STRECKE GESCHAFFT");
    EXPECT_EQ(text(community, "Title"), "STRECKE GESCHAFFT");
    EXPECT_EQ(text(community, "VoteCount"), "7 STIMMEN");
    EXPECT_EQ(text(community, "VoteStatus"), RunResultsModel::VOTE_HINT);

    // The translation server serves the whole process, so the language and the messages are put
    // back for the tests that follow.
    server.set_locale("en");
    server.remove_translation(german);
}

TEST(RunResultsModel, TheVoteViewAndTheButtonNeighbours) {
    const engine::Json open = {{"eligible", true}, {"voted", false}, {"votes", 3}};
    const engine::Json voted = {{"eligible", true}, {"voted", true}, {"votes", 4}};
    const engine::Json closed = {{"eligible", false}, {"voted", false}, {"votes", 3}};
    struct Case {
        bool offered;
        engine::Json state;
        bool pending, leaving, shown, disabled;
        const char *button;
    };
    // Arguments are offered, state, pending and leaving. Leaving disables the button but keeps its
    // caption, while pending changes both. A state without any keys, as an empty object, counts as
    // not eligible and hides the vote.
    for (const Case &c : std::initializer_list<Case>{
             {true, open, false, false, true, false, "VOTE +1"},
             {true, open, true, false, true, true, "SAVING..."},
             {true, open, false, true, true, true, "VOTE +1"},
             {true, voted, false, false, true, true, "VOTED"},
             {true, closed, false, false, false, false, ""},
             {false, open, false, false, false, false, ""},
             {true, engine::Json::object(), false, false, false, false, ""},
         }) {
        const auto view = RunResultsModel::vote_view(c.offered, c.state, c.pending, c.leaving);
        EXPECT_EQ(view.shown, c.shown) << c.state.dump();
        EXPECT_EQ(view.disabled, c.disabled) << c.state.dump();
        EXPECT_EQ(view.button, c.button) << c.state.dump();
    }
    using N = RunResultsModel::Neighbours;
    // The vote wins when both flags are set; the next course becomes MENU's neighbour only without
    // a vote, and with neither MENU stands alone.
    EXPECT_EQ(RunResultsModel::neighbours(true, true), N::MenuAndVote);
    EXPECT_EQ(RunResultsModel::neighbours(false, true), N::MenuAndNext);
    EXPECT_EQ(RunResultsModel::neighbours(false, false), N::MenuAlone);
}

}  // namespace
}  // namespace velmora
