// The touch controls on a 1280 x 720 surface with the default layout, fed with touch events
// as the window would send them.
#include "game/play/touch_control_surface.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/core/input_event.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

using engine::Vector2;

constexpr float PI = 3.14159265358979f;

// Puts one surface in the tree and keeps the latest movement and camera report. Events go through
// the tree's input dispatch, so a test exercises hit testing, finger tracking and reporting
// together.
class TouchSurfaceTest : public test::TreeTest {
protected:
    void SetUp() override {
        input = std::make_unique<engine::Input>(tree());
        surface = new TouchControlSurface();
        surface->set_size(Vector2(1280, 720));
        root()->add_child(surface);
        // Stores the last value and counts the reports, so a test can tell a report of zero from
        // no report at all.
        surface->movement_changed.connect([this](Vector2 v, bool active) {
            movement = v;
            movement_active = active;
            ++movement_reports;
        });
        surface->camera_changed.connect([this](float v, bool active) {
            camera = v;
            camera_active = active;
        });
        step();
    }
    // The finger index ties a press to its later drags and its release. A release is the same
    // event with `pressed` false.
    void touch(int finger, Vector2 at, bool pressed = true) {
        engine::InputEventScreenTouch event;
        event.index = finger;
        event.position = at;
        event.pressed = pressed;
        tree().dispatch_input(event);
    }
    void drag(int finger, Vector2 at) {
        engine::InputEventScreenDrag event;
        event.index = finger;
        event.position = at;
        tree().dispatch_input(event);
    }
    // A point at `share` of the movement radius from the centre, at `degrees` (0 right, 90 up).
    Vector2 on_pad(float share, float degrees) const {
        // Screen y grows downwards, so the sine is subtracted to make 90 degrees point up, which
        // the surface reports as positive y (forward).
        const float a = degrees * PI / 180.0f;
        return surface->_movement_center() +
               Vector2(std::cos(a), -std::sin(a)) * (share * surface->_movement_radius());
    }
    std::size_t vibrations() const { return input->vibrations().size(); }

    std::unique_ptr<engine::Input> input;
    TouchControlSurface *surface = nullptr;
    Vector2 movement;
    bool movement_active = false;
    int movement_reports = 0;
    float camera = 0.0f;
    bool camera_active = false;
};

// The anchors are shares of the surface: 1068.8 / 1280 = 0.835 and 550.8 / 720 = 0.765 for
// movement. Full strength comes at about 0.38 of the radius on the default pad and about 0.31 in
// "dpad_4".
TEST_F(TouchSurfaceTest, TheDefaultGeometryMatchesTheDesign) {
    EXPECT_NEAR(surface->_display_scale(), 1.15f, 1e-5);
    EXPECT_NEAR(surface->_movement_radius(), 144.9f, 1e-3);
    EXPECT_NEAR(surface->_movement_center().x, 1068.8f, 0.01f);
    EXPECT_NEAR(surface->_movement_center().y, 550.8f, 0.01f);
    EXPECT_NEAR(surface->_camera_center().x, 185.6f, 0.01f);
    EXPECT_NEAR(surface->_camera_center().y, 579.6f, 0.01f);
    const float r = surface->_movement_radius();
    EXPECT_NEAR(TouchControlSurface::INPUT_DEADZONE * r, 15.9f, 0.05f);
    EXPECT_NEAR(surface->_full_strength_share() * r, 54.7f, 0.05f);
    surface->control_mode = "dpad_4";
    EXPECT_NEAR(surface->_full_strength_share() * r, 44.3f, 0.05f);
    // A tiny surface still scales by at least 0.15.
    surface->set_size(Vector2(64, 36));
    // The surface is a twentieth of the usual size, so a purely proportional scale would be 1.15 /
    // 20 = 0.0575; the lower limit takes over.
    EXPECT_NEAR(surface->_display_scale(), 0.15f, 1e-6);
}

TEST_F(TouchSurfaceTest, TheStrengthCurveRisesSmoothlyFromTheDeadZoneToFullTravel) {
    struct Case {
        float m, full, expected;
    };
    // 0.345 lies exactly half-way between the dead zone at 0.11 and full travel at 0.58, yet gives
    // 0.375, so the curve starts gently instead of rising in a straight line. Beyond full travel
    // it stays at 1.
    for (const Case c : {Case{0.11f, 0.58f, 0.0f}, Case{0.345f, 0.58f, 0.375f},
                         Case{0.58f, 0.58f, 1.0f}, Case{0.9f, 0.58f, 1.0f}})
        EXPECT_NEAR(TouchControlSurface::strength(c.m, c.full), c.expected, 1e-4) << c.m;
}

