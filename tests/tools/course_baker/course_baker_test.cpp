// The course baker: scripts expand into level records whose pieces chain Entry to Exit, with the
// portals, checkpoints and attachments where the rules put them and a route that follows the
// track; faulty scripts fail with a message naming the chain and the piece; the baked scene has
// the course root's shape and the same bytes on every bake.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "course_expander.h"
#include "course_scene_baker.h"
#include "course_script.h"
#include "engine/core/node_3d.h"
#include "engine/resource/packed_scene.h"
#include "game/core/game_registration.h"
#include "game/level/catalog_package.h"
#include "game/level/editor_course_tools.h"
#include "game/level/level_asset_catalog.h"
#include "game/level/velmora_level_definition.h"
#include "game/play/fixed_course_root.h"
#include "game/play/run_run_run_controller.h"
#include "support/test_tree.h"

namespace velmora::baker {
namespace {

using engine::Json;
using engine::Transform3D;
using engine::Vector3;
using Level = VelmoraLevelDefinition;

class CourseBakerTest : public test::TreeTest {
protected:
    void SetUp() override {
        register_game_resources();
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    }

    // The expanded course of a script text; fails the test when it does not expand.
    ExpandedCourse expand(const char *text) {
        std::string error;
        const auto script = CourseScript::parse(Json::parse(text), error);
        EXPECT_TRUE(script) << error;
        ExpandedCourse course;
        if (script) {
            EXPECT_TRUE(_expander.expand(*script, course, error)) << error;
        }
        return course;
    }
    // The error of a script that must not expand ("" when it expanded).
    std::string failure(const std::string &text) {
        std::string error;
        const auto script = CourseScript::parse(Json::parse(text), error);
        if (!script) return error;
        ExpandedCourse course;
        return _expander.expand(*script, course, error) ? "" : error;
    }
    static const Json *object(const ExpandedCourse &course, const std::string &id) {
        for (const Json &o : course.level["objects"])
            if (o["object_id"] == id) return &o;
        return nullptr;
    }
    static Transform3D place(const ExpandedCourse &course, const std::string &id) {
        const Json *o = object(course, id);
        EXPECT_TRUE(o) << id;
        return o ? Level::object_transform(*o) : Transform3D();
    }
    static void expect_near(const Vector3 &a, const Vector3 &b, float tolerance = 1e-3f) {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
        EXPECT_NEAR(a.z, b.z, tolerance);
    }

    CourseExpander _expander;
};

constexpr const char *TURNS = R"({
  "course": 1,
  "chains": [{"name": "main", "pieces": [
    "module_clean_deck", "module_clean_turn_90_left",
    {"piece": "module_clean_slope_up", "checkpoint": true}, "module_clean_turn_90_right",
    "module_clean_deck_short"]}]
})";

// The stored transforms, not the exact ones, are what the course is built from: each Entry must
// lie on the Exit before it as the built course has them.
TEST_F(CourseBakerTest, EveryPieceIsEnteredWhereThePieceBeforeItIsLeft) {
    const ExpandedCourse course = expand(TURNS);
    ASSERT_EQ(course.course_links.size(), 4u);
    for (const CourseLink &link : course.course_links) {
        const Json *exit_piece = object(course, link.exit),
                   *entry_piece = object(course, link.entry);
        ASSERT_TRUE(exit_piece && entry_piece) << link.exit << " " << link.entry;
        const Transform3D exit = Level::object_transform(*exit_piece) *
                                 *EditorCourseTools::connectors((*exit_piece)["asset_id"]).exit;
        const Transform3D entry = Level::object_transform(*entry_piece) *
                                  *EditorCourseTools::connectors((*entry_piece)["asset_id"]).entry;
        EXPECT_LT(exit.origin.distance_to(entry.origin), 1e-4f) << link.exit;
        EXPECT_LT(exit.basis.z.normalized().angle_to(entry.basis.z.normalized()), 1e-3f);
        EXPECT_FALSE(link.join);
    }
    // The slope climbs 4 m, and the pieces after it stay up there.
    EXPECT_NEAR(place(course, "main-4").origin.y, 4.0f, 1e-3f);
}

