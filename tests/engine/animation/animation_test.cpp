/*
 * Checks Animation by itself, without a player or a tree: tracks are filled with keys and then
 * sampled at chosen times. The tests cover the order and replacement of keys, how each kind of
 * value blends or holds, and the blending of whole transforms.
 */
#include "engine/animation/animation.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/basis.h"
#include "engine/math/transform_3d.h"

using namespace engine;

TEST(Animation, KeysStaySortedAndAKeyAtTheSameTimeReplacesIt) {
    Animation a;
    int t = a.add_track("Door:position");
    // The result is the index the key lands on: the key at 0.0 goes in front of 1.0 and also gets
    // 0, and 0.5 lands between them at 1. A second key at 0.5 returns 1 again and overwrites 5
    // with 6, so three keys remain after four inserts.
    EXPECT_EQ(a.track_insert_key(t, 1.0, 10.0), 0);
    EXPECT_EQ(a.track_insert_key(t, 0.0, 0.0), 0);
    EXPECT_EQ(a.track_insert_key(t, 0.5, 5.0), 1);
    EXPECT_EQ(a.track_insert_key(t, 0.5, 6.0), 1);
    EXPECT_EQ(a.track_get_key_count(t), 3);
    EXPECT_EQ(a.track_get_key_value(t, 1), Variant(6.0));
    // NaN has no place in a sorted list and is refused, as is a track index that does not exist.
    EXPECT_EQ(a.track_insert_key(t, NAN, 1.0), -1);
    EXPECT_EQ(a.track_insert_key(7, 0.0, 1.0), -1);
    EXPECT_EQ(a.find_track("Door:position"), t);
    EXPECT_EQ(a.find_track("Door:scale"), -1);
    EXPECT_TRUE(a.value_track_interpolate(a.add_track("Empty:position"), 0.3).is_null());
}

TEST(Animation, ValuesBlendByKindAndHoldOutsideTheKeys) {
    struct Case {
        Variant from, to;
        Variant at_quarter;
    };
    const Case cases[] = {
        {0.0, 8.0, 2.0},
        {0, 8, 2},  // ints stay ints
        {Vector3(0, 0, 0), Vector3(4, -8, 0), Vector3(1, -2, 0)},
        {Color(0, 0, 0, 1), Color(1, 0.5f, 0, 1), Color(0.25f, 0.125f, 0, 1)},
        {true, false, true},           // held until the next key
        {std::string("a"), std::string("b"), std::string("a")},
        {1.0, Vector3(1, 1, 1), 1.0},  // kinds that cannot blend hold
    };
    for (const Case &c : cases) {
        Animation a;
        int t = a.add_track(".:value");
        a.track_insert_key(t, 1.0, c.from);
        a.track_insert_key(t, 2.0, c.to);
        EXPECT_EQ(a.value_track_interpolate(t, 0.0), c.from);
        // 1.25 is a quarter of the way from the key at 1 to the key at 2, so 0 to 8 gives 2. The
        // samples at 0 and 5 lie outside the keys and return the nearest one unchanged.
        EXPECT_EQ(a.value_track_interpolate(t, 1.25), c.at_quarter);
        EXPECT_EQ(a.value_track_interpolate(t, 5.0), c.to);
    }
    // Discrete tracks hold every kind.
    Animation a;
    int t = a.add_track(".:value");
    a.track_set_interpolation_type(t, Animation::InterpolationType::INTERPOLATION_DISCRETE);
    a.track_insert_key(t, 0.0, 0.0);
    a.track_insert_key(t, 1.0, 1.0);
    // Just before the second key the first value still holds; the change comes exactly at the
    // key's time.
    EXPECT_EQ(a.value_track_interpolate(t, 0.99), Variant(0.0));
    EXPECT_EQ(a.value_track_interpolate(t, 1.0), Variant(1.0));
}

TEST(Animation, TransformsBlendTheirRotationAndPlace) {
    Animation a;
    int t = a.add_track("Lid:transform");
    Transform3D closed;
    Transform3D open(Basis::from_axis_angle({1, 0, 0}, 1.2f), {0, 2, 0});
    a.track_insert_key(t, 0.0, closed);
    a.track_insert_key(t, 1.0, open);
    Transform3D half = a.value_track_interpolate(t, 0.5).as_transform3d();
    EXPECT_TRUE(half.origin.is_equal_approx({0, 1, 0}));
    // Half of the 1.2 rad turn must be a true 0.6 rad rotation; averaging the matrix elements
    // would shrink the basis.
    EXPECT_TRUE(half.basis.is_equal_approx(Basis::from_axis_angle({1, 0, 0}, 0.6f), 1e-4f));
}
