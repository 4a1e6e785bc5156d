/*
 * Makes the play classes and scenes known to the engine and builds the scenes' node trees in code.
 * Registration stores builder functions under scene names, and a builder runs when its scene is
 * made, returning a new root that the caller has to put in a tree or free. Node names are part of
 * the contract: the portal's behaviour looks up its area and stone by path, and takes its role
 * from its own name. Sizes and offsets within one builder depend on each other, so change them
 * together.
 */
#include "game/play/play_scenes.h"

#include <cmath>
#include <memory>

#include "engine/physics/area_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/convex_polygon_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/canvas_layer.h"
#include "engine/render/cylinder_mesh.h"
#include "engine/render/directional_light_3d.h"
#include "engine/render/environment.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/torus_mesh.h"
#include "engine/render/world_environment.h"
#include "engine/resource/class_db.h"
#include "engine/resource/resource_loader.h"
#include "game/core/input_manager.h"
#include "game/play/ball.h"
#include "game/play/ball_camera.h"
#include "game/play/checkpoint.h"
#include "game/play/fixed_course_root.h"
#include "game/play/gameplay_hud.h"
#include "game/play/gameplay_vfx.h"
#include "game/play/hud/lives_display.h"
#include "game/play/map_start_stop.h"
#include "game/play/play_materials.h"
#include "game/play/run_run_run_controller.h"
#include "game/play/test_course.h"