TEST_F(CourseBakerTest, PortalsAndCheckpointsStandWhereTheRulesPutThem) {
    const ExpandedCourse course = expand(TURNS);
    const Transform3D start = place(course, "start");
    expect_near(start.origin, Vector3(0, 0.13f, -7.3f));
    // Half turned: the player's forward (its -z) runs along the travel (+z).
    expect_near(-start.basis.z, Vector3(0, 0, 1));

    const Transform3D last = place(course, "main-4");
    const Transform3D exit =
        last * *EditorCourseTools::connectors("module:module_clean_deck_short").exit;
    const Transform3D finish = place(course, "finish");
    expect_near(finish.origin, exit.origin - exit.basis.z * 1.7f + Vector3(0, 0.13f, 0));
    expect_near(finish.basis.z, exit.basis.z);

    const Transform3D slope = place(course, "main-2");
    const Transform3D entry =
        slope * *EditorCourseTools::connectors("module:module_clean_slope_up").entry;
    expect_near(place(course, "main-2-checkpoint").origin, entry.origin + entry.basis.z * 1.0f);
}

TEST_F(CourseBakerTest, TheRecordCarriesTheCourseTableAndValidates) {
    struct Case {
        int course;
        const char *title;
        int lives;
    };
    for (auto [number, title, lives] : std::initializer_list<Case>{
             {1, "First Turns", 5}, {13, "Fangs of the Wind", 10}, {37, "ZodIraVud", 0}}) {
        const std::string text = "{\"course\": " + std::to_string(number) +
                                 R"(, "chains": [{"name": "a", "pieces": ["module_clean_deck"]}]})";
        const ExpandedCourse course = expand(text.c_str());
        EXPECT_EQ(course.level["title"], title) << number;
        EXPECT_EQ(course.level["lives"], lives) << number;
        EXPECT_EQ(course.level["music"], "none");
        EXPECT_EQ(course.level["test_passed"], true);
        EXPECT_TRUE(Level::validate(course.level).valid) << number;
        EXPECT_EQ(course.bonus.has_value(), number == 37) << number;
    }
}

// An attachment's place is given in its piece's frame: on a piece turned a quarter to the left,
// 2 m along the piece is 2 m along +x.
TEST_F(CourseBakerTest, AttachmentsArePlacedInTheirPiecesFrame) {
    const ExpandedCourse course = expand(R"({
      "course": 3, "animation_speed": 0.7,
      "chains": [{"name": "main", "pieces": [
        "module_clean_deck", "module_clean_turn_90_left",
        {"piece": "module_clean_deck", "attach": [
          {"asset": "module:special_fan", "at": [1.0, 0.0, 2.0], "rotation": [0, 90, 0],
           "settings": {"wind_acceleration": 9.0}, "id": "fan-1"},
          {"asset": "module:special_fragile_tile", "at": [0.0, 0.0, -4.0]}]},
        {"piece": "arm_sweeper", "speed": 1.3}, "arm_slider"]}]
    })");
    const Transform3D deck = place(course, "main-2");
    const Transform3D fan = place(course, "fan-1");
    expect_near(fan.origin, deck.xform(Vector3(1, 0, 2)));
    expect_near(fan.basis.z, deck.basis.x);  // a further quarter turn
    ASSERT_TRUE(object(course, "fan-1"));
    EXPECT_DOUBLE_EQ((*object(course, "fan-1"))["wind_acceleration"].get<double>(), 9.0);
    ASSERT_TRUE(object(course, "main-2-1"));  // a generated id
    // Animated pieces take the course's speed unless they give their own.
    EXPECT_DOUBLE_EQ((*object(course, "main-3"))["animation_speed"].get<double>(), 1.3);
    EXPECT_DOUBLE_EQ((*object(course, "main-4"))["animation_speed"].get<double>(), 0.7);
    EXPECT_DOUBLE_EQ((*object(course, "main-0"))["animation_speed"].get<double>(), 1.0);
}

