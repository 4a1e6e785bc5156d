// A key rebound on the settings overlay drives the ball on the test course: the whole road from
// the capture through the settings' input map and the input service to the ball's own physics.
#include <memory>

#include "engine/input/input.h"
#include "engine/input/key_names.h"
#include "engine/render/sub_viewport.h"
#include "engine/resource/packed_scene.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/button.h"
#include "game/core/input_manager.h"
#include "game/play/ball.h"
#include "game/play/ball_camera.h"
#include "game/play/play_scenes.h"
#include "game/setup/control_settings_overlay.h"
#include "setup_fixture.h"

namespace velmora {
namespace {

class RebindingOnCourseTest : public test::SetupTest {
protected:
    void SetUp() override {
        SetupTest::SetUp();
        input = std::make_unique<engine::Input>(tree(), &input_map);
        devices = new InputManager();
        devices->set_name(InputManager::SERVICE_NAME);
        tree().services().add(devices);
        root()->add_child(devices);
        PlayScenes::register_all();
        auto scene = engine::ResourceLoader::instance().load_scene(PlayScenes::TEST_COURSE_SCENE);
        ASSERT_TRUE(scene);
        auto *view = root()->create_child<engine::SubViewport>("View");
        course = scene->instantiate();
        view->add_child(course);
        tree().set_current_scene(course);
        ball = course->find_child_of_type<Ball>();
        ASSERT_NE(ball, nullptr);
        advance(2.0);  // the ball appears and settles on the start deck
    }

    // What holding `key` for half a second adds to the ball's speed along the camera's forward.
    float forward_gain_holding(std::int32_t key_code) {
        const engine::Vector3 forward = ball->camera()->flat_forward();
        const float before = ball->linear_velocity().dot(forward);
        key(key_code, true);
        advance(0.5);
        key(key_code, false);
        const float gain = ball->linear_velocity().dot(forward) - before;
        advance(0.5);
        return gain;
    }

    std::unique_ptr<engine::Input> input;
    InputManager *devices = nullptr;
    engine::Node *course = nullptr;
    Ball *ball = nullptr;
};

TEST_F(RebindingOnCourseTest, TheReboundForwardKeyRollsTheBallAndTheOldOneNoLonger) {
    EXPECT_GT(forward_gain_holding(engine::keys::UP), 0.5f) << "the preset key rolls it first";

    auto *overlay = new ControlSettingsOverlay();
    gui->add_child(overlay);
    step();
    overlay->open();
    advance(0.3);
    overlay->show_page("keyboard");
    overlay->keyboard_binding_button("ball_move_forward")->pressed.emit();
    tap_key('i');
    overlay->close();
    advance(0.3);
    ASSERT_FALSE(overlay->is_visible());

    key(engine::keys::UP, true);
    EXPECT_EQ(devices->movement_vector(), engine::Vector2());
    key(engine::keys::UP, false);
    EXPECT_LT(forward_gain_holding(engine::keys::UP), 0.1f);
    EXPECT_GT(forward_gain_holding('i'), 0.5f);
}

}  // namespace
}  // namespace velmora