TEST_F(TouchSurfaceTest, APadFingerHoldsItsDirectionUntilPastTheHysteresis) {
    // Turning from right towards forward: right up to 28.5 degrees, the diagonal beyond.
    touch(1, on_pad(0.9f, 0.0f));
    // Plain snapping would change to the diagonal at 22.5 degrees, half of a 45-degree step. The
    // 28-degree drag therefore shows that the held direction gets 6 degrees more.
    for (float degrees : {10.0f, 20.0f, 28.0f}) {
        drag(1, on_pad(0.9f, degrees));
        EXPECT_NEAR(movement.y, 0.0f, 1e-5) << degrees;
        EXPECT_NEAR(movement.x, 1.0f, 1e-5) << degrees;
    }
    // A diagonal is a unit vector too, so each axis reads 0.7071 and moving diagonally is no
    // stronger than moving straight.
    drag(1, on_pad(0.9f, 29.0f));
    EXPECT_NEAR(movement.x, 0.7071f, 1e-4);
    EXPECT_NEAR(movement.y, 0.7071f, 1e-4);
    // Turning back, the diagonal holds until the finger is more than 28.5 degrees from it.
    drag(1, on_pad(0.9f, 17.0f));
    // 17 degrees is 28 away from the diagonal at 45, so it holds; 16 is 29 away and falls back to
    // right.
    EXPECT_NEAR(movement.y, 0.7071f, 1e-4);
    drag(1, on_pad(0.9f, 16.0f));
    EXPECT_NEAR(movement.y, 0.0f, 1e-5);
}

TEST_F(TouchSurfaceTest, DeadZoneAndTheHeldMarginKeepTheFingerButZeroItsValue) {
    // 0.05 of the radius is inside the dead zone of 0.11. The finger still counts as held, so
    // `active` stays true with a zero value, and no direction is remembered for the hysteresis.
    touch(1, on_pad(0.05f, 0.0f));
    EXPECT_EQ(movement.length(), 0.0f);
    EXPECT_TRUE(movement_active);
    drag(1, on_pad(0.9f, 100.0f));  // no previous direction: snaps at once, to forward
    EXPECT_NEAR(movement.y, 1.0f, 1e-5);
    drag(1, on_pad(1.6f, 90.0f));  // beyond 1.55 radii
    EXPECT_EQ(movement.length(), 0.0f);
    EXPECT_TRUE(movement_active);
    drag(1, on_pad(0.9f, 90.0f));
    EXPECT_NEAR(movement.y, 1.0f, 1e-5);
}

TEST_F(TouchSurfaceTest, SeveralFingersCombinePerAxis) {
    touch(1, on_pad(0.9f, 0.0f));
    // Right and forward add up to (1, 1), which is then brought back to length 1.
    touch(2, on_pad(0.9f, 90.0f));
    EXPECT_NEAR(movement.x, 0.7071f, 1e-4);
    EXPECT_NEAR(movement.y, 0.7071f, 1e-4);
    // Finger 2 has to be lifted first; otherwise its forward part would remain when left and right
    // cancel.
    touch(2, on_pad(0.9f, 90.0f), false);
    touch(3, on_pad(0.9f, 180.0f));
    EXPECT_EQ(movement.length(), 0.0f);  // left and right cancel
    EXPECT_TRUE(movement_active);
    // The first finger that is still down stays the leading one, whatever fingers came and went
    // after it.
    EXPECT_EQ(surface->_movement_finger, 1);
}

TEST_F(TouchSurfaceTest, TheStickTakesOneFingerAndReachesFullStrengthAtItsTravel) {
    surface->configure("joystick", 1.15f, 0.16f, 0.78f, surface->move_anchor,
                       surface->camera_anchor);
    // The stick has no direction steps, but uses the same strength curve: full at 0.58 of the
    // radius, and 0.375 at 0.345.
    touch(1, on_pad(0.58f, 45.0f));
    EXPECT_NEAR(movement.length(), 1.0f, 1e-4);
    drag(1, on_pad(0.345f, 0.0f));
    EXPECT_NEAR(movement.length(), 0.375f, 1e-3);
    const Vector2 before = movement;
    // Finger 2 lands on the opposite side, so if it were taken the value would visibly change. It
    // is ignored and not stored.
    touch(2, on_pad(0.3f, 180.0f));  // a second finger on the held stick
    EXPECT_EQ(movement, before);
    EXPECT_EQ(surface->_movement_fingers.size(), 1u);
    EXPECT_TRUE(surface->_camera_fingers.empty());  // it missed the camera control too
}

TEST_F(TouchSurfaceTest, TheCameraButtonsTurnLeftPositiveAndCancelTogether) {
    const Vector2 c = surface->_camera_center();
    const float s = surface->_display_scale();
    // The touch is 66 scaled units left of the centre. Left is +1 and right is -1, so holding both
    // sums to zero while the control stays active.
    touch(5, c - Vector2(66 * s, 0));
    EXPECT_FLOAT_EQ(camera, 1.0f);
    touch(6, c + Vector2(66 * s, 0));
    EXPECT_FLOAT_EQ(camera, 0.0f);
    EXPECT_TRUE(camera_active);
    touch(5, c, false);
    touch(6, c, false);
    // 0.07 of the 118-unit half width is about 8.3 units, inside the neutral middle of about 9.4,
    // so neither button is pressed.
    touch(7, c + Vector2(0.07f * 118 * s, 0));  // within 0.08 of the half width
    EXPECT_FLOAT_EQ(camera, 0.0f);
}