namespace velmora {

namespace {

using engine::Vector3;

// Uses one colour for both the lit surface and the emission, so the part keeps its hue in shade;
// energy scales the emission alone.
std::shared_ptr<engine::StandardMaterial> glow_material(engine::Color color, float energy) {
    auto material = std::make_shared<engine::StandardMaterial>();
    material->albedo_color = color;
    material->emission_enabled = true;
    material->emission = color;
    material->emission_energy_multiplier = energy;
    material->shadows_disabled = true;
    return material;
}

// The position is the box's centre in the parent's frame. The node is returned so that callers can
// adjust it further, for example to turn its shadow off.
engine::MeshInstance3D *box(engine::Node *parent, const std::string &name, Vector3 size,
                            Vector3 position, std::shared_ptr<engine::Material> material) {
    auto mesh = std::make_shared<engine::BoxMesh>();
    mesh->set_size(size);
    auto *node = parent->create_child<engine::MeshInstance3D>(name);
    node->set_mesh(mesh);
    node->set_material_override(std::move(material));
    node->set_position(position);
    return node;
}

}  // namespace

void PlayScenes::register_classes(engine::ClassDB &db) {
    // The interface area registers its layer class with all its properties when it has them;
    // until then the plain class, so the HUD and the text entry have their parent.
    if (!db.class_exists("CanvasLayer"))
        db.register_class<engine::CanvasLayer, engine::Node>("CanvasLayer");
    InputManager::register_classes(db);
    // The wrappers adapt typed methods to calls by name with an argument list; methods without a
    // result return an empty Variant.
    db.register_class<Ball, engine::RigidBody3D>("Ball")
        .method("die",
                [](Ball &b, const engine::VariantArray &) {
                    b.die();
                    return engine::Variant();
                })
        .method("play_finish_effect",
                [](Ball &b, const engine::VariantArray &) {
                    return engine::Variant(b.play_finish_effect());
                })
        .method("respawn_after_reward",
                [](Ball &b, const engine::VariantArray &) {
                    b.respawn_after_reward();
                    return engine::Variant();
                })
        .method("protect_touch_momentum",
                [](Ball &b, const engine::VariantArray &a) {
                    // A call without arguments passes 0 instead of reading past the end of the
                    // list.
                    b.protect_touch_momentum(a.empty() ? 0.0 : a[0].as_real());
                    return engine::Variant();
                })
        // Read by name by the course modules, which leave a finishing or waiting ball alone.
        .field("_finishing", &Ball::_finishing, false)
        .not_stored()
        .field("_awaiting_retry", &Ball::_awaiting_retry, false)
        .not_stored()
        // Raised by a respawn; the ball-size controller reads them to tell a respawn from a
        // transport.
        .field("_impact_grace_time", &Ball::_impact_grace_time, 0.0)
        .not_stored()
        .field("_impact_cooldown", &Ball::_impact_cooldown, 0.0)
        .not_stored();
    db.register_class<BallCamera, engine::Camera3D>("BallCamera");
    db.register_class<GameplayHud, engine::CanvasLayer>("GameplayHud")
        .method("consume_life",
                [](GameplayHud &h, const engine::VariantArray &) {
                    return engine::Variant(h.consume_life());
                })
        .method("toggle_pause",
                [](GameplayHud &h, const engine::VariantArray &) {
                    h.toggle_pause();
                    return engine::Variant();
                })
        .method("set_gameplay_enabled",
                [](GameplayHud &h, const engine::VariantArray &a) {
                    // A missing argument counts as true, so a bare call enables gameplay.
                    h.set_gameplay_enabled(a.empty() || a[0].as_bool());
                    return engine::Variant();
                })
        .signal("pause_state_changed");
    // The role is not a property here: it follows from the node's name, so a stored course has to
    // keep that name.
    db.register_class<MapStartStop, engine::Node3D>("map_start_stop");
    db.register_class<Checkpoint, engine::Area3D>("checkpoint")
        .property("pulse_speed", &Checkpoint::pulse_speed, &Checkpoint::set_pulse_speed, 1.0)
        .range(Checkpoint::MIN_PULSE_SPEED, Checkpoint::MAX_PULSE_SPEED);
    db.register_class<RunRunRunController, engine::Node3D>("run_run_run_controller")
        .property("fall_respawn_distance", &RunRunRunController::fall_respawn_distance,
                  &RunRunRunController::set_fall_respawn_distance, 26.0)
        .property("fall_check_interval", &RunRunRunController::fall_check_interval,
                  &RunRunRunController::set_fall_check_interval, 0.15)
        .property("speed_limit", &RunRunRunController::speed_limit,
                  &RunRunRunController::set_speed_limit, 58.0)
        .property("route_probe_stride", &RunRunRunController::route_probe_stride,
                  &RunRunRunController::set_route_probe_stride, 4);
    db.register_class<FixedCourseRoot, engine::Node3D>("FixedCourseRoot");
}

// The builders are passed as functions, so registering creates no nodes. The casts give the
// lambdas the plain Node pointer as their return type in place of the derived one.
void PlayScenes::register_scenes(engine::ResourceLoader &loader) {
    loader.register_scene(PLAYER_SCENE, [] { return static_cast<engine::Node *>(build_player()); });
    loader.register_scene(PORTAL_SCENE, [] { return static_cast<engine::Node *>(build_portal()); });
    loader.register_scene(CHECKPOINT_SCENE,
                          [] { return static_cast<engine::Node *>(build_checkpoint()); });
    // This scene is a bare named node with no children of its own.
    loader.register_scene(VFX_SCENE, [] {
        auto *kit = new engine::Node();
        kit->set_name("gameplay_vfx");
        return kit;
    });
    loader.register_scene(LivesDisplay::SCENE,
                          [] { return static_cast<engine::Node *>(new LivesDisplay()); });
    loader.register_scene(ENVIRONMENT_SCENE, [] { return build_world_environment(); });
    loader.register_scene(TEST_COURSE_SCENE,
                          [] { return static_cast<engine::Node *>(TestCourse::build()); });
}

void PlayScenes::register_all() {
    register_classes(engine::ClassDB::instance());
    register_scenes(engine::ResourceLoader::instance());
}

engine::Node3D *PlayScenes::build_player() {
    auto *root = new engine::Node3D();
    root->set_name("Ball+Camera");
    auto *ball = new Ball();
    // The ball's lowest point starts 8 cm above the root's origin, so it drops gently onto a floor
    // at that height instead of starting inside it.
    ball->set_position(Vector3(0.0f, Ball::RADIUS + 0.08f, 0.0f));
    // The ball's own children are built before it joins the root, so the returned tree is
    // complete.
    ball->build_children();
    root->add_child(ball);
    return root;
}

engine::Node3D *PlayScenes::build_portal(const std::string &name) {
    // The colour is chosen from the name given here, while the behaviour reads the node's name on
    // entering the tree. Renaming a portal in between can change its role but leaves the old
    // colour.
    const bool finish = MapStartStop::is_finish_name(name);
    auto *portal = new MapStartStop();
    portal->set_name(name);
    const engine::Color accent =
        finish ? engine::Color(1.0f, 0.74f, 0.22f, 1.0f) : GameplayVfx::TRANSIT_COLOR;

    // The slab, under a portal placed 13 cm above the track. An edge met by a fast ball throws
    // it into the air (even a coplanar or slightly sunken one), right over the centre where it
    // must touch the stone. So the stone's body is a very flat dome, 2.5 cm above the track at
    // the centre, rising out of the deck 3.2 m away with a slope under one degree: the ball
    // rolls onto it unnoticed, settles long before the centre and touches it all the way across.
    constexpr float TRACK = -0.13f, CROWN = 0.025f, DOME_RADIUS = 200.0f, EXTENT = 3.6f;
    auto slab_mesh = std::make_shared<engine::CylinderMesh>();
    slab_mesh->set_top_radius(1.5f);
    slab_mesh->set_bottom_radius(1.64f);
    // With its centre 8.5 mm above the track and a half height of 11.5 mm, the slab spans -3 mm to
    // +20 mm. The dome at the 1.5 m rim is 0.025 - 2.25 / 400, about 19 mm, so the ball appears to
    // roll on the drawn stone.
    slab_mesh->set_height(0.023f);
    slab_mesh->set_radial_segments(40);
    // This name and "StoneBody" below form STONE_BODY_PATH. If either changes without the
    // constant, the contact test finds no stone and the finish never begins.
    auto *stone = portal->create_child<engine::MeshInstance3D>("StoneMesh");
    stone->set_mesh(slab_mesh);
    stone->set_material_override(PlayMaterials::stone());
    // The drawn stone follows the dome's height at its rim and sinks 3 mm into the deck.
    stone->set_position(Vector3(0.0f, TRACK + 0.02f - 0.0115f, 0.0f));
    auto *stone_body = stone->create_child<engine::StaticBody3D>("StoneBody");
    stone_body->set_friction(1.0f);
    // Cancels the mesh's own offset, so the heights of the dome points below are measured from the
    // track.
    stone_body->set_position(Vector3(0.0f, -(0.02f - 0.0115f), 0.0f));  // at the track's height
    std::vector<Vector3> dome;
    dome.emplace_back(0.0f, CROWN, 0.0f);
    // Eight rings, 0.45 m apart, follow a shallow parabola. The surface meets the track where r *
    // r = 0.025 * 400, at about 3.16 m; the outer ring at 3.6 m ends about 7 mm below the deck,
    // which buries the edge.
    for (int ring = 1; ring <= 8; ++ring) {
        const float r = EXTENT * float(ring) / 8.0f;
        for (int i = 0; i < 24; ++i) {
            const float a = float(i) * 6.2831853f / 24.0f;
            dome.emplace_back(std::cos(a) * r, CROWN - r * r / (2.0f * DOME_RADIUS),
                              std::sin(a) * r);
        }
    }
    // A lower ring at -0.1 gives the hull depth. Without it the body would be a cap only about 3
    // cm thick, which a fast ball could more easily pass through.
    for (int i = 0; i < 24; ++i) {
        const float a = float(i) * 6.2831853f / 24.0f;
        dome.emplace_back(std::cos(a) * EXTENT, -0.1f, std::sin(a) * EXTENT);
    }
    stone_body->create_child<engine::CollisionShape3D>("Shape")->set_shape(
        std::make_shared<engine::ConvexPolygonShape3D>(std::move(dome)));

    // The glowing ring on the slab marks the centre the ball must roll across.
    auto ring_mesh = std::make_shared<engine::TorusMesh>();
    // The tube runs from 0.65 m to 0.77 m, just outside the 0.5 m finish radius. Both values
    // derive from that constant, so the mark follows if the radius changes.
    ring_mesh->set_inner_radius(MapStartStop::FINISH_SAFE_SURFACE_RADIUS + 0.15f);
    ring_mesh->set_outer_radius(MapStartStop::FINISH_SAFE_SURFACE_RADIUS + 0.27f);
    ring_mesh->set_rings(48);
    ring_mesh->set_ring_segments(8);
    auto *ring = portal->create_child<engine::MeshInstance3D>("CentreRing");
    ring->set_mesh(ring_mesh);
    ring->set_material_override(glow_material(accent, 2.4f));
    ring->set_position(Vector3(0.0f, TRACK + 0.024f, 0.0f));  // just above the slab's top
    // Flattens the 12 cm tube to 3 cm in height, so it lies on the slab like an inlay. The ring
    // has no collision shape and does not disturb the ball.
    ring->set_scale(Vector3(1.0f, 0.25f, 1.0f));
    ring->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);

