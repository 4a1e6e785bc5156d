/*
 * Runs the unfolding bridge in small physics worlds and checks which panels open, fold or stay put
 * as a ball comes, stands or leaves. The deck runs from its departure edge at z = 0 towards -z,
 * and panel 0 is the one nearest that edge. Cases place a ball, step the world, then compare the
 * open amounts of all panels at once, along with the signals sent on the way. The last cases cover
 * the sound cue's hold-off and the rebuild after a change of shape.
 */
#include "game/modules/unfolding_bridge/unfolding_bridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/rigid_body_3d.h"
#include "game/modules/feedback/special_feedback.h"
#include "module_world.h"

namespace velmora {
namespace {

using engine::Vector3;
constexpr const char *SCENE = "Module/Special/unfolding_bridge";

UnfoldingBridge *add_bridge(test::ModuleWorld &world, bool preview = false,
                            const std::map<std::string, engine::Variant> &settings = {}) {
    return dynamic_cast<UnfoldingBridge *>(world.add_module(SCENE, preview, settings));
}

// The callers compare these with exact values, which relies on a panel ending its swing at exactly
// 0 (folded) or 1 (open).
std::vector<double> amounts(const UnfoldingBridge *bridge) {
    std::vector<double> out;
    for (int i = 0; i < bridge->panel_count(); ++i) out.push_back(bridge->open_amount(i));
    return out;
}

TEST(UnfoldingBridge, ABallTwoMetresBeforeTheDepartureEdgeOpensPanelsZeroToThreeInAWave) {
    test::ModuleWorld world;
    UnfoldingBridge *bridge = add_bridge(world);
    EXPECT_EQ(amounts(bridge), std::vector<double>(10, 0.0));  // folded in play
    world.add_probe_ball({0, 0.5f, 2.0f});
    std::vector<int> opened;
    bridge->panel_opened.connect([&](int index) { opened.push_back(index); });
    std::vector<bool> started(10, false);
    for (int frame = 0; frame < 180; ++frame) {
        // Taken before the step, so the neighbour is judged as it stood when the next panel was
        // let go. Read afterwards, it would include that step's own movement and could hide a
        // start that came too early.
        const std::vector<double> before = amounts(bridge);
        world.step();
        for (int i = 1; i < 10; ++i)
            if (!started[i] && bridge->open_amount(i) > 0.0) {
                started[i] = true;
                // The panel on the ball's side was more than half open when this one started.
                EXPECT_GE(before[i - 1], UnfoldingBridge::WAVE_READY) << i;
            }
    }
    EXPECT_EQ(amounts(bridge), (std::vector<double>{1, 1, 1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(opened, (std::vector<int>{0, 1, 2, 3}));
    // Open and level: the panel lies in the deck's plane.
    EXPECT_NEAR(bridge->panel_body(3)->rotation().x, 0.0f, 1e-5f);
    // A folded panel hangs straight down, a quarter turn (-π/2) about its hinge.
    EXPECT_NEAR(bridge->panel_body(4)->rotation().x, -1.5707964f, 1e-5f);
}

TEST(UnfoldingBridge, PanelsFoldTheDelayAfterTheBallIsGoneAndInPreviewAllStandOpen) {
    test::ModuleWorld world;
    UnfoldingBridge *bridge = add_bridge(world);
    test::ProbeBall *ball = world.add_probe_ball({0, 0.5f, 2.0f});
    world.advance(2.0);
    ASSERT_DOUBLE_EQ(bridge->open_amount(0), 1.0);
    std::vector<int> folded;
    bridge->panel_folded.connect([&](int index) { folded.push_back(index); });
    ball->set_global_position({30, 0.5f, 0});  // out of the bridge's region: no visitor
    // One step short of the 1.2 s delay nothing may have moved; the 0.6 s that follow cover the
    // rest of the delay and the whole fold.
    world.advance(1.2 - 1.0 / 60);
    EXPECT_DOUBLE_EQ(bridge->open_amount(0), 1.0);
    world.advance(0.6);
    EXPECT_EQ(amounts(bridge), std::vector<double>(10, 0.0));
    // Ten panels are folded now, but only the four that had been open announce it.
    EXPECT_EQ(folded.size(), 4u);

    bridge->set_preview_mode(true);
    // No step is taken in between: switching to preview opens the panels at once, and physics
    // processing stops with it.
    EXPECT_EQ(amounts(bridge), std::vector<double>(10, 1.0));
    EXPECT_FALSE(bridge->panel_body(0)->is_sync_to_physics_enabled());
    EXPECT_FALSE(bridge->is_physics_processing());
    for (int index : {-1, 10}) {
        EXPECT_DOUBLE_EQ(bridge->open_amount(index), 0.0);
        EXPECT_EQ(bridge->panel_body(index), nullptr);
    }
}

TEST(UnfoldingBridge, ABodyInTheSwingKeepsAPanelFoldedAndABodyOnItKeepsItOpen) {
    {  // A movable block hanging in panel 2's swing: it stays folded, and so the wave stops.
        test::ModuleWorld world;
        UnfoldingBridge *bridge = add_bridge(world);
        auto *crate = world.course()->create_child<engine::RigidBody3D>("Crate");
        // Frozen, the crate hangs in place instead of falling out of the swing. It reaches from y
        // = -1.2 to -0.6, below the deck.
        crate->set_freeze_enabled(true);
        auto box = std::make_shared<engine::BoxShape3D>();
        box->set_size({0.6f, 0.6f, 0.6f});
        crate->create_child<engine::CollisionShape3D>("Shape")->set_shape(box);
        crate->set_position({0, -0.9f, -3.5f});
        world.add_probe_ball({0, 0.5f, 2.0f});
        world.advance(3.0);
        // From the same spot the ball opened panel 3 in the first case. Here it stays shut, since
        // panel 2 never opens far enough to pass the wave on.
        EXPECT_EQ(amounts(bridge), (std::vector<double>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    }
    {  // Disabled with the ball standing on panel 1: the others fold, that one cannot.
        test::ModuleWorld world;
        UnfoldingBridge *bridge = add_bridge(world);
        test::ProbeBall *ball = world.add_probe_ball({0, 0.5f, 2.0f});
        world.advance(2.0);
        ball->set_global_position({0, 0.5f, -2.1f});
        ball->set_linear_velocity({});
        world.advance(0.5);
        bridge->set_enabled(false);
        // Well past the folding delay, so panel 1 is open only because the ball is on it.
        world.advance(4.0);
        EXPECT_EQ(amounts(bridge), (std::vector<double>{0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_NEAR(ball->global_position().y, 0.5f, 0.05f);
    }
}

TEST(UnfoldingBridge, ACrossingIsAnnouncedOnceFromTheDepartureEndOnly) {
    for (int direction : {1, -1}) {
        test::ModuleWorld world;
        UnfoldingBridge *bridge = add_bridge(world);
        int crossings = 0;
        bridge->crossing_completed.connect([&](engine::Node3D *) { ++crossings; });
        const float span = static_cast<float>(bridge->bridge_length());
        const float start = direction > 0 ? 3.5f : -span - 3.5f;
        test::ProbeBall *ball = world.add_probe_ball({0, 0.5f, start});
        ball->set_gravity_scale(0.0f);
        for (int frame = 0; frame < 360; ++frame) {
            // Set again before each step so that contacts cannot slow the ball. 360 steps at 4 m/s
            // carry it 24 m, which has to cover the 3.5 m run-up and the whole span.
            ball->set_linear_velocity({0, 0, -4.0f * direction});
            world.step();
        }
        EXPECT_EQ(crossings, direction > 0 ? 1 : 0) << direction;
        // It came over the panels, which opened ahead of it.
        EXPECT_NEAR(ball->global_position().y, 0.5f, 0.05f) << direction;
    }
}

TEST(UnfoldingBridge, TheBridgeCueSoundsAtMostOnceInEachHoldOff) {
    test::ModuleWorld world;
    UnfoldingBridge *bridge = add_bridge(world, false, {{"unfold_speed", 5.0}});
    test::ProbeBall *ball = world.add_probe_ball({0, 0.5f, 2.0f});
    // Bursts are the bridge's own children, one per cue that played.
    std::vector<engine::ObjectId> seen;
    std::vector<int> cue_frames;
    auto watch = [&](int frame) {
        // A burst can stay among the children for many steps, so each is counted once by its id. A
        // pointer would not do: a new burst may get the address of a freed one.
        for (engine::Node *child : bridge->children())
            if (child->name().starts_with(SpecialFeedback::BURST_NAME) &&
                std::find(seen.begin(), seen.end(), child->id()) == seen.end()) {
                seen.push_back(child->id());
                cue_frames.push_back(frame);
            }
    };
    for (int frame = 0; frame < 120; ++frame) world.step(), watch(frame);
    ball->set_global_position({30, 0.5f, 0});  // gone: the panels fold after the delay
    // Frame numbers run on from the first loop, so the gap between the two cues can be taken
    // directly; 66 steps are 1.1 s.
    for (int frame = 120; frame < 300; ++frame) world.step(), watch(frame);
    // Four panels opened within a second, yet one cue; folding started another.
    ASSERT_EQ(cue_frames.size(), 2u);
    EXPECT_GE(cue_frames[1] - cue_frames[0], 66);
}

TEST(UnfoldingBridge, ShapeSettingsAreClampedAndRebuildTheModelOnceAFrame) {
    test::ModuleWorld world;
    UnfoldingBridge *bridge = add_bridge(world, false, {{"panel_count", 40.0}});
    EXPECT_EQ(bridge->panel_count(), 32);
    EXPECT_NE(bridge->get_node("BridgeAssembly/HingePanel31"), nullptr);
    // The id tells a rebuilt panel from the old one even if the new body is given the same
    // address.
    const engine::ObjectId first = bridge->panel_body(0)->id();
    engine::ClassDB &classes = engine::ClassDB::instance();
    classes.set(*bridge, "panel_count", engine::Variant(4.6));
    classes.set(*bridge, "panel_length", engine::Variant(2.0));
    classes.set(*bridge, "width", engine::Variant(std::nan("")));
    // The settings read back at once, with 4.6 rounded to 5 and the NaN replaced by the default,
    // while the model waits for the next step.
    EXPECT_EQ(bridge->panel_count(), 5);
    EXPECT_DOUBLE_EQ(bridge->width(), UnfoldingBridge::DEFAULT_WIDTH);
    world.step();
    int assemblies = 0;
    for (engine::Node *child : bridge->children())
        if (child->name() == "BridgeAssembly") ++assemblies;
    // Three settings changed, yet one assembly remains: the old one is gone by the end of the step
    // and no change left an extra one behind.
    EXPECT_EQ(assemblies, 1);
    EXPECT_NE(bridge->panel_body(0)->id(), first);
    EXPECT_DOUBLE_EQ(bridge->bridge_length(), 10.0);
    EXPECT_NE(bridge->get_node("BridgeAssembly/HingePanel04"), nullptr);
    EXPECT_EQ(bridge->get_node("BridgeAssembly/HingePanel05"), nullptr);
    // Five panels of 2.0 put the far edge at z = -10, and the arrival's origin lies 1.5 beyond it.
    EXPECT_NEAR(bridge->get_node<engine::Node3D>("BridgeAssembly/Arrival")->position().z,
                -10.0f - 1.5f, 1e-5f);
}

}  // namespace
}  // namespace velmora
