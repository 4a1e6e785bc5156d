// The fixed courses are playable: each baked course, loaded from its packed scene and instanced
// into a tree whose physics sees it, passes every check; and each check fails on a copy of a
// course broken in the one way that check is there to catch.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "course_checks.h"
#include "engine/core/node_3d.h"
#include "engine/io/resources.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/sphere_shape_3d.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "fixture_course.h"
#include "game/core/game_registration.h"
#include "game/core/level_manager.h"
#include "game/level/catalog_package.h"
#include "game/level/level_asset_catalog.h"
#include "game/modules/motion/motion_behaviour.h"
#include "game/play/checkpoint.h"
#include "game/play/fixed_course_root.h"
#include "game/play/map_start_stop.h"
#include "game/play/play_scenes.h"
#include "game/play/run_run_run_controller.h"
#include "support/test_tree.h"

namespace velmora::test {
namespace {

using engine::Vector3;
using Check = std::vector<std::string> (CourseChecks::*)() const;

struct NamedCheck {
    const char *name;
    Check run;
};

const NamedCheck CHECKS[] = {
    {"structure", &CourseChecks::structure},
    {"chain", &CourseChecks::chain},
    {"support", &CourseChecks::support},
    {"jumps", &CourseChecks::jumps},
    {"checkpoints", &CourseChecks::checkpoints},
    {"finish", &CourseChecks::finish},
    {"traps", &CourseChecks::traps},
    {"death floor", &CourseChecks::death_floor},
    {"bonus route", &CourseChecks::bonus_route},
};

bool applies(const NamedCheck &check, int course) {
    return std::string(check.name) != "bonus route" || LevelManager::is_bonus_level(course);
}

// The course numbers of the scripts, and of those the ones whose scene has been baked.
struct Courses {
    std::vector<int> scripted;
    std::vector<int> baked;
};

Courses enumerate_courses() {
    Courses out;
    std::error_code error;
    for (const auto &file : std::filesystem::directory_iterator(VELMORA_COURSE_SCRIPTS, error)) {
        const std::string name = file.path().filename().string();
        if (name.size() != 7 || !name.ends_with(".json")) continue;
        const int number = std::atoi(name.substr(0, 2).c_str());
        if (number >= 1 && number <= LevelManager::TOTAL_LEVELS) out.scripted.push_back(number);
    }
    std::sort(out.scripted.begin(), out.scripted.end());
    for (int number : out.scripted)
        if (engine::resource_exists(LevelManager::scene_path(number))) out.baked.push_back(number);
    return out;
}

std::string list(const std::vector<int> &numbers) {
    std::string text;
    for (int n : numbers) text += (text.empty() ? "" : " ") + std::to_string(n);
    return text.empty() ? "none" : text;
}

// A fresh copy of a baked course, not yet in a tree; null when it does not load.
engine::Node3D *load_baked(int course) {
    auto scene = engine::ResourceLoader::instance().load_scene(LevelManager::scene_path(course),
                                                               engine::CacheMode::IGNORE);
    engine::Node *made = scene ? scene->instantiate() : nullptr;
    auto *root = dynamic_cast<engine::Node3D *>(made);
    if (!root) delete made;
    return root;
}

class CourseChecksTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_game_resources();
        LevelAssetCatalog::install_package(CatalogPackage::from_resources());
    }

    // Puts the course in the tree and lets physics see it.
    static engine::Node3D *enter(TestTree &tree, engine::Node3D *course) {
        tree.root()->add_child(course);
        tree.step();
        return course;
    }

    static std::vector<std::string> all_faults(engine::Node3D &course, int number) {
        std::vector<std::string> faults;
        CourseChecks checks(course, number);
        for (const NamedCheck &check : CHECKS) {
            if (!applies(check, number)) continue;
            for (const std::string &fault : (checks.*check.run)())
                faults.push_back(std::string(check.name) + ": " + fault);
        }
        return faults;
    }
};

