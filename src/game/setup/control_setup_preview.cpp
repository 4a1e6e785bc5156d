/*
 * Builds a small 3D practice scene in its own sub-viewport and lets the user drive a ball and an
 * orbiting camera with on-screen controls, a mouse or the hardware actions. Signals from the
 * practice controls only store the current movement and turn; the frame step merges them with
 * hardware input or an idle demonstration, integrates yaw and ball position, then poses the nodes.
 * Mouse drags are fed into the same controls, so they take the same path as touches. New choices,
 * hiding and losing focus go through one release routine, so no held input outlives the state it
 * was made in. The control paints the sub-viewport's texture as its own background, beneath the
 * controls and captions.
 */
#include "game/setup/control_setup_preview.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/math/basis.h"
#include "engine/math/transform_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/camera_3d.h"
#include "engine/render/cylinder_mesh.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/environment.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/texture.h"
#include "engine/render/torus_mesh.h"
#include "engine/render/world_3d.h"
#include "engine/render/world_environment.h"
#include "engine/resource/resource_loader.h"
#include "engine/ui/label.h"
#include "game/play/touch_control_surface.h"
#include "game/setup/setup_style.h"

namespace velmora {

using engine::Vector2;
using engine::Vector3;

namespace {

constexpr const char *WOOD_TEXTURE = "Material/Wood/Wood048_1K-PNG_Color";
// Multiplying by this turns degrees into radians, for example 30 * DEG is about 0.524.
constexpr float DEG = 3.14159265358979f / 180.0f;

// Each call returns a fresh material, so changing one mesh's look cannot alter another's. Unshaded
// materials keep their flat colour whatever the sun and ambient light do.
std::shared_ptr<engine::StandardMaterial> material(unsigned rgb, bool unshaded = false) {
    auto m = std::make_shared<engine::StandardMaterial>();
    m->albedo_color = engine::Color::from_rgb24(rgb);
    m->roughness = 0.8f;
    m->unshaded = unshaded;
    return m;
}

// The parent takes the node through add_child, so the returned pointer is only borrowed for
// further placing and must not be deleted by the caller.
engine::MeshInstance3D *mesh_node(engine::Node *parent, const std::string &name,
                                  std::shared_ptr<engine::Mesh> mesh,
                                  std::shared_ptr<engine::Material> look) {
    auto *node = new engine::MeshInstance3D();
    node->set_name(name);
    node->set_mesh(std::move(mesh));
    node->set_surface_override_material(0, std::move(look));
    parent->add_child(node);
    return node;
}

}  // namespace

ControlSetupPreview::ControlSetupPreview() {
    set_name("PracticePreview");
    set_clip_contents(true);
    set_mouse_filter(MouseFilter::Stop);
    // Keeps the preview stepping while the rest of the tree is paused.
    set_process_mode(ProcessMode::ALWAYS);
}

// The scene comes first so that the controls, captions and hint are added above it. The resize
// handler is connected only once the objects it touches exist.
void ControlSetupPreview::_ready() {
    _build_scene();
    _controls = new TouchControlSurface();
    _controls->set_name("PracticeControls");
    _controls->haptics_enabled = false;
    _controls->set_anchors_and_offsets_preset(PRESET_FULL_RECT);
    add_child(_controls);
    // Only active changes refresh the interaction time; a release leaves it alone, so letting go
    // does not restart the idle countdown.
    _controls->movement_changed.connect(this, [this](Vector2 value, bool active) {
        _movement = value;
        _movement_active = active;
        if (active) _last_interaction = _time;
    });
    _controls->camera_changed.connect(this, [this](float value, bool active) {
        _turn = value;
        _camera_active = active;
        if (active) _last_interaction = _time;
    });
    // Both captions get the same 130 unit width, and _layout_controls subtracts half of it, 65, to
    // centre them under their controls. Change the two together.
    for (engine::Label **caption : {&_move_caption, &_camera_caption}) {
        *caption = setup_style::make_label(caption == &_move_caption ? "MOVEMENT" : "CAMERA", 11,
                                           setup_style::MUTED_TEXT);
        (*caption)->set_horizontal_alignment(engine::HorizontalAlignment::Center);
        (*caption)->set_size(Vector2(130, 18));
        add_child(*caption);
    }
    _hint = setup_style::make_label("LIVE PRACTICE   /   Hold the controls to try", 13,
                                    setup_style::TEXT);
    _hint->set_position(Vector2(18, 16));
    add_child(_hint);
    resized.connect(this, [this] {
        _place_view();
        _layout_controls();
    });
    set_process_input(true);
    _place_view();
    set_process(true);
    // A configure call made before this point could only store its values, because _controls was
    // still null. Running it again with the stored fields applies them to the controls and does
    // the first layout.
    configure(_movement_mode, _camera_mode, _camera_speed, _inverted, _touch_size, _page);
}

void ControlSetupPreview::_build_scene() {
    _view = new engine::SubViewport();
    _view->set_name("PracticeView");
    // A world of its own keeps these lights and meshes apart from any other 3D scene.
    _view->set_world(std::make_shared<engine::World3D>());
    _view->set_update_mode(engine::SubViewport::UpdateMode::Always);
    add_child(_view);

    auto environment = std::make_shared<engine::Environment>();
    environment->background_mode = engine::Environment::Background::ClearColor;
    environment->background_color = engine::Color::from_rgb24(0x091a29);
    environment->ambient_light_color = engine::Color::from_rgb24(0x92c6e1);
    environment->ambient_light_energy = 0.7f;
    auto *world = new engine::WorldEnvironment();
    world->set_environment(environment);
    _view->add_child(world);

    auto *sun = new engine::DirectionalLight3D();
    sun->set_name("Sun");
    sun->set_rotation(Vector3(-48.0f * DEG, -30.0f * DEG, 0.0f));
    sun->set_color(engine::Color::from_rgb24(0xffdfb5));
    sun->set_energy(1.6f);
    _view->add_child(sun);

    auto platform = std::make_shared<engine::CylinderMesh>();
    platform->set_top_radius(5.2f);
    platform->set_bottom_radius(5.2f);
    platform->set_height(0.28f);
    platform->set_radial_segments(64);
    // The disc is 0.28 high and centred at -0.2, so its top lies at -0.06. The heights of the
    // rings, markers, shadow and ball are all chosen against that level.
    mesh_node(_view, "Platform", platform, material(0x193e50))->set_position(Vector3(0, -0.2f, 0));
    // Each ring is a tube 0.03 thick centred at -0.045, so it just rests on the platform top at
    // -0.06.
    for (float radius : {1.7f, 3.4f, 5.0f}) {
        auto ring = std::make_shared<engine::TorusMesh>();
        ring->set_inner_radius(radius - 0.015f);
        ring->set_outer_radius(radius + 0.015f);
        ring->set_rings(64);
        ring->set_ring_segments(6);
        mesh_node(_view, "Ring", ring, material(0x30879a, true))
            ->set_position(Vector3(0, -0.045f, 0));
    }
    // Twelve markers stand 30 degrees apart on a circle of radius 4.65. For i = 3 the angle is 90
    // degrees and the marker sits at x = 4.65, z = 0; the same angle turns its long side to point
    // outwards from the centre.
    for (int i = 0; i < 12; ++i) {
        const float angle = float(i) * 30.0f * DEG;
        auto marker = std::make_shared<engine::BoxMesh>();
        marker->set_size(Vector3(0.055f, 0.02f, 0.32f));
        auto *node = mesh_node(_view, "Marker", marker, material(0x7fc7d5, true));
        node->set_transform(
            engine::Transform3D(engine::Basis::from_axis_angle(Vector3(0, 1, 0), angle),
                                Vector3(std::sin(angle) * 4.65f, -0.02f, std::cos(angle) * 4.65f)));
    }

    auto sphere = std::make_shared<engine::SphereMesh>();
    sphere->set_radius(BALL_RADIUS);
    // The height must be twice the radius, or the ball becomes an ellipsoid.
    sphere->set_height(BALL_RADIUS * 2.0f);
    auto wood = std::make_shared<engine::StandardMaterial>();
    wood->roughness = 0.38f;
    engine::ResourceLoader &loader = engine::ResourceLoader::instance();
    // The texture is optional: if it does not exist or does not load as a texture, _wood_loaded
    // stays false and a plain brown colour is used below.
    if (loader.exists(WOOD_TEXTURE)) {
        if (auto texture = loader.load(WOOD_TEXTURE).get<engine::Texture>()) {
            wood->albedo_texture = std::const_pointer_cast<engine::Texture>(texture);
            _wood_loaded = true;
        }
    }
    if (!_wood_loaded) wood->albedo_color = engine::Color::from_rgb24(0xb07a45);
    _ball = mesh_node(_view, "Ball", sphere, wood);

    auto disc = std::make_shared<engine::CylinderMesh>();
    disc->set_top_radius(0.45f);
    disc->set_bottom_radius(0.45f);
    disc->set_height(0.006f);
    // The disc is 0.006 high and _apply_scene holds it at -0.044, so its top is at -0.041, just
    // under the ball's lowest point at 0.44 - 0.48 = -0.04.
    _shadow = mesh_node(_view, "ContactShadow", disc, material(0x0a2532, true));

    _camera = new engine::Camera3D();
    _camera->set_name("Camera");
    _camera->set_fov(47.0f);
    _view->add_child(_camera);
    // Poses the ball, shadow and camera from the starting state. It needs all three, and its own
    // guard tests only _ball, so the call has to stay last.
    _apply_scene();
}

void ControlSetupPreview::_place_view() {
    if (!_view) return;
    // A control without a layout yet can measure zero, so each side is held to at least one pixel.
    _view->set_size(std::max(1, static_cast<int>(size().x)),
                    std::max(1, static_cast<int>(size().y)));
    if (_hint) _hint->add_theme_font_size_override("font_size", size().x < 450 ? 12 : 13);
    queue_redraw();
}

// May be called at any time. Held input is dropped before the layout changes, since the control
// under a finger or the mouse may move or change its kind.
void ControlSetupPreview::configure(const std::string &mode, const std::string &look_mode,
                                    double speed_value, bool invert, double scale_value, int page) {
    _movement_mode = mode;
    _camera_mode = look_mode;
    _camera_speed = speed_value;
    _inverted = invert;
    _touch_size = scale_value;
    _page = page;
    if (_controls) {
        _release_practice();
        _layout_controls();
    }
}

// The fields are zeroed after release_all, so whatever its signals write into them through the
// handlers from _ready is cleared as well.
void ControlSetupPreview::_release_practice() {
    _mouse_group.clear();
    if (_controls) _controls->release_all();
    _movement = Vector2();
    _turn = 0.0;
    _movement_active = _camera_active = false;
}

void ControlSetupPreview::_layout_controls() {
    const Vector2 area = size();
    // Positions are divided by the area below, so an area without real size keeps the earlier
    // layout.
    if (area.x <= 1 || area.y <= 1 || !_controls) return;
    // Half as large again as the stored size, so the practice controls read well in the area.
    const float control_scale = static_cast<float>(_touch_size) * 1.5f;
    // Scales from a 1280 by 720 reference by the tighter side. With a 640 by 360 area and a stored
    // size of 1.15, control_scale is 1.725 and units is 0.5 * 1.725 = 0.8625; the floor of 0.15
    // keeps tiny areas usable.
    const float units =
        std::max(0.15f, std::min(area.x / 1280.0f, area.y / 720.0f) * control_scale);
    const float movement_extent = (_movement_mode == "joystick" ? 108.0f : 135.0f) * units;
    const float camera_half = (_camera_mode == "joystick" ? 88.0f : 118.0f) * units;
    const float edge = 32.0f;
    // Keeps the controls at least their own extent plus 32 from the border. In the 640 by 360
    // example the default movement pad has an extent of 135 * 0.8625 = 116.4, so the row is
    // min(284.4, 211.6) = 211.6 and the pad's x is min(512, 491.6) = 491.6. Both controls share
    // the row, which is worked out from the movement extent.
    const float row = std::min(0.79f * area.y, area.y - movement_extent - edge);
    const Vector2 move(std::min(0.8f * area.x, area.x - movement_extent - edge), row);
    const Vector2 camera(std::max(0.19f * area.x, camera_half + edge), row);
    // Centres are passed as fractions of the area, so 491.6 of 640 becomes about 0.77.
    _controls->configure(_movement_mode, control_scale, 0.16f, 0.95f,
                         Vector2(move.x / area.x, move.y / area.y),
                         Vector2(camera.x / area.x, camera.y / area.y), _camera_mode);
    _move_caption->set_position(Vector2(move.x - 65, area.y - 23));
    _camera_caption->set_position(Vector2(camera.x - 65, area.y - 23));
}

void ControlSetupPreview::_gui_input(const engine::InputEvent &event) {
    if (!_controls || event.is_emulated()) return;
    if (const auto *button = event.as<engine::InputEventMouseButton>();
        button && button->button_index == engine::MouseButton::Left) {
        // The point can go to the controls unchanged because they fill this control's whole
        // rectangle.
        const Vector2 point = button->position;
        if (button->pressed) {
            // The press decides which control the drag belongs to until release, even if the
            // pointer later crosses the other one. Movement is tested first; a press on neither
            // leaves the group empty and later motion has no effect.
            _mouse_group = _controls->_movement_hit(point) ? "move"
                           : _controls->_camera_hit(point) ? "camera"
                                                           : "";
        } else {
            _release_practice();
            accept_event();
            return;
        }
        // The numbers 900 and 901 must match those in the motion branch, so that a drag continues
        // what the press began.
        if (_mouse_group == "move") _controls->_update_movement(point, 900);
        if (_mouse_group == "camera") _controls->_update_camera(point, 901);
        accept_event();
    } else if (const auto *motion = event.as<engine::InputEventMouseMotion>()) {
        if (_mouse_group == "move") _controls->_update_movement(motion->position, 900);
        if (_mouse_group == "camera") _controls->_update_camera(motion->position, 901);
        accept_event();
    }
}

void ControlSetupPreview::_input(const engine::InputEvent &event) {
    // A drag that ends outside the area lets go too.
    const auto *button = event.as<engine::InputEventMouseButton>();
    // This sees releases anywhere, so it acts only while a mouse drag is under way; otherwise an
    // unrelated click would end a touch hold.
    if (button && !button->pressed && !event.is_emulated() && !_mouse_group.empty())
        _release_practice();
}

// Time starts at 0 and the last interaction at -10, so the demonstration runs from the first frame
// without waiting 4 seconds.
bool ControlSetupPreview::is_demonstrating() const {
    return _time - _last_interaction > IDLE_AFTER;
}

void ControlSetupPreview::step_practice(double delta, Vector2 hardware_movement,
                                        double hardware_turn) {
    _time += delta;
    Vector2 movement = _movement;
    double turn = _turn;
    // Values up to 0.1 count as stick noise. Above that, hardware replaces both movement and turn
    // for the frame, even when only one of them is in use.
    const bool hardware = hardware_movement.length() > 0.1f || std::fabs(hardware_turn) > 0.1;
    if (hardware) {
        movement = hardware_movement;
        turn = hardware_turn;
        _last_interaction = _time;
    }
    // The held flags are tested besides the timer because a control held still may send no further
    // changes, and its last interaction would age past the limit.
    if (!hardware && !_movement_active && !_camera_active && is_demonstrating()) {
        const float t = static_cast<float>(_time);
        // The demonstration steers in a circle at 23 percent of full movement, one lap in about
        // 7.9 seconds. The camera sways only on page 1.
        movement = Vector2(std::sin(0.8f * t), std::cos(0.8f * t)) * 0.23f;
        turn = _page == 1 ? std::sin(0.65 * _time) * 0.17 : 0.0;
    }
    // Touch and demonstration turns run at 72 percent of the hardware rate: a full touch turn at
    // camera speed 1 gives 2.2 * 0.72 = 1.584 radians per second.
    const double factor = std::fabs(hardware_turn) > 0.1 ? 1.0 : 0.72;
    _yaw -=
        static_cast<float>(turn * (_inverted ? -1.0 : 1.0) * _camera_speed * 2.2 * factor * delta);
    // Forward is -z at zero yaw, where the camera sits on the +z side. Rotating by the yaw just
    // updated keeps forward pointing away from the viewer.
    const Vector3 local(movement.x, 0.0f, -movement.y);
    const Vector3 velocity =
        engine::Basis::from_axis_angle(Vector3(0, 1, 0), _yaw).xform(local) * ROLL_SPEED;
    Vector3 next = _ball_position + velocity * static_cast<float>(delta);
    Vector2 flat(next.x, next.z);
    // Pulls the ball back onto the rim along its radius, so a slanted push slides round the edge.
    // A point at (4.8, 3.6) has length 6 and becomes (2.88, 2.16), of length 3.6.
    if (flat.length() > MAX_BALL_DISTANCE) flat = flat / flat.length() * MAX_BALL_DISTANCE;
    _ball_position = Vector3(flat.x, _ball_position.y, flat.y);
    const float speed = velocity.length();
    if (speed > 0.001f) {
        // Rolls without slipping: about the level axis across its motion.
        const Vector3 axis = Vector3(0, 1, 0).cross(velocity).normalized();
        // The angle is distance over radius, so full speed turns the ball 2.8 / 0.48, about 5.8
        // radians per second. The new turn is multiplied on the left because its axis is in world
        // space. The speed test above keeps a zero vector from being normalised.
        _ball_basis =
            engine::Basis::from_axis_angle(axis, speed * static_cast<float>(delta) / BALL_RADIUS) *
            _ball_basis;
    }
    _apply_scene();
}

void ControlSetupPreview::_apply_scene() {
    if (!_ball) return;
    _ball->set_transform(engine::Transform3D(_ball_basis, _ball_position));
    _shadow->set_position(Vector3(_ball_position.x, -0.044f, _ball_position.z));
    // The eye circles at radius 10.8 and looks at the platform's centre, not the ball, so the
    // ball's travel stays visible.
    const Vector3 eye(std::sin(_yaw) * 10.8f, 8.8f, std::cos(_yaw) * 10.8f);
    _camera->set_position(eye);
    _camera->look_at(Vector3(0, -0.3f, 0));
}

void ControlSetupPreview::_process(double delta) {
    // No time passes while hidden, so the idle countdown and the ball's position freeze too.
    if (!is_visible_in_tree()) return;
    Vector2 movement;
    double turn = 0.0;
    if (engine::Input *input = engine::Input::get()) {
        movement = input->get_vector("ball_move_left", "ball_move_right", "ball_move_back",
                                     "ball_move_forward");
        // Left minus right gives the positive-is-left sign step_practice expects; pressing both
        // equally cancels out.
        turn = input->get_action_strength("ball_camera_left") -
               input->get_action_strength("ball_camera_right");
    }
    step_practice(delta, movement, turn);
    queue_redraw();
}

void ControlSetupPreview::_draw() {
    // Without a texture, the area is filled with the scene's own background colour.
    if (_view && _view->get_texture())
        draw_texture_rect(_view->get_texture(), engine::Rect2(Vector2(), size()));
    else
        draw_rect(engine::Rect2(Vector2(), size()), engine::Color::from_rgb24(0x091a29));
}

void ControlSetupPreview::_notification(int what) {
    Control::_notification(what);
    const bool hidden = what == engine::NOTIFICATION_VISIBILITY_CHANGED && !is_visible_in_tree();
    // The release event may never arrive once the control is hidden or the application loses
    // focus, so held input is dropped here to keep the ball from rolling on.
    if (hidden || what == engine::NOTIFICATION_APPLICATION_FOCUS_OUT) _release_practice();
    // Stops the scene from rendering while nobody can see it. _view is null until _ready, and this
    // notification can come earlier.
    if (what == engine::NOTIFICATION_VISIBILITY_CHANGED && _view)
        _view->set_update_mode(is_visible_in_tree() ? engine::SubViewport::UpdateMode::Always
                                                    : engine::SubViewport::UpdateMode::Disabled);
}

}  // namespace velmora