    // The arch: two stone pillars with a lintel, and a glowing band under the lintel.
    auto *arch = portal->create_child<engine::StaticBody3D>("Arch");
    // The inner faces stand at 1.78 - 0.17 = 1.61 m, leaving a gap of 3.22 m. Each pillar reaches
    // from -0.15 to 2.75, so its foot sits 2 cm below the track and its top runs 3 cm into the
    // lintel.
    for (float side : {-1.0f, 1.0f}) {
        box(arch, side < 0 ? "PillarLeft" : "PillarRight", Vector3(0.34f, 2.9f, 0.42f),
            Vector3(1.78f * side, 1.3f, 0.0f), PlayMaterials::stone());
        // The drawn box and the collision box are separate, so their size and position must be
        // changed together. The lintel and band get no shape.
        auto *shape = arch->create_child<engine::CollisionShape3D>("PillarShape");
        shape->set_shape(std::make_shared<engine::BoxShape3D>(Vector3(0.34f, 2.9f, 0.42f)));
        shape->set_position(Vector3(1.78f * side, 1.3f, 0.0f));
    }
    box(arch, "Lintel", Vector3(4.1f, 0.36f, 0.5f), Vector3(0.0f, 2.9f, 0.0f),
        PlayMaterials::stone());
    // The band spans 2.64 to 2.72 in height, so its top meets the lintel's underside, and at 3.2 m
    // wide it just fits between the pillars.
    auto *band = box(arch, "Band", Vector3(3.2f, 0.08f, 0.3f), Vector3(0.0f, 2.68f, 0.0f),
                     glow_material(accent, 3.0f));
    band->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);

    // The portal looks this child up by name. Start portals have it as well: without it the role
    // is never set and the run would not start, although its monitoring is switched off there.
    auto *area = portal->create_child<engine::Area3D>("FinishArea");
    // On no layer itself, the area cannot be found by others, while the mask lets it notice bodies
    // on the first layer.
    area->set_collision_layer(0);
    area->set_collision_mask(1);
    auto *area_shape = area->create_child<engine::CollisionShape3D>("Shape");
    area_shape->set_shape(std::make_shared<engine::BoxShape3D>(Vector3(3.2f, 2.4f, 3.2f)));
    // The box covers -0.2 to 2.2 in height, taking in the track at -0.13, and reaches 1.6 m before
    // and behind the centre, so sampling begins well before the ball gets there.
    area_shape->set_position(Vector3(0.0f, 1.0f, 0.0f));
    return portal;
}