TEST_F(CourseChecksTest, EveryBakedCourseIsPlayable) {
    const Courses courses = enumerate_courses();
    std::vector<int> missing;
    for (int n : courses.scripted)
        if (std::find(courses.baked.begin(), courses.baked.end(), n) == courses.baked.end())
            missing.push_back(n);
    std::printf("Courses checked: %s\nScripts not baked: %s\n", list(courses.baked).c_str(),
                list(missing).c_str());
    // Every course of the table ships: a script left out or a bake that failed is a fault.
    EXPECT_EQ(int(courses.baked.size()), LevelManager::TOTAL_LEVELS)
        << "baked: " << list(courses.baked);
    for (int number : courses.baked) {
        TestTree tree;
        engine::Node3D *course = load_baked(number);
        ASSERT_NE(course, nullptr) << "course " << number << " does not load";
        enter(tree, course);
        const CourseChecks checks(*course, number);
        int jumps = 0;
        for (const CourseChecks::Gap &gap : checks.gaps()) jumps += gap.kind == "jump";
        std::printf("course %d: %.0f m of route, %d gaps (%d jumps), %d traps, %d checkpoints\n",
                    number,
                    checks.samples().empty() ? 0.0 : double(checks.samples().back().distance),
                    int(checks.gaps().size()), jumps,
                    int(course->find_children_of_type<MotionBehaviour>().size()),
                    int(course->find_children_of_type<Checkpoint>().size()));
        for (const std::string &fault : all_faults(*course, number))
            ADD_FAILURE() << "course " << number << " " << fault;
    }
}

// The checks pass on a course assembled as the baker assembles one, so a fault they report on a
// baked course is the course's, not theirs.
TEST_F(CourseChecksTest, ACourseBuiltByTheRulesPassesEveryCheck) {
    TestTree tree;
    engine::Node3D *course = enter(tree, FixtureCourse::build());
    CourseChecks checks(*course, FixtureCourse::NUMBER);
    EXPECT_FALSE(checks.gaps().empty());
    EXPECT_FALSE(course->find_children_of_type<MotionBehaviour>().empty());
    for (const std::string &fault : all_faults(*course, FixtureCourse::NUMBER))
        ADD_FAILURE() << fault;
}

// ---- broken copies --------------------------------------------------------------------------

std::vector<engine::Node3D *> placed(engine::Node &course, const std::string &asset_prefix) {
    std::vector<engine::Node3D *> out;
    std::function<void(engine::Node &)> visit = [&](engine::Node &node) {
        if (node.get_meta("asset_id").as_string().starts_with(asset_prefix))
            if (auto *wrapper = dynamic_cast<engine::Node3D *>(&node)) out.push_back(wrapper);
        for (engine::Node *child : node.children()) visit(*child);
    };
    visit(course);
    return out;
}

// The global transform of a piece's marker.
engine::Transform3D marker(engine::Node3D *wrapper, const char *name) {
    auto *instance = dynamic_cast<engine::Node3D *>(wrapper->child(0));
    auto *node = instance ? instance->get_node<engine::Node3D>(name) : nullptr;
    return node ? node->global_transform() : engine::Transform3D();
}

engine::VariantArray route_of(engine::Node3D &course) {
    const engine::Variant meta = course.get_meta("route_points");
    const auto *points = meta.get_if<engine::VariantArray>();
    return points ? *points : engine::VariantArray();
}

// A deck between two others, taken away.
bool remove_a_deck(engine::Node3D &course) {
    const auto decks = placed(course, "module:module_clean_deck");
    if (decks.size() < 3) return false;
    engine::Node3D *deck = decks[decks.size() / 2];
    deck->parent()->remove_child(deck);
    delete deck;
    return true;
}

