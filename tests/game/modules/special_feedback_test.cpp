/*
 * Checks the short bursts of light and sound that SpecialFeedback::play adds as children of an
 * owner node. Refusals show as an unchanged count of bursts, and looks and sounds are read from
 * the newest one. Two kinds of time matter: advancing the clock alone lets cooldowns run out while
 * the bursts stay, and advancing the tree also ages the bursts until they go.
 */
#include "game/modules/feedback/special_feedback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/audio/audio_stream.h"
#include "engine/audio/audio_stream_player.h"
#include "engine/core/node_3d.h"
#include "engine/resource/resource_loader.h"
#include "game/modules/feedback/special_feedback_burst.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

using engine::Vector3;

int bursts(const engine::Node &owner) {
    int count = 0;
    for (engine::Node *child : owner.children())
        if (dynamic_cast<SpecialFeedbackBurst *>(child)) ++count;
    return count;
}

// New children go to the end of the list, so the last match is the burst played most recently.
SpecialFeedbackBurst *last_burst(const engine::Node &owner) {
    SpecialFeedbackBurst *found = nullptr;
    for (engine::Node *child : owner.children())
        if (auto *burst = dynamic_cast<SpecialFeedbackBurst *>(child)) found = burst;
    return found;
}

class SpecialFeedbackTest : public ::testing::Test {
protected:
    // Declared before `owner`, whose initializer already needs the tree's root.
    test::TestTree t;
    engine::Node3D *owner = t.root()->create_child<engine::Node3D>("Pad");
};

TEST_F(SpecialFeedbackTest, EachCueOfAnOwnerWaitsForItsCooldown) {
    struct Case {
        const char *cue;
        double cooldown;
    };
    for (const Case &c : {Case{"boost", 0.18}, Case{"wind", 1.0}, Case{"push", 0.7}}) {
        engine::Node3D *pad = t.root()->create_child<engine::Node3D>(c.cue);
        SpecialFeedback::play(pad, c.cue, {});
        // Played again with no time between, so the second call has to be refused.
        SpecialFeedback::play(pad, c.cue, {});
        EXPECT_EQ(bursts(*pad), 1) << c.cue;
        // Two milliseconds short of the cooldown, 0.178 s for "boost", the cue is still refused;
        // at the full 0.18 s it plays. The refused tries do not restart the cooldown, or the last
        // play would fail too.
        t.clock().advance(c.cooldown - 0.002);
        SpecialFeedback::play(pad, c.cue, {});
        EXPECT_EQ(bursts(*pad), 1) << c.cue;
        t.clock().advance(0.002);
        SpecialFeedback::play(pad, c.cue, {});
        EXPECT_EQ(bursts(*pad), 2) << c.cue;
    }
    // Cooldowns are per cue and per owner.
    engine::Node3D *other = t.root()->create_child<engine::Node3D>("Other");
    SpecialFeedback::play(owner, "wind", {});
    SpecialFeedback::play(owner, "boost", {});
    SpecialFeedback::play(other, "wind", {});
    EXPECT_EQ(bursts(*owner), 2);
    EXPECT_EQ(bursts(*other), 1);
}

TEST_F(SpecialFeedbackTest, SixBurstsAtMostAndARefusedCueStillStartsItsCooldown) {
    for (int i = 0; i < 6; ++i) {
        SpecialFeedback::play(owner, "boost", {});
        // Just over the 0.18 s cooldown of "boost", so each of the six plays. The tree is not
        // stepped, so none of them ages away.
        t.clock().advance(0.2);
    }
    EXPECT_EQ(bursts(*owner), 6);
    // Another cue, so no cooldown can be the reason for the refusal: the limit counts an owner's
    // bursts of every cue together.
    SpecialFeedback::play(owner, "trampoline", {});
    EXPECT_EQ(bursts(*owner), 6);
    EXPECT_TRUE(owner->has_meta("special_feedback_trampoline"));
    t.step();  // the bursts age
    // One second ends both the bursts and the cooldown that the refused cue had started, so it can
    // play again.
    t.advance(1.0);
    EXPECT_EQ(bursts(*owner), 0);
    SpecialFeedback::play(owner, "trampoline", {});
    EXPECT_EQ(bursts(*owner), 1);
}

TEST_F(SpecialFeedbackTest, UnknownCuesNonFiniteInputsAndOwnersOutsideTheTreeDoNothing) {
    SpecialFeedback::play(owner, "explode", {});
    // The cooldown is kept as a meta value on the owner, and an unknown name must not leave one
    // behind.
    EXPECT_FALSE(owner->has_meta("special_feedback_explode"));
    const float inf = std::numeric_limits<float>::infinity();
    SpecialFeedback::play(owner, "boost", {inf, 0, 0});
    // The position is good here and the normal is not; either of them is enough to refuse the cue.
    SpecialFeedback::play(owner, "boost", {}, {0, std::nanf(""), 0});
    EXPECT_EQ(bursts(*owner), 0);
    // Has no parent and so no tree, unlike `owner`.
    engine::Node3D loose;
    SpecialFeedback::play(&loose, "boost", {});
    SpecialFeedback::play(nullptr, "boost", {});
    EXPECT_EQ(bursts(loose), 0);
}