engine::Node3D *PlayScenes::build_checkpoint() {
    auto *checkpoint = new Checkpoint();
    checkpoint->set_name("checkpoint");
    // The shape sits directly under the checkpoint, which is itself the area. At 4 m wide it
    // reaches 3 cm into each post, whose inner face is at 1.97 m, so no gap is left at the sides.
    auto *shape = checkpoint->create_child<engine::CollisionShape3D>("Shape");
    shape->set_shape(std::make_shared<engine::BoxShape3D>(Vector3(4.0f, 2.4f, 1.2f)));
    shape->set_position(Vector3(0.0f, 1.1f, 0.0f));

    // A gate of two posts with a pulsing ring between them.
    auto *frame = checkpoint->create_child<engine::Node3D>("Frame");
    // Half of the 1.7 m height as the centre puts the feet at the checkpoint's origin. The posts
    // are drawn without collision shapes, so a ball passes through them.
    for (float side : {-1.0f, 1.0f})
        box(frame, side < 0 ? "PostLeft" : "PostRight", Vector3(0.16f, 1.7f, 0.16f),
            Vector3(2.05f * side, 0.85f, 0.0f), PlayMaterials::dark_wood());
    // A separate pivot for the ring: moving or turning it leaves the posts and the trigger shape
    // where they are.
    auto *glow = checkpoint->create_child<engine::Node3D>("CheckpointGlow");
    glow->set_position(Vector3(0.0f, 0.03f, 0.0f));
    auto ring_mesh = std::make_shared<engine::TorusMesh>();
    ring_mesh->set_inner_radius(0.9f);
    ring_mesh->set_outer_radius(1.0f);
    ring_mesh->set_rings(48);
    ring_mesh->set_ring_segments(8);
    auto *ring = glow->create_child<engine::MeshInstance3D>("Ring");
    ring->set_mesh(ring_mesh);
    ring->set_material_override(glow_material(GameplayVfx::CHECKPOINT_COLOR, 2.2f));
    // Squashes the 10 cm tube to 2 cm; the scale is set on the ring, so the pivot's own scale
    // stays free.
    ring->set_scale(Vector3(1.0f, 0.2f, 1.0f));
    ring->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    // The lamps stand on the posts, not on the turning glow.
    for (float side : {-1.0f, 1.0f}) {
        // The lamp spans 1.69 to 1.91 in height, sinking 1 cm into the post so that no gap shows.
        auto *lamp = box(frame, side < 0 ? "LampLeft" : "LampRight", Vector3(0.22f, 0.22f, 0.22f),
                         Vector3(2.05f * side, 1.8f, 0.0f),
                         glow_material(GameplayVfx::CHECKPOINT_COLOR, 2.6f));
        lamp->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
    }
    return checkpoint;
}

