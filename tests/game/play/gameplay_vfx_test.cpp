// The transit and checkpoint effects: what they build, how they leave the target's meshes, their
// sizes and lengths, and that they clean up after themselves.
#include <gtest/gtest.h>

#include "engine/audio/audio_stream_player.h"
#include "engine/core/node_3d.h"
#include "engine/render/cylinder_mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/torus_mesh.h"
#include "game/play/checkpoint.h"
#include "game/play/gameplay_vfx.h"
#include "game/play/play_scenes.h"
#include "play_fixture.h"

namespace velmora {
namespace {

using engine::Vector3;

// Each test gets a page node with Target at (2, 3, 4) on it and two sphere meshes at different
// depths and scales. Tests look the meshes up again by path, so the node names are part of the
// set-up.
class GameplayVfxTest : public test::PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        holder = show_page(new engine::Node3D(), false);
        target = holder->create_child<engine::Node3D>("Target");
        target->set_position(Vector3(2, 3, 4));
        auto *outer = target->create_child<engine::MeshInstance3D>("Outer");
        outer->set_mesh(std::make_shared<engine::SphereMesh>());
        // A scale other than one tells a mesh brought back to its own scale (2) from one merely
        // reset to 1.
        outer->set_scale(Vector3(2, 2, 2));
        // Inner hangs below a plain node, so an effect that handled only the target's direct
        // children would miss it.
        auto *inner =
            outer->create_child<engine::Node3D>("Group")->create_child<engine::MeshInstance3D>(
                "Inner");
        inner->set_mesh(std::make_shared<engine::SphereMesh>());
    }
    engine::Node3D *holder = nullptr;
    engine::Node3D *target = nullptr;
};

// A returned length of 0.0 means that nothing was played. The node lookups afterwards check that a
// refused call leaves nothing half built on either parent.
TEST_F(GameplayVfxTest, NothingIsPlayedForAMissingOrDetachedTargetOrParent) {
    // This node is never added to a tree, so it serves both as a detached target and as a detached
    // parent.
    engine::Node3D detached;
    EXPECT_EQ(GameplayVfx::play_transit(holder, &detached, true), 0.0);
    EXPECT_EQ(GameplayVfx::play_transit(nullptr, target, true), 0.0);
    EXPECT_EQ(GameplayVfx::play_transit(holder, nullptr, false), 0.0);
    EXPECT_EQ(GameplayVfx::play_checkpoint(&detached, Vector3()), 0.0);
    EXPECT_EQ(holder->get_node("ParticleTransit"), nullptr);
    EXPECT_EQ(detached.child_count(), 0);
}

TEST_F(GameplayVfxTest, TheAppearingFormLeavesEveryMeshVisibleAtItsScale) {
    auto *outer = target->get_node<engine::MeshInstance3D>("Outer");
    auto *inner = target->get_node<engine::MeshInstance3D>("Outer/Group/Inner");
    outer->set_visible(false);  // left hidden by an earlier finish: the appearing form shows it
    EXPECT_DOUBLE_EQ(GameplayVfx::play_transit(holder, target, true), GameplayVfx::SPAWN_DURATION);
    step();
    // The bound is a tenth of the mesh's own scale of 2, so a mesh that had not been shrunk would
    // fail here.
    EXPECT_LT(outer->scale().x, 0.2f);  // starts from almost nothing
    // The extra 0.2 s runs past the reported length, so that the last scale is set and the effect
    // node is gone before the checks.
    advance(GameplayVfx::SPAWN_DURATION + 0.2);
    EXPECT_TRUE(outer->is_visible());
    EXPECT_NEAR(outer->scale().x, 2.0f, 1e-5);
    EXPECT_NEAR(inner->scale().x, 1.0f, 1e-5);
    EXPECT_EQ(holder->get_node("ParticleTransit"), nullptr);  // cleaned up
}

TEST_F(GameplayVfxTest, TheFinishFormLastsWhatTheFinishWaitsForAndLeavesTheMeshesHiddenAndSmall) {
    // The length is a plain number here, while the appearing form is compared with its constant,
    // so changing the finish length breaks this test on purpose of the value alone.
    EXPECT_DOUBLE_EQ(GameplayVfx::play_transit(holder, target, false), 1.46);
    advance(1.46 + 0.2);
    auto *outer = target->get_node<engine::MeshInstance3D>("Outer");
    EXPECT_FALSE(outer->is_visible());
    // The end scale is 0.045 of each mesh's own local scale: 2 * 0.045 = 0.09 for Outer and 1 *
    // 0.045 for Inner. As Inner is also inside Outer, its size on the page is smaller still.
    EXPECT_NEAR(outer->scale().x, 2.0f * 0.045f, 1e-5);
    EXPECT_NEAR(target->get_node<engine::MeshInstance3D>("Outer/Group/Inner")->scale().x, 0.045f,
                1e-5);
}