TEST_F(TouchSurfaceTest, ChangesOfDirectionVibrateAtMostEvery45Milliseconds) {
    touch(1, on_pad(0.9f, 0.0f));
    EXPECT_EQ(vibrations(), 1u);
    drag(1, on_pad(0.9f, 90.0f));
    EXPECT_EQ(vibrations(), 1u);  // within 45 ms of the last
    // 50 ms is just past the 45 ms limit, so the next change of direction may vibrate again.
    advance(0.05);
    drag(1, on_pad(0.9f, 180.0f));
    EXPECT_EQ(vibrations(), 2u);
    advance(0.05);
    touch(1, on_pad(0.9f, 180.0f), false);  // lifting never vibrates
    EXPECT_EQ(vibrations(), 2u);
    // The limit has already run out after the advance above, so the silence that follows comes
    // from the switch and not from the throttle.
    surface->haptics_enabled = false;
    touch(2, on_pad(0.9f, 0.0f));
    EXPECT_EQ(vibrations(), 2u);
}

TEST_F(TouchSurfaceTest, HidingOrANewAnchorReleasesTheFingersButANewOpacityDoesNot) {
    touch(1, on_pad(0.9f, 0.0f));
    // Just the fourth argument, the opacity, differs here. The geometry is unchanged, so the held
    // finger remains valid.
    surface->configure(surface->control_mode, surface->control_scale, surface->control_spacing,
                       0.5f, surface->move_anchor, surface->camera_anchor);
    EXPECT_TRUE(movement_active);
    // A moved anchor shifts the control away from under the finger, so the hold is dropped and
    // reported as inactive at once.
    surface->configure(surface->control_mode, surface->control_scale, surface->control_spacing,
                       0.5f, Vector2(0.7f, 0.7f), surface->camera_anchor);
    EXPECT_FALSE(movement_active);
    touch(2, on_pad(0.9f, 0.0f));
    EXPECT_TRUE(movement_active);
    surface->hide();
    EXPECT_FALSE(movement_active);
    EXPECT_EQ(movement.length(), 0.0f);
    EXPECT_FALSE(camera_active);
}

TEST_F(TouchSurfaceTest, EditModeDragsAGroupAndClampsItsAnchor) {
    surface->edit_mode = true;
    surface->edit_top_safe_zone = 100.0f;
    std::vector<std::pair<std::string, Vector2>> changes;
    int commits = 0;
    surface->layout_changed.connect(
        [&](std::string group, Vector2 anchor) { changes.emplace_back(group, anchor); });
    surface->layout_committed.connect([&] { ++commits; });
    // y = 50 is above the 100-pixel zone, so the touch starts no edit and the edit finger stays at
    // -1.
    touch(1, Vector2(surface->_camera_center().x, 50));  // above the safe zone
    EXPECT_EQ(surface->_edit_finger, -1);
    touch(1, surface->_camera_center());
    // The corner would put the anchor at (0, 0). It is clamped to (0.08, 0.16), which is about
    // (102, 115) pixels on this surface, and one drag gives one change report. Lifting the finger
    // then commits the layout.
    drag(1, Vector2(0, 0));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].first, "camera");
    EXPECT_NEAR(changes[0].second.x, 0.08f, 1e-6);
    EXPECT_NEAR(changes[0].second.y, 0.16f, 1e-6);
    touch(1, Vector2(0, 0), false);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(movement_reports, 0);  // no input reports in edit mode
    EXPECT_EQ(vibrations(), 0u);
}

TEST_F(TouchSurfaceTest, ASurfaceOfOnePixelReadsNothing) {
    // On such a surface the touch at its middle is not taken by the movement control, and no
    // report is sent.
    surface->set_size(Vector2(1, 1));
    touch(1, Vector2(0.5f, 0.5f));
    EXPECT_TRUE(surface->_movement_fingers.empty());
    EXPECT_EQ(movement_reports, 0);
}

TEST(TouchSurfaceRules, StableDirectionSnapsToTheNearestStepWithTiesAwayFromZero) {
    // 22.5 degrees is exactly half a step between right and the diagonal. The tie rounds up to
    // step 1, the diagonal.
    const Vector2 d = TouchControlSurface::stable_direction(Vector2(1, std::tan(22.5f * PI / 180)),
                                                            Vector2(), false);
    EXPECT_NEAR(d.x, 0.7071f, 1e-4);  // exactly half-way: the diagonal, farther from zero
    // With four directions, 47.7 degrees is nearer to forward (90) than to right (0), so the
    // result depends on right being the held direction.
    const Vector2 four =
        TouchControlSurface::stable_direction(Vector2(1, 1.1f), Vector2(1, 0), true);
    EXPECT_NEAR(four.x, 1.0f, 1e-5);  // 47.7 degrees is within 51 of the held right
    // Sectors count 45-degree steps anticlockwise from right, so forward is 2 and backward is 6. A
    // zero vector has no sector and gives -1.
    EXPECT_EQ(TouchControlSurface::sector(Vector2()), -1);
    EXPECT_EQ(TouchControlSurface::sector(Vector2(0, 1)), 2);
    EXPECT_EQ(TouchControlSurface::sector(Vector2(0, -1)), 6);
}

}  // namespace
}  // namespace velmora
