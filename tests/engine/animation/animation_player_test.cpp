/*
 * Drives an AnimationPlayer through a real scene tree and reads the result from the nodes it
 * moves. The fixture prepares a player with a one-shot "rise" and a looping "sway" but leaves it
 * outside the tree; each test configures it, calls enter() and then lets time pass with advance(),
 * whose argument is a step added to the time already gone. Names from animation_finished collect
 * in one list, so a test can check both which animations ended and how often.
 */
#include "engine/animation/animation_player.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_3d.h"
#include "engine/physics/animatable_body_3d.h"
#include "engine/physics/physics_world_3d.h"
#include "engine/resource/class_db.h"
#include "support/test_tree.h"

using namespace engine;

namespace {

// Gives the player a property of a game class to animate. The value is reachable by name once the
// test that uses the lamp has registered it with ClassDB, under the same string class_name()
// returns.
class GlowLamp : public Node3D {
public:
    double emission_energy() const { return _energy; }
    void set_emission_energy(double energy) { _energy = energy; }
    const char *class_name() const override { return "GlowLamp"; }

private:
    double _energy = 0.0;
};

// A piece with a moving part "Gate" and a player beside it, as a packaged piece is laid out.
class AnimationPlayerTest : public velmora::test::TreeTest {
protected:
    void SetUp() override {
        piece = root()->create_child<Node3D>("Piece");
        gate = piece->create_child<Node3D>("Gate");
        // Made with new and kept out of the tree so that autoplay and the process callback can be
        // set before it becomes ready. Until enter() hands it to the piece, nothing owns it.
        player = new AnimationPlayer();
        player->set_name("AnimationPlayer");
        // Gate rises 2 m in one second.
        auto rise = std::make_shared<Animation>();
        rise->set_length(1.0);
        int t = rise->add_track("Gate:position");
        rise->track_insert_key(t, 0.0, Vector3(0, 0, 0));
        rise->track_insert_key(t, 1.0, Vector3(0, 2, 0));
        player->add_animation("rise", rise);
        // A copy, so making this one loop leaves "rise" a one-shot.
        auto sway = std::make_shared<Animation>(*rise);
        sway->set_loop_mode(Animation::LoopMode::LOOP_LINEAR);
        player->add_animation("sway", sway);
        player->animation_finished.connect(
            [this](std::string name) { finished.push_back(std::move(name)); });
    }
    void enter() { piece->add_child(player); }
    float height() const { return gate->position().y; }

    Node3D *piece = nullptr;
    Node3D *gate = nullptr;
    AnimationPlayer *player = nullptr;
    std::vector<std::string> finished;
};

}  // namespace

TEST_F(AnimationPlayerTest, AutoplayStartsWhenReadyAndAOneShotEndsOnItsLastPose) {
    player->set_autoplay("rise");
    EXPECT_FALSE(player->is_playing());
    enter();
    EXPECT_TRUE(player->is_playing());
    EXPECT_EQ(player->current_animation(), "rise");
    advance(0.5);
    EXPECT_NEAR(height(), 1.0f, 1e-3f);
    // 0.5 + 0.6 s overshoots the 1 s length; the pose stays on the last key at 2 m instead of
    // running past it.
    advance(0.6);
    EXPECT_FLOAT_EQ(height(), 2.0f);
    EXPECT_FALSE(player->is_playing());
    // The end clears the current animation but keeps the assigned one, so the last choice can
    // still be asked for.
    EXPECT_EQ(player->current_animation(), "");
    EXPECT_EQ(player->assigned_animation(), "rise");
    EXPECT_EQ(finished, std::vector<std::string>{"rise"});
    // More time after the end must not send the signal a second time.
    advance(0.5);
    EXPECT_EQ(finished.size(), 1u);
}

TEST_F(AnimationPlayerTest, SpeedScaleActiveSwitchAndStop) {
    enter();
    player->set_speed_scale(2.0);
    player->play("sway");
    // At double speed 0.25 s covers 0.5 s of the animation, which is half of the 2 m rise.
    advance(0.25);
    EXPECT_NEAR(height(), 1.0f, 1e-3f);
    // Inactive: holds the pose and the position, still counts as playing.
    player->set_active(false);
    advance(0.5);
    EXPECT_NEAR(height(), 1.0f, 1e-3f);
    EXPECT_TRUE(player->is_playing());
    player->set_active(true);
    advance(0.5);  // 2 x 0.5 s further in a 1 s loop: back where it was
    EXPECT_NEAR(height(), 1.0f, 1e-3f);
    EXPECT_TRUE(player->is_playing());
    // Playing the animation already playing carries on.
    player->play("sway");
    EXPECT_NEAR(player->current_animation_position(), 0.5, 1e-6);
    player->stop();
    EXPECT_FALSE(player->is_playing());
    // The position goes back to zero although the gate does not move; the two are checked apart.
    EXPECT_EQ(player->current_animation_position(), 0.0);
    advance(0.25);
    EXPECT_NEAR(height(), 1.0f, 1e-3f) << "stop leaves the nodes where they are";
    // Paused, then resumed by play() with no name.
    player->play("rise");
    EXPECT_EQ(height(), 0.0f) << "a new animation shows its first pose at once";
    // Back to normal speed, so the next 0.25 s lifts the gate 0.5 m. The paused half second adds
    // nothing, and 0.25 s after resuming brings it to 1 m.
    player->set_speed_scale(1.0);
    advance(0.25);
    player->pause();
    advance(0.5);
    EXPECT_NEAR(height(), 0.5f, 1e-3f);
    player->play();
    advance(0.25);
    EXPECT_NEAR(height(), 1.0f, 1e-3f);
}