// A jump piece pulled back along the route, with its part of the route, until its gap is
// `beyond` metres over the group's limit. A gap just over the limit can still be in reach where
// the group's design speed is high (the bonus course), so the reach is broken farther back.
bool pull_a_jump_back(engine::Node3D &course, int number, float beyond) {
    CourseChecks before(course, number);
    engine::VariantArray route = route_of(course);
    for (const CourseChecks::Gap &gap : before.gaps()) {
        if (gap.kind != "jump") continue;
        const Vector3 lip = before.route()[gap.from], landing = before.route()[gap.to];
        for (engine::Node3D *piece : placed(course, "module:module_clean_jump")) {
            const Vector3 exit = marker(piece, "Exit").origin;
            if ((exit - landing).length() > 0.01f) continue;
            const Vector3 entry = marker(piece, "Entry").origin;
            Vector3 along(landing.x - lip.x, 0, landing.z - lip.z);
            const float length = along.length();
            along = along / length;
            const Vector3 shift = along * -(rules_for(number).max_gap - length + beyond);
            piece->set_position(piece->position() + shift);
            int first = gap.from;
            while (first > 0 && (before.route()[first] - entry).length() > 0.01f) --first;
            for (int k = first; k <= gap.from; ++k)
                route[k] = engine::Variant(*route[k].get_if<Vector3>() + shift);
            course.set_meta("route_points", engine::Variant(route));
            return true;
        }
    }
    return false;
}

// A trap's moving part swollen into a ball of 4 m about its own origin: in every pose it fills
// the track where it stands.
bool swell_a_trap(engine::Node3D &course) {
    const auto traps = course.find_children_of_type<MotionBehaviour>();
    if (traps.empty() || !traps.front()->moving_body()) return false;
    engine::Node3D *body = traps.front()->moving_body();
    auto *shape = body->create_child<engine::CollisionShape3D>("Swollen");
    shape->set_shape(std::make_shared<engine::SphereShape3D>(4.0f));
    return true;
}

// A checkpoint set 12 m aside, over the sky.
bool move_a_checkpoint_aside(engine::Node3D &course) {
    const auto checkpoints = placed(course, LevelAssetCatalog::CHECKPOINT_ID);
    if (checkpoints.empty()) return false;
    engine::Node3D *checkpoint = checkpoints.front();
    checkpoint->set_position(checkpoint->position() +
                             checkpoint->transform().basis.x.normalized() * 12.0f);
    return true;
}

// The Finish shifted 1 m across the track: the route no longer crosses its centre line.
bool move_the_finish_aside(engine::Node3D &course) {
    const auto finishes = placed(course, LevelAssetCatalog::FINISH_ID);
    if (finishes.empty()) return false;
    engine::Node3D *finish = finishes.front();
    finish->set_position(finish->position() + finish->transform().basis.x.normalized() * 1.0f);
    return true;
}

// A piece nudged a millimetre: both its joints now miss.
bool nudge_a_piece(engine::Node3D &course) {
    const auto pieces = placed(course, "module:module_clean");
    if (pieces.size() < 3) return false;
    engine::Node3D *piece = pieces[pieces.size() / 2];
    piece->set_position(piece->position() + Vector3(0.001f, 0, 0));
    return true;
}

// The bonus controller's reach cut to 8 m and its probes spread 16 route points apart: it would
// end a ball rolling on the track between two probes.
bool tighten_the_bonus_controller(engine::Node3D &course) {
    auto *controller = course.find_child_of_type<RunRunRunController>();
    if (!controller) return false;
    controller->set_fall_respawn_distance(8.0);
    controller->set_route_probe_stride(16);
    return true;
}

// The route's middle point sunk 30 m under the course, where the ball would already be lost.
bool sink_a_route_point(engine::Node3D &course) {
    engine::VariantArray route = route_of(course);
    if (route.size() < 3) return false;
    engine::Variant &middle = route[route.size() / 2];
    middle = engine::Variant(*middle.get_if<Vector3>() - Vector3(0, 30, 0));
    course.set_meta("route_points", engine::Variant(route));
    return true;
}

// A second player beside the first.
bool add_a_second_ball(engine::Node3D &course) {
    course.add_child(PlayScenes::build_player());
    return true;
}