// The route follows the track, no two points more than 2 m apart, except where the ball flies:
// across a jump's gap and where it is carried to another chain.
TEST_F(CourseBakerTest, TheRouteFollowsTheTrackAndDeclaresItsGaps) {
    const ExpandedCourse course = expand(R"({
      "course": 9,
      "chains": [
        {"name": "main", "pieces": ["module_clean_deck", "module_clean_turn_90_right",
                                     "module_clean_jump_3", "module_clean_deck"]},
        {"name": "far", "start": {"position": [100, 5, 0], "heading": 180},
         "pieces": ["module_clean_deck", "module_clean_deck"]}],
      "route": [{"chain": "main", "from": 0, "to": 3},
                {"chain": "far", "from": 0, "to": 1, "via": "transit"}]
    })");
    const auto &points = course.route_points;
    ASSERT_GE(points.size(), 10u);
    expect_near(points.front(), Vector3(0, 0, -8));
    const Transform3D far_last = place(course, "far-1");
    expect_near(points.back(), far_last.xform(Vector3(0, 0, 8)));
    ASSERT_EQ(course.route_gaps.size(), 2u);
    const RouteGap jump = course.route_gaps[0], transit = course.route_gaps[1];
    EXPECT_EQ(jump.kind, "jump");
    EXPECT_EQ(transit.kind, "transit");
    EXPECT_EQ(jump.to, jump.from + 1);
    EXPECT_NEAR(points[std::size_t(jump.from)].distance_to(points[std::size_t(jump.to)]), 3.0f,
                1e-3f);
    EXPECT_EQ(transit.to, transit.from + 1);
    expect_near(points[std::size_t(transit.to)], Vector3(100, 5, 8));
    for (std::size_t i = 1; i < points.size(); ++i) {
        const bool gap = int(i) == jump.to || int(i) == transit.to;
        if (!gap) {
            EXPECT_LE(points[i - 1].distance_to(points[i]), 2.0f + 1e-3f) << i;
        }
        EXPECT_GT(points[i - 1].distance_to(points[i]), 1e-3f) << "a doubled point at " << i;
    }
    // Round the bend the route keeps to the centre line, 8 m from the turn's centre.
    const Transform3D turn = place(course, "main-1");
    const Vector3 centre = turn.xform(Vector3(-8, 0, 0));
    for (const Vector3 &p : points) {
        const Vector3 local = turn.xform_inv(p);
        if (local.z > 0.01f && local.x > -7.99f) {
            EXPECT_NEAR(p.distance_to(centre), 8.0f, 0.05f);
        }
    }
}

// A chain may begin beyond its anchor, leaving an opening that the route rolls straight across
// (over a tile the script lays there): points every 2 m over it, no gap, and no link claimed.
TEST_F(CourseBakerTest, AnOpeningIsBridgedByTheRouteWithoutAGapOrALink) {
    const ExpandedCourse course = expand(R"({
      "course": 3,
      "chains": [
        {"name": "main", "pieces": ["module_clean_deck", "module_clean_turn_90_right"]},
        {"name": "on", "start": {"after": "main/1", "ahead": 4.0},
         "pieces": ["module_clean_deck"]}],
      "route": [{"chain": "main", "from": 0, "to": 1},
                {"chain": "on", "from": 0, "to": 0, "via": "bridge"}]
    })");
    const Transform3D turn_exit =
        place(course, "main-1") *
        *EditorCourseTools::connectors("module:module_clean_turn_90_right").exit;
    const Vector3 along = turn_exit.basis.orthonormalized().z;
    const Transform3D on = place(course, "on-0");
    expect_near(on.xform(Vector3(0, 0, -8)), turn_exit.origin + along * 4.0f);
    EXPECT_TRUE(course.route_gaps.empty());
    for (const CourseLink &link : course.course_links) EXPECT_NE(link.entry, "on-0");
    const auto &points = course.route_points;
    int across = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        EXPECT_LE(points[i - 1].distance_to(points[i]), 2.0f + 1e-3f) << i;
        const float past = (points[i] - turn_exit.origin).dot(along);
        if (past > 0.01f && past < 3.99f) ++across;
    }
    EXPECT_GE(across, 1);
    // Without saying how the ball crosses, the opening is refused.
    const std::string error = failure(R"({"course": 3, "chains": [
      {"name": "main", "pieces": ["module_clean_deck"]},
      {"name": "on", "start": {"after": "main/0", "ahead": 4.0}, "pieces": ["module_clean_deck"]}],
      "route": [{"chain": "main", "from": 0, "to": 0}, {"chain": "on", "from": 0, "to": 0}]})");
    EXPECT_NE(error.find("route segment 1: starts 4.00 m"), std::string::npos) << error;
}

