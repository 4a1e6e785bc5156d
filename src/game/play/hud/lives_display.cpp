/*
 * Shows the remaining lives as a row of pictures of the player's ball. `set_player_mesh` puts a
 * copy of the ball into an off-screen view, `_render_once` lets that view draw a single frame, and
 * its texture is kept in `_picture`. `set_lives` rebuilds the row from that shared texture, and
 * `align` puts the row in its place within the parent. The two setters may come in either order,
 * but both need the row in the tree.
 */
#include "game/play/hud/lives_display.h"

#include <algorithm>

#include "engine/core/scene_tree.h"
#include "engine/io/safe_format.h"
#include "engine/io/translation_server.h"
#include "engine/math/aabb.h"
#include "engine/render/camera_3d.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/environment.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sub_viewport.h"
#include "engine/render/world_3d.h"
#include "engine/render/world_environment.h"
#include "engine/ui/box_container.h"
#include "engine/ui/label.h"
#include "engine/ui/style_box_empty.h"
#include "engine/ui/texture_rect.h"

namespace velmora {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

// Searches depth first and returns the first node that has both the name and the mesh type; a node
// with the name alone is only searched further down. `node` itself is not tested.
engine::MeshInstance3D *find_ball_mesh(engine::Node *node) {
    for (engine::Node *child : node->children()) {
        auto *mesh = dynamic_cast<engine::MeshInstance3D *>(child);
        if (mesh && child->name() == LivesDisplay::BALL_MESH_NAME) return mesh;
        if (engine::MeshInstance3D *below = find_ball_mesh(child)) return below;
    }
    return nullptr;
}

}  // namespace

LivesDisplay::LivesDisplay() {
    set_name("LivesDisplay");
    set_mouse_filter(MouseFilter::Ignore);
    // Draws nothing and only adds margins: three balls make a row 3 * 26 + 2 * 3 + 20 = 104 px
    // wide.
    auto frame = std::make_shared<engine::StyleBoxEmpty>();
    frame->set_content_margin(engine::Side::Left, 10);
    frame->set_content_margin(engine::Side::Right, 10);
    frame->set_content_margin(engine::Side::Top, 7);
    frame->set_content_margin(engine::Side::Bottom, 7);
    add_theme_stylebox_override("panel", frame);
    _row = create_child<engine::HBoxContainer>("Row");
    _row->set_mouse_filter(MouseFilter::Ignore);
    _row->set_separation(3);
    set_anchors_preset(PRESET_TOP_RIGHT);
    set_visible(false);
}

void LivesDisplay::_notification(int what) {
    engine::PanelContainer::_notification(what);
    if (what == engine::NOTIFICATION_ENTER_TREE) {
        _entered = true;
        align();
    } else if (what == engine::NOTIFICATION_RESIZED ||
               what == engine::NOTIFICATION_LAYOUT_DIRECTION_CHANGED ||
               what == engine::NOTIFICATION_TRANSLATION_CHANGED) {
        align();
    }
}

void LivesDisplay::align() {
    auto *host = dynamic_cast<engine::Control *>(parent());
    if (!host) return;
    // A row 104 px wide in a parent of 1280 starts at 1280 - 98 - 104 = 1078, so its right edge
    // stays at 1182 whatever the count. The 98 px clear the pause button, which takes 24 + 56 = 80
    // from the same edge.
    const float width = size().x;
    // Mirrored for a right-to-left interface: the pause button stands in the other corner.
    const float x = is_layout_rtl() ? SIDE_OFFSET : host->size().x - SIDE_OFFSET - width;
    set_position({x, TOP_OFFSET});
}