struct Breakage {
    const char *what;
    const char *check;
    const char *expected;  // a part of the fault the check must report
    // Changes a copy of a course before it enters the tree, or once it is in it; false when the
    // course has nothing to break that way.
    std::function<bool(engine::Node3D &, int)> before;
    std::function<bool(engine::Node3D &, int)> after;
};

TEST_F(CourseChecksTest, EachCheckFailsOnACourseBrokenTheWayItGuardsAgainst) {
    const std::vector<Breakage> breakages = {
        {"a missing deck", "support", "no track under the route",
         [](engine::Node3D &c, int) { return remove_a_deck(c); }, nullptr},
        {"a jump pulled far back", "jumps", "out of reach",
         [](engine::Node3D &c, int n) { return pull_a_jump_back(c, n, 12.0f); }, nullptr},
        {"a jump pulled back", "jumps", "over the group's",
         [](engine::Node3D &c, int n) { return pull_a_jump_back(c, n, 2.0f); }, nullptr},
        {"a swollen trap", "traps", "free 0 %", nullptr,
         [](engine::Node3D &c, int) { return swell_a_trap(c); }},
        {"a checkpoint aside", "checkpoints", "nothing under it",
         [](engine::Node3D &c, int) { return move_a_checkpoint_aside(c); }, nullptr},
        {"the Finish aside", "finish", "Finish's centre line",
         [](engine::Node3D &c, int) { return move_the_finish_aside(c); }, nullptr},
        {"a nudged piece", "chain", "misses by",
         [](engine::Node3D &c, int) { return nudge_a_piece(c); }, nullptr},
        {"a second ball", "structure", "2 balls",
         [](engine::Node3D &c, int) { return add_a_second_ball(c); }, nullptr},
        {"a sunken route point", "death floor", "below the death floor",
         [](engine::Node3D &c, int) { return sink_a_route_point(c); }, nullptr},
        {"a tight bonus controller", "bonus route", "from the probed route points",
         [](engine::Node3D &c, int) { return tighten_the_bonus_controller(c); }, nullptr},
    };
    const Courses courses = enumerate_courses();
    // A baked course first; the course built here (0, and as the bonus course -1) when no baked
    // one has what is to be broken.
    std::vector<int> sources = courses.baked;
    sources.push_back(0);
    sources.push_back(-1);
    auto load = [](int source) -> engine::Node3D * {
        return source > 0 ? load_baked(source) : FixtureCourse::build(source < 0);
    };
    for (const Breakage &breakage : breakages) {
        const NamedCheck *check = nullptr;
        for (const NamedCheck &c : CHECKS)
            if (std::string(c.name) == breakage.check) check = &c;
        ASSERT_NE(check, nullptr);
        bool broken = false;
        for (int source : sources) {
            const int number = source > 0    ? source
                               : source == 0 ? FixtureCourse::NUMBER
                                             : LevelManager::BONUS_LEVEL_START;
            {
                // The source must pass the check whole, or its failure proves nothing.
                TestTree tree;
                engine::Node3D *whole = load(source);
                ASSERT_NE(whole, nullptr);
                enter(tree, whole);
                if (!(CourseChecks(*whole, number).*check->run)().empty()) continue;
            }
            TestTree tree;
            engine::Node3D *copy = load(source);
            if (breakage.before && !breakage.before(*copy, number)) {
                delete copy;
                continue;
            }
            enter(tree, copy);
            if (breakage.after && !breakage.after(*copy, number)) continue;
            const std::vector<std::string> faults = (CourseChecks(*copy, number).*check->run)();
            std::string joined;
            for (const std::string &fault : faults) joined += fault + "\n";
            EXPECT_NE(joined.find(breakage.expected), std::string::npos)
                << breakage.what << " on course " << number << ", " << breakage.check
                << " reported:\n"
                << joined;
            std::printf(
                "%s: %s, broken on %s\n", breakage.what, breakage.check,
                source > 0 ? ("course " + std::to_string(source)).c_str() : "the built course");
            broken = true;
            break;
        }
        EXPECT_TRUE(broken) << "no course could be broken by " << breakage.what;
    }
}

}  // namespace
}  // namespace velmora::test