engine::Node *PlayScenes::build_world_environment() {
    auto *root = new engine::Node3D();
    root->set_name("world_environment");
    auto environment = std::make_shared<engine::Environment>();
    environment->background_mode = engine::Environment::Background::Sky;
    environment->sky_mode = engine::Environment::SkyMode::Gradient;
    environment->sky_top_color = engine::Color(0.22f, 0.47f, 0.86f, 1);
    environment->sky_horizon_color = engine::Color(0.78f, 0.88f, 0.97f, 1);
    // Equal to the sky's horizon colour, so the two gradients meet without a line.
    environment->ground_horizon_color = engine::Color(0.78f, 0.88f, 0.97f, 1);
    environment->ground_bottom_color = engine::Color(0.5f, 0.66f, 0.88f, 1);
    environment->sky_curve = 0.12f;
    environment->ground_curve = 0.08f;
    environment->ambient_light_color = engine::Color(0.62f, 0.72f, 0.9f, 1);
    environment->ambient_light_energy = 0.55f;
    environment->fog_enabled = true;
    environment->fog_light_color = engine::Color(0.8f, 0.88f, 0.97f, 1);
    environment->fog_density = 0.004f;
    // Keeps the fog off the sky, which would otherwise lose its gradient to the fog colour;
    // distant geometry still fades.
    environment->fog_sky_affect = 0.0f;
    auto *world = root->create_child<engine::WorldEnvironment>("WorldEnvironment");
    world->set_environment(environment);

    auto *sun = root->create_child<engine::DirectionalLight3D>("Sun");
    sun->set_color(engine::Color(1.0f, 0.95f, 0.86f, 1));
    sun->set_energy(1.25f);
    sun->set_shadow_enabled(true);
    // Shadows end 60 m out, which keeps the shadow map's detail near the camera; a larger range
    // spreads the same detail thinner.
    sun->set_shadow_max_distance(60.0f);
    // Angles are in radians: a pitch of about 54 degrees and a turn of about 34, so shadows fall
    // at a slant to the course axes.
    sun->set_rotation(Vector3(-0.95f, 0.6f, 0.0f));
    return root;
}

}  // namespace velmora