void LivesDisplay::set_player_mesh(engine::Node *player) {
    // Works once: with a view already built, a later player changes nothing. If no mesh is found,
    // `_preview` stays null and a later call can try again.
    if (!player || _preview) return;
    engine::MeshInstance3D *source = find_ball_mesh(player);
    if (!source || !source->get_mesh()) return;
    const std::shared_ptr<engine::Mesh> mesh = source->get_mesh();

    _preview = new engine::SubViewport();
    _preview->set_name("LifeBallPreview");
    _preview->set_size(PREVIEW_SIZE, PREVIEW_SIZE);
    // A world of its own keeps the course out of the picture, and this light and camera out of the
    // course.
    _preview->set_world(std::make_shared<engine::World3D>());
    _preview->set_transparent_background(true);
    _preview->set_msaa(engine::SubViewport::Msaa::X2);
    // Drawn once, a frame after it was put together: in the frame the row is built, the ball's
    // copy has not reached the view's world yet and the single picture would come out empty.
    _preview->set_update_mode(engine::SubViewport::UpdateMode::Disabled);
    add_child(_preview);

    auto *ball = new engine::MeshInstance3D();
    ball->set_name("Ball");
    ball->set_mesh(mesh);
    // The overrides are taken over too, since the mesh alone would lack the materials set on its
    // node.
    ball->set_material_override(source->get_material_override());
    for (int i = 0; i < source->get_surface_override_material_count(); ++i)
        ball->set_surface_override_material(i, source->get_surface_override_material(i));
    ball->set_rotation(engine::Vector3(-0.25f, -0.65f, 0.0f));
    _preview->add_child(ball);

    const engine::AABB box = mesh->get_aabb();
    // The largest side sets the frame: the view is 1.16 times as high, so a ball fills about 1 /
    // 1.16 = 86 % of it, some 69 of 80 px. For an empty box the floor of 0.1 keeps the camera's
    // size above zero.
    const float diameter = std::max({box.size.x, box.size.y, box.size.z});
    // Set up before it enters, so that the view never sees a default perspective camera.
    auto *camera = new engine::Camera3D();
    camera->set_name("Camera");
    camera->set_projection(engine::Camera3D::ProjectionType::Orthogonal);
    camera->set_size(std::max(0.1f, 1.16f * diameter));
    camera->set_position(box.get_center() + engine::Vector3(0.0f, 0.0f, 2.0f * diameter));
    _preview->add_child(camera);
    camera->make_current();

    auto environment = std::make_shared<engine::Environment>();
    environment->background_mode = engine::Environment::Background::ClearColor;
    environment->background_color = engine::Color(0, 0, 0, 0);
    environment->ambient_light_color = engine::Color(0.9f, 0.95f, 1.0f, 1.0f);
    environment->ambient_light_energy = 0.65f;
    _preview->create_child<engine::WorldEnvironment>("Environment")->set_environment(environment);
    auto *light = _preview->create_child<engine::DirectionalLight3D>("Light");
    light->set_rotation(engine::Vector3(-30.0f * DEG, -35.0f * DEG, 0.0f));
    light->set_energy(1.4f);

    _picture = _preview->get_texture();
    // The texture has no size until its one frame is drawn, so pictures laid out before that
    // drew nothing: they draw again once it is there.
    _preview->frame_drawn.connect(
        this,
        [this] {
            for (engine::Node *child : _row->children())
                if (auto *picture = dynamic_cast<engine::TextureRect *>(child))
                    picture->set_texture(_picture);
        },
        engine::CONNECT_ONE_SHOT);
    // Started after the signal is connected, so that the one frame is not missed.
    _render_once();
    // Pictures made by a `set_lives` call before this one still hold no texture.
    for (engine::Node *child : _row->children())
        if (auto *picture = dynamic_cast<engine::TextureRect *>(child))
            picture->set_texture(_picture);
}

engine::Task<> LivesDisplay::_render_once() {
    co_await tree()->next_frame();
    if (_preview) _preview->set_update_mode(engine::SubViewport::UpdateMode::Once);
}

void LivesDisplay::set_lives(int remaining) {
    // A count given before the row enters the tree is dropped, not kept, so it has to be given
    // again.
    if (!_entered) return;
    // Loops over a copy of the list, because `free` takes the child out of the row while the loop
    // runs.
    for (engine::Node *child : std::vector<engine::Node *>(_row->children())) child->free();
    set_visible(remaining > 0);
    set_tooltip_text(engine::safe_format(engine::tr("%d lives remaining"), {remaining}));
    if (remaining > 0) {
        // Ten lives give ten pictures; eleven give one picture and the count.
        const bool compact = remaining > MAX_VISIBLE_BALLS;
        const int pictures = compact ? 1 : remaining;
        for (int i = 0; i < pictures; ++i) {
            auto *picture = new engine::TextureRect();
            picture->set_name(engine::safe_format("LifeBall%d", {i}));
            picture->set_custom_minimum_size({BALL_SIZE, BALL_SIZE});
            // Lets the 26 px minimum decide the size, not the 80 px texture.
            picture->set_expand_mode(engine::TextureRect::ExpandMode::IgnoreSize);
            picture->set_stretch_mode(engine::TextureRect::StretchMode::KeepAspectCentered);
            picture->set_texture(_picture);
            picture->set_mouse_filter(MouseFilter::Ignore);
            _row->add_child(picture);
        }
        if (compact) {
            auto *count = new engine::Label();
            count->set_name("LifeCount");
            count->set_auto_translate(false);
            // The two escaped bytes are the UTF-8 form of ×.
            count->set_text(engine::safe_format(" \xC3\x97 %d", {remaining}));
            count->add_theme_font_size_override("font_size", 18);
            count->add_theme_color_override("font_color", engine::Color::from_rgb24(0xeafcff));
            count->add_theme_color_override("font_shadow_color",
                                            engine::Color(0.025f, 0.045f, 0.055f, 0.9f));
            count->add_theme_constant_override("shadow_offset_x", 1);
            count->add_theme_constant_override("shadow_offset_y", 2);
            count->add_theme_color_override("font_outline_color",
                                            engine::Color(0.025f, 0.045f, 0.055f, 0.9f));
            count->add_theme_constant_override("outline_size", 2);
            count->set_mouse_filter(MouseFilter::Ignore);
            _row->add_child(count);
        }
    }
    // Shrink to the content, then align once the containers have sorted at the end of the frame.
    set_size({0.0f, 0.0f});
    // Several changes within a frame share one deferred call. It holds a weak reference because
    // the row may be freed before the call runs.
    if (_align_queued) return;
    _align_queued = true;
    call_deferred([weak = engine::WeakRef<LivesDisplay>(this)] {
        if (!weak) return;
        weak->_align_queued = false;
        weak->set_size({0.0f, 0.0f});
        weak->align();
    });
}

}  // namespace velmora