// Crossed on modules the still track does not show carrying the ball (an unfolding bridge, a
// trampoline): a transit marked "across" whose route runs straight over the gap every 2 m, so
// the ball is steered along it.
TEST_F(CourseBakerTest, ARouteAcrossModulesRunsStraightOverTheGap) {
    const ExpandedCourse course = expand(R"({
      "course": 14,
      "chains": [
        {"name": "a", "pieces": ["module_clean_deck"]},
        {"name": "b", "start": {"position": [0, 0, 27]}, "pieces": ["module_clean_deck"]}],
      "route": [{"chain": "a", "from": 0, "to": 0},
                {"chain": "b", "from": 0, "to": 0, "via": "across"}]
    })");
    const auto &points = course.route_points;
    ASSERT_EQ(course.route_gaps.size(), 1u);
    const RouteGap gap = course.route_gaps[0];
    EXPECT_EQ(gap.kind, "transit");
    EXPECT_TRUE(gap.across);
    expect_near(points[std::size_t(gap.from)], Vector3(0, 0, 8));
    expect_near(points[std::size_t(gap.to)], Vector3(0, 0, 19));
    EXPECT_EQ(gap.to - gap.from, 6);  // 11 m in steps of at most 2 m
    for (int i = gap.from + 1; i <= gap.to; ++i) {
        const Vector3 step = points[std::size_t(i)] - points[std::size_t(i) - 1];
        EXPECT_LE(step.length(), 2.0f + 1e-3f) << i;
        EXPECT_NEAR(points[std::size_t(i)].x, 0.0f, 1e-4f) << i;
        EXPECT_GT(step.z, 0.0f) << i;
    }
}

TEST_F(CourseBakerTest, AChainThatClosesOnAnotherIsJoinedOrRefused) {
    // Four left turns close a loop onto the first turn; three do not.
    const ExpandedCourse loop = expand(R"({"course": 5, "chains": [
      {"name": "main", "pieces": ["module_clean_deck", "module_clean_turn_90_left"]},
      {"name": "loop", "start": {"after": "main/1"},
       "pieces": ["module_clean_turn_90_left", "module_clean_turn_90_left",
                  "module_clean_turn_90_left"], "join": "main/1"}]})");
    ASSERT_FALSE(loop.course_links.empty());
    EXPECT_TRUE(loop.course_links.back().join);
    EXPECT_EQ(loop.course_links.back().entry, "main-1");
    EXPECT_EQ(loop.course_links.back().exit, "loop-2");
    const std::string error = failure(R"({"course": 5, "chains": [
      {"name": "main", "pieces": ["module_clean_deck", "module_clean_turn_90_left"]},
      {"name": "loop", "start": {"after": "main/1"},
       "pieces": ["module_clean_turn_90_left", "module_clean_turn_90_left"], "join": "main/1"}]})");
    EXPECT_NE(error.find("course 05, chain \"loop\", join"), std::string::npos) << error;
}

TEST_F(CourseBakerTest, FaultyScriptsNameTheirPlace) {
    struct Case {
        const char *script;
        const char *message;
    };
    const char *head = R"({"course": 2, "chains": [{"name": "main", "pieces": [)";
    for (auto [script, message] : std::initializer_list<Case>{
             {R"("module_clean_deck", "module_no_such_piece"]}]})",
              "chain \"main\", piece 1: \"module:module_no_such_piece\" is not in the asset "
              "catalog"},
             {R"("module_clean_deck", {"piece": "module_clean_deck", "chekpoint": true}]}]})",
              "chain \"main\", piece 1: unknown member \"chekpoint\""},
             {R"("module_clean_deck", {"piece": "module_clean_deck", "attach": [
                  {"asset": "module:special_fan", "at": [0, 0, 0], "settings": {"strenght": 2}}]}]}]})",
              "chain \"main\", piece 1, attachment 0: \"module:special_fan\" has no setting "
              "\"strenght\""},
             {R"("module_clean_deck", {"piece": "module_clean_deck", "speed": 9}]}]})",
              "chain \"main\", piece 1: \"speed\" must lie between 0.1 and 4"},
             {R"("module:special_fan"]}]})",
              "chain \"main\", piece 0: \"module:special_fan\" has no Entry and Exit"},
             {R"("module_clean_deck"]}, {"name": "b", "start": {"after": "main/3"},
                 "pieces": ["module_clean_deck"]}]})",
              "chain \"b\", piece 0: \"after\" names piece 3 of chain \"main\", which has 1 "
              "pieces"},
             {R"("module_clean_deck"]}, {"name": "b", "start": {"position": [50, 0, 0]},
                 "pieces": ["module_clean_deck"]}], "route": [{"chain": "main", "from": 0, "to": 0},
                 {"chain": "b", "from": 0, "to": 0}]})",
              "route segment 1: starts"},
             {R"("module_clean_deck"]}, {"name": "b", "start": {"position": [50, 0, 0]},
                 "pieces": ["module_clean_deck"]}], "route": [{"chain": "main", "from": 0, "to": 0},
                 {"chain": "b", "from": 0, "to": 0, "via": "flying"}]})",
              "route segment 1: \"via\" is \"transit\", \"bridge\" or \"across\""},
             {R"("module_clean_deck"]}], "bonus": {"speed_limit": 40}})",
              "\"bonus\" belongs to the bonus course only"},
         }) {
        const std::string error = failure(std::string(head) + script);
        EXPECT_NE(error.find(message), std::string::npos)
            << "wanted: " << message << "\ngot: " << error;
    }
}