TEST_F(SpecialFeedbackTest, ABurstStaysWhereItWasPlayedAndFacesTheNormal) {
    owner->set_position({1, 2, 3});
    SpecialFeedback::play(owner, "cannon", {5, 1, 0}, {0, 0, 0});
    SpecialFeedbackBurst *burst = last_burst(*owner);
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->name(), "SpecialFeedback");
    EXPECT_EQ(burst->direction, Vector3(0, 1, 0));  // a zero normal bursts upward
    EXPECT_EQ(burst->color, engine::Color::from_rgba8(0xff, 0xbc, 0x63));
    owner->set_position({-4, 0, 0});
    // The position given to play is in world space: the owner stood at (1, 2, 3) and has moved
    // since, yet the burst is still at (5, 1, 0).
    EXPECT_EQ(burst->global_position(), Vector3(5, 1, 0));
    EXPECT_EQ(burst->mote_count(), 12);
}

TEST_F(SpecialFeedbackTest, RingAndMotesFollowTheCue) {
    // `count` is the number of motes the burst holds, which does not depend on `motes`: "door" has
    // 12 and shows none.
    struct Case {
        const char *cue;
        bool ring, motes;
        int count;
    };
    for (const Case &c : {Case{"door", false, false, 12}, Case{"push", false, false, 12},
                          Case{"crack", false, true, 12}, Case{"cannon_charge", false, true, 12},
                          Case{"wind", true, true, 6}, Case{"brake", true, true, 12}}) {
        engine::Node3D *pad = t.root()->create_child<engine::Node3D>(c.cue);
        SpecialFeedback::play(pad, c.cue, {}, {1, 0, 0});
        SpecialFeedbackBurst *burst = last_burst(*pad);
        ASSERT_NE(burst, nullptr) << c.cue;
        EXPECT_EQ(burst->ring_shown(), c.ring) << c.cue;
        EXPECT_EQ(burst->motes_shown(), c.motes) << c.cue;
        EXPECT_EQ(burst->mote_count(), c.count) << c.cue;
    }
}

TEST_F(SpecialFeedbackTest, MotesSprayOutAndCracksFall) {
    SpecialFeedback::play(owner, "break", {});
    SpecialFeedbackBurst *burst = last_burst(*owner);
    ASSERT_NE(burst, nullptr);
    const Vector3 start = burst->mote_position(0);
    EXPECT_NEAR(start.length(), 0.22f, 1e-5);
    t.advance(0.5);
    const Vector3 later = burst->mote_position(0);
    // mote 0: outward 0.7 m/s along x and 0.8 m/s up, pulled down by 0.7 m/s².
    EXPECT_NEAR(later.x, 0.22f + 0.7f * 0.5f, 0.03f);
    // After half a second x is 0.22 + 0.35 = 0.57 and y is 0.4 - 0.175 = 0.225. The fall is 0.7
    // times the time squared, with no factor of one half.
    EXPECT_NEAR(later.y, 0.8f * 0.5f - 0.7f * 0.25f, 0.03f);
}

// The sounds are made by the project's own tool at build time.
TEST_F(SpecialFeedbackTest, EveryCueHasAPackagedSoundThatEndsWithItsBurst) {
    for (std::string_view cue : SpecialFeedback::CUES) {
        auto sound = engine::ResourceLoader::instance()
                         .load(SpecialFeedback::sound_path(cue))
                         .get<engine::AudioStream>();
        ASSERT_NE(sound, nullptr) << cue;
        EXPECT_GT(sound->length_seconds(), 0.3) << cue;
        // The player is a child of the burst and goes with it, so a longer sound would be cut off.
        EXPECT_LE(sound->length_seconds(), SpecialFeedbackBurst::LIFETIME) << cue;
    }
    SpecialFeedback::play(owner, "brake", {});
    SpecialFeedbackBurst *burst = last_burst(*owner);
    ASSERT_NE(burst, nullptr);
    auto *sfx = dynamic_cast<engine::AudioStreamPlayer3D *>(burst->get_node("SpecialSFX"));
    ASSERT_NE(sfx, nullptr);
    EXPECT_EQ(sfx->bus(), "SFX");
    EXPECT_FLOAT_EQ(sfx->volume_db(), -7.0f);
    EXPECT_FLOAT_EQ(sfx->max_distance(), 28.0f);
    // A different cue, so the cooldown of "brake" does not matter. Both bursts are now on the
    // owner, and last_burst picks this one.
    SpecialFeedback::play(owner, "push", {});
    auto *quiet =
        dynamic_cast<engine::AudioStreamPlayer3D *>(last_burst(*owner)->get_node("SpecialSFX"));
    ASSERT_NE(quiet, nullptr);
    EXPECT_FLOAT_EQ(quiet->volume_db(), -12.0f);
}

}  // namespace
}  // namespace velmora