TEST_F(GameplayVfxTest, TheSizeFactorScalesTheEffectButNotTheGroundPulseHeight) {
    // The last argument is the size factor. No time passes before the lookups below, so the call
    // itself has to build the whole effect.
    GameplayVfx::play_transit(holder, target, true, 2.0);
    auto *effect = holder->get_node<engine::Node3D>("ParticleTransit");
    ASSERT_NE(effect, nullptr);
    // The target is at y 3 and at this factor the effect starts 0.96 below it, at 2.04.
    EXPECT_NEAR(effect->global_position().y, 3.0f - 0.96f, 1e-5);
    auto *beam = effect->get_node<engine::MeshInstance3D>("TransitBeam");
    auto beam_mesh = std::dynamic_pointer_cast<engine::CylinderMesh>(beam->get_mesh());
    // The cast gives null for any other kind of mesh, so the test must stop here before the height
    // is read.
    ASSERT_TRUE(beam_mesh);
    EXPECT_FLOAT_EQ(beam_mesh->get_height(), 9.0f);
    auto *scan = effect->get_node<engine::MeshInstance3D>("TransitScan");
    EXPECT_FLOAT_EQ(
        std::dynamic_pointer_cast<engine::TorusMesh>(scan->get_mesh())->get_inner_radius(), 1.28f);
    // This position is relative to the effect node and stays 0.02 even with a factor of 2.
    EXPECT_FLOAT_EQ(effect->get_node<engine::Node3D>("GroundPulse")->position().y, 0.02f);
    auto *sound = effect->get_node<engine::AudioStreamPlayer3D>("EffectAudio");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->bus(), "SFX");
    EXPECT_TRUE(sound->stream()) << "the effect sound is made by the asset tool at build time";
    EXPECT_NE(effect->get_node("ParticleField/TransitFragments"), nullptr);
}

TEST_F(GameplayVfxTest, TheCheckpointEffectPlaysItsPulsesAndSparksThenGoes) {
    EXPECT_DOUBLE_EQ(GameplayVfx::play_checkpoint(holder, Vector3(1, 2, 3)), 0.82);
    auto *flux = holder->get_node<engine::Node3D>("CheckpointFlux");
    ASSERT_NE(flux, nullptr);
    // The effect sits 0.035 above the given point: 2 + 0.035.
    EXPECT_NEAR(flux->global_position().y, 2.035f, 1e-5);
    EXPECT_EQ(flux->find_children("GroundPulse*", false, false).size(), 2u);
    EXPECT_NE(flux->get_node("CheckpointBits"), nullptr);
    // The node outlives the returned length: it is still there after 0.95 s, past the 0.82 s
    // reported, and gone by 1.05 s. The returned value is therefore not the moment of removal.
    advance(0.95);
    EXPECT_NE(holder->get_node("CheckpointFlux"), nullptr);
    advance(0.1);
    EXPECT_EQ(holder->get_node("CheckpointFlux"), nullptr);
}

TEST_F(GameplayVfxTest, TheLastCheckpointEnteredWinsAndEachPlaysItsEffectOnce) {
    auto *first = static_cast<Checkpoint *>(PlayScenes::build_checkpoint());
    first->set_position(Vector3(0, 0, 0));
    holder->add_child(first);
    auto *second = static_cast<Checkpoint *>(PlayScenes::build_checkpoint());
    second->set_position(Vector3(0, 0, -20));
    holder->add_child(second);
    auto *ball = new Ball();
    ball->build_children();
    holder->add_child(ball);
    step();
    // This counts afresh at each call. No time is advanced between the calls below, so effects
    // already started are still there to be counted.
    auto effects = [&] { return holder->find_children("CheckpointFlux*", false, false).size(); };
    // The handler is called directly, so the order of entry is exactly first, second, first and
    // does not depend on the physics.
    first->_on_body_entered(ball);
    second->_on_body_entered(ball);
    EXPECT_EQ(effects(), 2u);
    first->_on_body_entered(ball);
    EXPECT_EQ(effects(), 2u);
    // The second visit to the first checkpoint plays nothing, yet it still moves the respawn point
    // back from z -20 to z 0.
    EXPECT_NEAR(ball->respawn_position.origin.z, 0.0f, 1e-6);
    EXPECT_NEAR(ball->respawn_position.origin.y, Checkpoint::RESPAWN_CLEARANCE, 1e-6);
    // Something that is no ball changes nothing.
    engine::Node3D stranger;
    // If the handler accepted this node, the respawn point could move to the second checkpoint at
    // z -20, so z 0 shows that it was ignored.
    second->_on_body_entered(&stranger);
    EXPECT_NEAR(ball->respawn_position.origin.z, 0.0f, 1e-6);
}

}  // namespace
}  // namespace velmora