// The bonus course's controller carries the route and the settings, and the ball lies below it.
TEST_F(CourseBakerTest, TheBakedSceneHasTheCourseRootsShape) {
    struct Case {
        int course;
        bool controller;
    };
    for (auto [number, controller] : std::initializer_list<Case>{{1, false}, {37, true}}) {
        const std::string text =
            "{\"course\": " + std::to_string(number) +
            R"(, "chains": [{"name": "a", "pieces": ["module_clean_deck", "module_clean_jump_5",
               "module_clean_deck"]}])" +
            (controller ? R"(, "bonus": {"fall_respawn_distance": 30}})" : "}");
        const ExpandedCourse course = expand(text.c_str());
        std::string error;
        const auto packed = CourseSceneBaker::pack(course, error);
        ASSERT_TRUE(packed) << error;
        std::unique_ptr<engine::Node> root(packed->instantiate());
        ASSERT_TRUE(dynamic_cast<FixedCourseRoot *>(root.get())) << number;
        EXPECT_EQ(root->get_meta("course_number").as_int(), number);
        EXPECT_EQ(root->get_meta("route_points").as_array().size(), course.route_points.size());
        const engine::VariantArray gaps = root->get_meta("route_gaps").as_array();
        ASSERT_EQ(gaps.size(), 1u);
        EXPECT_EQ(gaps[0].as_dictionary().at(engine::Variant("kind")).as_string(), "jump");
        EXPECT_EQ(root->get_meta("course_links").as_array().size(), 2u);
        auto *run = root->get_node<RunRunRunController>("RunController");
        EXPECT_EQ(run != nullptr, controller) << number;
        engine::Node *content =
            root->get_node(controller ? "RunController/CourseContent" : "CourseContent");
        ASSERT_TRUE(content) << number;
        EXPECT_TRUE(content->find_child("CommunityPlayer", false));
        if (run) {
            EXPECT_DOUBLE_EQ(run->fall_respawn_distance(), 30.0);
            EXPECT_DOUBLE_EQ(run->speed_limit(), 58.0);
            EXPECT_EQ(run->get_meta("route_points").as_array().size(), course.route_points.size());
        }
    }
}

TEST_F(CourseBakerTest, BakingTwiceGivesTheSameBytes) {
    std::string error, first, second;
    for (std::string *bytes : {&first, &second}) {
        CourseExpander expander;  // nothing kept from the first bake
        const auto script = CourseScript::parse(Json::parse(TURNS), error);
        ASSERT_TRUE(script) << error;
        ExpandedCourse course;
        ASSERT_TRUE(expander.expand(*script, course, error)) << error;
        const auto packed = CourseSceneBaker::pack(course, error);
        ASSERT_TRUE(packed) << error;
        *bytes = packed->encode() + CourseSceneBaker::level_text(course);
    }
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
}

}  // namespace
}  // namespace velmora::baker

namespace velmora::baker {
namespace {

std::string file_bytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The scenes and level files in the packaged tree are what the scripts bake to now, byte for
// byte: a second run of the program gives the same files.
TEST(CourseBakerProgram, ASecondBakeOfTheScriptsGivesThePackagedFilesByteForByte) {
    std::string folder = (std::filesystem::temp_directory_path() / "velmora-bake-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(folder.data()));
    const std::string command = std::string("\"") + BAKER_PROGRAM + "\" bake \"" + COURSE_SCRIPTS +
                                "\" \"" + folder + "\" > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int compared = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), folder);
        const std::filesystem::path packaged = std::filesystem::path(PACKAGED_ASSETS) / relative;
        EXPECT_TRUE(file_bytes(entry.path()) == file_bytes(packaged)) << relative;
        ++compared;
    }
    EXPECT_GE(compared, 2);  // course 01's scene and level file at least
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velmora::baker