TEST_F(AnimationPlayerTest, OtherPropertiesAreSetByNameAndMissingOnesAreReportedOnce) {
    // A lamp class of the game, known to the class registry by its property.
    auto *lamp = piece->create_child<GlowLamp>("Lamp");
    ClassDB::instance()
        .register_class<GlowLamp, Node3D>("GlowLamp")
        .property("emission_energy", &GlowLamp::emission_energy, &GlowLamp::set_emission_energy,
                  0.0);
    auto glow = std::make_shared<Animation>();
    int energy = glow->add_track("Lamp:emission_energy");
    glow->track_insert_key(energy, 0.0, 0.0);
    glow->track_insert_key(energy, 1.0, 1.0);
    // Two different failures: here the node does not exist, while "Lamp:brightness" below names a
    // node that does exist but lacks the property. Neither may stop the energy track.
    int missing = glow->add_track("Missing:position");
    glow->track_insert_key(missing, 0.0, Vector3());
    int unknown = glow->add_track("Lamp:brightness");
    glow->track_insert_key(unknown, 0.0, 1.0);
    player->add_animation("glow", glow);
    enter();
    player->play("glow");
    advance(0.5);
    EXPECT_NEAR(lamp->emission_energy(), 0.5, 1e-6);
    // The tracks are applied by play() and again as time advances, yet each bad one leaves a
    // single entry.
    EXPECT_EQ(logs().size(), 2u);
    EXPECT_TRUE(logged(LogLevel::Warning, "Missing:position"));
    EXPECT_TRUE(logged(LogLevel::Warning, "Lamp:brightness"));

    player->play("unknown");
    EXPECT_TRUE(logged(LogLevel::Error, "unknown"));
    // A failed play() leaves the running animation in place.
    EXPECT_EQ(player->current_animation(), "glow");
}

TEST_F(AnimationPlayerTest, PingPongAndBackwardsPlay) {
    enter();
    // Changes the animation the player holds, so it has to happen before play() for the whole run
    // to go back and forth.
    player->get_animation("sway")->set_loop_mode(Animation::LoopMode::LOOP_PINGPONG);
    player->play("sway");
    advance(1.25);
    // After 1.25 s the playhead is 0.25 s into the way back, at 0.75, which is 1.5 m. One second
    // more makes 2.25 s, 0.25 s into the next way up, which is 0.5 m.
    EXPECT_NEAR(height(), 1.5f, 1e-3f);
    advance(1.0);
    EXPECT_NEAR(height(), 0.5f, 1e-3f);
    player->stop();
    player->play_backwards("rise");
    // Playing backwards starts from the end pose at once, before any time passes.
    EXPECT_FLOAT_EQ(height(), 2.0f);
    advance(0.25);
    EXPECT_NEAR(height(), 1.5f, 1e-3f);
    advance(1.0);
    EXPECT_EQ(height(), 0.0f);
    // Reaching the start counts as the end when playing backwards. "sway" is not in the list,
    // since neither its turns nor stop() count as finishing.
    EXPECT_EQ(finished, std::vector<std::string>{"rise"});
}

TEST_F(AnimationPlayerTest, PhysicsCallbackDrivesAKinematicBodyInTheStep) {
    // A packaged moving platform: the player moves a kinematic body in the physics step.
    auto *deck = piece->create_child<AnimatableBody3D>("Deck");
    auto slide = std::make_shared<Animation>();
    slide->set_length(1.0);
    int t = slide->add_track("Deck:position");
    slide->track_insert_key(t, 0.0, Vector3(0, 0, 0));
    slide->track_insert_key(t, 1.0, Vector3(3, 0, 0));
    player->add_animation("slide", slide);
    player->set_process_callback(AnimationPlayer::ProcessCallback::ANIMATION_PROCESS_PHYSICS);
    player->set_autoplay("slide");
    enter();
    advance(0.5);
    EXPECT_NEAR(deck->position().x, 1.5f, 1e-3f);
    // The body follows within the step after each move.
    float body_x = deck->get_world_3d()->space().body_get_transform(deck->get_rid()).origin.x;
    EXPECT_NEAR(body_x, 1.5f, 1e-3f);
    // Only the physics callback may be on; with both on, the animation would advance twice.
    EXPECT_FALSE(player->is_processing());
    EXPECT_TRUE(player->is_physics_processing());
}
