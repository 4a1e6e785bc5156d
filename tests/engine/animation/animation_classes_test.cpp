// Animated pieces survive packing: the player, its animations and their keys come back whole.
#include <gtest/gtest.h>

#include <memory>

#include "engine/animation/animation_player.h"
#include "engine/core/node_3d.h"
#include "engine/resource/class_db.h"
#include "engine/resource/packed_scene.h"

using namespace engine;

TEST(AnimationClasses, APlayerAndItsAnimationsRoundTripThroughAPackedScene) {
    auto piece = std::make_unique<Node3D>();
    piece->set_name("Piece");
    auto *gate = piece->create_child<Node3D>("Gate");
    // Each child gets the root as its owner before packing, so that it counts as part of the
    // piece.
    gate->set_owner(piece.get());
    auto *player = piece->create_child<AnimationPlayer>("AnimationPlayer");
    player->set_owner(piece.get());
    auto swing = std::make_shared<Animation>();
    swing->set_length(2.0);
    swing->set_loop_mode(Animation::LoopMode::LOOP_PINGPONG);
    int t = swing->add_track("Gate:position");
    swing->track_insert_key(t, 0.0, Vector3(0, 0, 0));
    swing->track_insert_key(t, 2.0, Vector3(0, 3, 0));
    int v = swing->add_track("Gate:visible");
    swing->track_set_interpolation_type(v, Animation::InterpolationType::INTERPOLATION_DISCRETE);
    swing->track_insert_key(v, 1.0, false);
    player->add_animation("swing", swing);
    player->set_autoplay("swing");
    // A player left alone runs at normal speed and is active, so 1.5 and false would not come back
    // if either setting were dropped on the way.
    player->set_speed_scale(1.5);
    player->set_active(false);

    PackedScene packed;
    ASSERT_EQ(packed.pack(piece.get()), OK);
    PackedScene loaded;
    // Goes through the encoded form into a second PackedScene, so nothing can be shared with the
    // original in memory.
    ASSERT_EQ(loaded.decode(packed.encode()), OK);
    std::unique_ptr<Node> copy(loaded.instantiate());
    ASSERT_NE(copy, nullptr);
    auto *p = copy->get_node<AnimationPlayer>("AnimationPlayer");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->autoplay(), "swing");
    EXPECT_EQ(p->speed_scale(), 1.5);
    EXPECT_FALSE(p->is_active());
    // Has to be an ASSERT: without the animation, the pointer fetched next could not be used.
    ASSERT_EQ(p->get_animation_list(), std::vector<std::string>{"swing"});
    std::shared_ptr<Animation> a = p->get_animation("swing");
    EXPECT_EQ(a->length(), 2.0);
    EXPECT_EQ(a->loop_mode(), Animation::LoopMode::LOOP_PINGPONG);
    ASSERT_EQ(a->track_count(), 2);
    EXPECT_EQ(a->track_path(1), "Gate:visible");
    EXPECT_EQ(a->track_get_interpolation_type(1),
              Animation::InterpolationType::INTERPOLATION_DISCRETE);
    // Time 1.0 is halfway between the keys at 0 and 2, so y is half of 3.
    EXPECT_EQ(a->value_track_interpolate(0, 1.0), Variant(Vector3(0, 1.5f, 0)));
    // Time 1.5 lies past the track's single key at 1.0, whose value is held.
    EXPECT_EQ(a->value_track_interpolate(1, 1.5), Variant(false));
}
