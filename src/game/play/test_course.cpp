/*
 * Lays out a small course along one centre line and builds the nodes for it. The constants fix
 * where the parts start and end; `route()` and `build()` both read them, as do the checkpoint and
 * finish positions, so decks, portals and route points stay in line. `build()` stores the route on
 * the root, adds the decks through `make_deck`, then the portals, checkpoint, clouds and player,
 * and hands the root back as a raw pointer.
 */
#include "game/play/test_course.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/variant.h"
#include "engine/math/basis.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "game/play/checkpoint.h"
#include "game/play/fixed_course_root.h"
#include "game/play/play_materials.h"
#include "game/play/play_scenes.h"

namespace velmora {

namespace {

using engine::Vector3;

constexpr float PI = 3.14159265358979f;
constexpr float TURN_RADIUS = 8.0f;
// With radius 8 round (8, 0, -21), the turn starts at (0, 0, -21), where the start deck ends, and
// finishes at (8, 0, -29), which is why `EAST_Z` is -29. Change one of these and the others must
// follow.
constexpr Vector3 TURN_CENTRE{8.0f, 0.0f, -21.0f};
constexpr float SLOPE_START_X = 20.0f, SLOPE_END_X = 36.0f, SLOPE_DROP = 3.0f;
// The kicker's lip is at x 50.5, 0.6 above the run-up; with the 3 m gap, the landing begins at x
// 53.5.
constexpr float KICKER_START_X = 48.0f, KICKER_LENGTH = 2.5f, KICKER_RISE = 0.6f;
constexpr float LANDING_END_X = 70.0f;
constexpr float EAST_Z = -29.0f;

struct Looks {
    std::shared_ptr<engine::StandardMaterial> deck = PlayMaterials::deck_wood();
    std::shared_ptr<engine::StandardMaterial> trim = PlayMaterials::dark_wood();
};

// One straight plank deck: a box whose top face runs from `from` to `to` (centre line points on
// the surface), with dark trims along both edges and beams underneath.
engine::StaticBody3D *make_deck(engine::Node *parent, const std::string &name, Vector3 from,
                                Vector3 to, const Looks &looks,
                                float width = TestCourse::DECK_WIDTH, bool trims = true) {
    // `from` and `to` must be apart and not one straight above the other: the division needs a
    // length, and the cross product with the up axis needs a horizontal part to normalise.
    const Vector3 along = to - from;
    const float length = along.length();
    const Vector3 forward = along / length;
    const Vector3 right = forward.cross(Vector3(0, 1, 0)).normalized();
    const Vector3 up = right.cross(forward);
    engine::Transform3D place;
    // Local x across, y up, z along the deck (back to front).
    place.basis = engine::Basis(right, up, -forward);
    // The line lies on the top face, so the box centre goes half a thickness below its midpoint,
    // along the deck's own up so that slopes work too. The start deck gets (0, -0.25, -8.5).
    place.origin = (from + to) * 0.5f - up * (TestCourse::DECK_THICKNESS * 0.5f);

    auto *body = parent->create_child<engine::StaticBody3D>(name);
    body->set_transform(place);
    body->set_friction(1.0f);
    // The extra 0.04 reaches 2 cm past each end, so decks laid end to end overlap slightly.
    const Vector3 size(width, TestCourse::DECK_THICKNESS, length + 0.04f);
    body->create_child<engine::CollisionShape3D>("Shape")->set_shape(
        std::make_shared<engine::BoxShape3D>(size));
    auto mesh = std::make_shared<engine::BoxMesh>();
    mesh->set_size(size);
    auto *planks = body->create_child<engine::MeshInstance3D>("Planks");
    planks->set_mesh(mesh);
    planks->set_material_override(looks.deck);

    if (trims) {
        auto trim_mesh = std::make_shared<engine::BoxMesh>();
        trim_mesh->set_size(Vector3(0.14f, 0.16f, length + 0.04f));
        for (float side : {-1.0f, 1.0f}) {
            auto *trim =
                body->create_child<engine::MeshInstance3D>(side < 0 ? "TrimLeft" : "TrimRight");
            trim->set_mesh(trim_mesh);
            trim->set_material_override(looks.trim);
            // The trim's outer face is flush with the deck edge and its underside rests on the top
            // face: 1.93 to the side and 0.33 up for a 4 m deck.
            trim->set_position(Vector3(side * (width * 0.5f - 0.07f),
                                       TestCourse::DECK_THICKNESS * 0.5f + 0.08f, 0.0f));
            auto *trim_shape = body->create_child<engine::CollisionShape3D>("TrimShape");
            trim_shape->set_shape(
                std::make_shared<engine::BoxShape3D>(Vector3(0.14f, 0.16f, length + 0.04f)));
            trim_shape->set_position(trim->position());
        }
    }
    // Cross beams under the deck, every 2 m, so it reads as a built wooden track.
    auto beam_mesh = std::make_shared<engine::BoxMesh>();
    beam_mesh->set_size(Vector3(width + 0.3f, 0.22f, 0.26f));
    // Beams start 1 m in from the `to` end; a 25 m deck gets 12, and a turn plank of about 1.8 m
    // gets one.
    for (float z = -length * 0.5f + 1.0f; z < length * 0.5f; z += 2.0f) {
        auto *beam = body->create_child<engine::MeshInstance3D>("Beam");
        beam->set_mesh(beam_mesh);
        beam->set_material_override(looks.trim);
        // The beam's top is 1 cm inside the deck, so no gap shows; beams have no collision shape.
        beam->set_position(Vector3(0.0f, -TestCourse::DECK_THICKNESS * 0.5f - 0.1f, z));
    }
    return body;
}

Vector3 turn_point(float t) {  // t 0..1 along the right turn
    // Angles run from 180 to 270 degrees, so z falls while x grows: t = 0.5 gives about (2.34, 0,
    // -26.66).
    const float angle = PI + t * PI * 0.5f;
    return TURN_CENTRE + Vector3(std::cos(angle), 0.0f, std::sin(angle)) * TURN_RADIUS;
}

float slope_y(float x) {
    // Falls linearly, 1.5 down at x 28. Nothing clamps x, so outside 20 to 36 the line simply
    // carries on.
    return -SLOPE_DROP * (x - SLOPE_START_X) / (SLOPE_END_X - SLOPE_START_X);
}

void clouds(engine::Node *parent) {
    auto *scenery = parent->create_child<engine::Node3D>("Scenery");
    auto material = std::make_shared<engine::StandardMaterial>();
    material->albedo_color = engine::Color(1.0f, 1.0f, 1.0f, 0.92f);
    material->transparency = engine::StandardMaterial::Transparency::Alpha;
    material->roughness = 1.0f;
    material->shadows_disabled = true;
    auto puff = std::make_shared<engine::SphereMesh>();
    puff->set_radius(1.0f);
    puff->set_height(2.0f);
    puff->set_radial_segments(16);
    puff->set_rings(8);
    // A fixed scatter (no randomness: the course looks the same every time).
    const struct {
        float x, y, z, size;
    } puffs[] = {{-14, -26, -6, 7},  {-6, -30, -40, 9},  {10, -24, 8, 6},    {26, -28, -12, 8},
                 {40, -32, -46, 10}, {58, -27, -18, 7},  {74, -30, -36, 9},  {30, -34, -60, 11},
                 {-20, -33, -30, 9}, {66, -25, -52, 6},  {86, -31, -22, 10}, {4, -36, -70, 12},
                 {48, -24, -4, 5},   {-30, -28, -54, 8}, {90, -29, -48, 7}};
    // Three overlapping lobes make one cloud, 45 meshes in all that share one sphere and one
    // material. At size 10 the middle lobe is scaled by (13, 4.5, 10), and the side lobes by (9.1,
    // 3.15, 7) at 8 to either side.
    for (const auto &p : puffs)
        for (int lobe = 0; lobe < 3; ++lobe) {
            auto *cloud = scenery->create_child<engine::MeshInstance3D>("Cloud");
            cloud->set_mesh(puff);
            cloud->set_material_override(material);
            cloud->set_cast_shadows_setting(engine::VisualInstance3D::ShadowCasting::Off);
            const float offset = (float(lobe) - 1.0f) * p.size * 0.8f;
            const float s = p.size * (lobe == 1 ? 1.0f : 0.7f);
            cloud->set_position(Vector3(p.x + offset, p.y + (lobe == 1 ? 0.6f : 0.0f), p.z));
            cloud->set_scale(Vector3(s * 1.3f, s * 0.45f, s));
        }
}

}  // namespace

engine::StaticBody3D *TestCourse::deck(engine::Node *parent, const std::string &name,
                                       engine::Vector3 from, engine::Vector3 to, bool trims) {
    return make_deck(parent, name, from, to, Looks(), DECK_WIDTH, trims);
}

Vector3 TestCourse::checkpoint_position() {
    return Vector3(13.0f, 0.0f, EAST_Z);
}
Vector3 TestCourse::finish_position() {
    return Vector3(64.0f, -SLOPE_DROP, EAST_Z);
}

std::vector<Vector3> TestCourse::route() {
    std::vector<Vector3> points;
    // Stops short of -21 because the turn's first point is that spot; in the same way the deck
    // points after the turn stop before `SLOPE_START_X`, where the slope begins.
    for (float z = 0.0f; z > -21.0f; z -= 3.0f) points.emplace_back(0.0f, 0.0f, z);
    for (int i = 0; i <= 8; ++i) points.push_back(turn_point(float(i) / 8.0f));
    for (float x = 11.0f; x < SLOPE_START_X; x += 3.0f) points.emplace_back(x, 0.0f, EAST_Z);
    for (float x = SLOPE_START_X; x <= SLOPE_END_X; x += 4.0f)
        points.emplace_back(x, slope_y(x), EAST_Z);
    for (float x = 40.0f; x <= KICKER_START_X; x += 4.0f)
        points.emplace_back(x, -SLOPE_DROP, EAST_Z);
    points.emplace_back(KICKER_START_X + KICKER_LENGTH, -SLOPE_DROP + KICKER_RISE, EAST_Z);
    points.emplace_back(KICKER_START_X + KICKER_LENGTH + GAP_LENGTH, -SLOPE_DROP, EAST_Z);
    for (float x = 57.0f; x <= finish_position().x; x += 3.5f)
        points.emplace_back(x, -SLOPE_DROP, EAST_Z);
    points.push_back(finish_position());
    return points;
}

FixedCourseRoot *TestCourse::build() {
    auto *root = new FixedCourseRoot();
    root->set_name("TestCourse");
    engine::VariantArray route_meta;
    // Each entry is a Vector3 in a Variant, the form in which `RunRunRunController` reads a
    // `route_points` meta.
    for (const Vector3 &p : route()) route_meta.emplace_back(p);
    root->set_meta("route_points", engine::Variant(route_meta));

    root->add_child(PlayScenes::build_world_environment());
    const Looks looks;
    auto *track = root->create_child<engine::Node3D>("Track");

    make_deck(track, "StartDeck", Vector3(0, 0, 4), Vector3(0, 0, -21), looks);
    // The turn: short straight planks round the arc, each a little long so their joints close.
    constexpr int SEGMENTS = 14;
    for (int i = 0; i < SEGMENTS; ++i) {
        const Vector3 a = turn_point(float(i) / SEGMENTS);
        const Vector3 b = turn_point(float(i + 1) / SEGMENTS);
        const Vector3 forward = (b - a).normalized();
        // Neighbouring planks differ by 90 / 14, about 6.4 degrees, which opens a wedge of some
        // 0.22 m at the outer edge, 2 m from the centre line; the 0.45 m added at each end covers
        // it.
        make_deck(track, "Turn", a - forward * 0.45f, b + forward * 0.45f, looks);
    }
    make_deck(track, "CheckpointDeck", Vector3(8, 0, EAST_Z), Vector3(SLOPE_START_X, 0, EAST_Z),
              looks);
    make_deck(track, "Slope", Vector3(SLOPE_START_X, 0, EAST_Z),
              Vector3(SLOPE_END_X, -SLOPE_DROP, EAST_Z), looks);
    make_deck(track, "RunUp", Vector3(SLOPE_END_X, -SLOPE_DROP, EAST_Z),
              Vector3(KICKER_START_X, -SLOPE_DROP, EAST_Z), looks);
    make_deck(track, "Kicker", Vector3(KICKER_START_X, -SLOPE_DROP, EAST_Z),
              Vector3(KICKER_START_X + KICKER_LENGTH, -SLOPE_DROP + KICKER_RISE, EAST_Z), looks,
              DECK_WIDTH, false);
    const float landing_x = KICKER_START_X + KICKER_LENGTH + GAP_LENGTH;
    make_deck(track, "Landing", Vector3(landing_x, -SLOPE_DROP, EAST_Z),
              Vector3(LANDING_END_X, -SLOPE_DROP, EAST_Z), looks);

    auto *start = PlayScenes::build_portal("MapStart");
    start->set_position(Vector3(0.0f, 0.13f, 0.0f));
    root->add_child(start);

    auto *checkpoint = PlayScenes::build_checkpoint();
    checkpoint->set_position(checkpoint_position());
    // Here the course runs along +x rather than -z, so the checkpoint is turned by a quarter; the
    // Finish Portal gets a quarter turn the other way.
    checkpoint->set_rotation(Vector3(0.0f, -PI * 0.5f, 0.0f));
    root->add_child(checkpoint);

    auto *finish = PlayScenes::build_portal("MapStop");
    finish->set_position(finish_position() + Vector3(0.0f, 0.13f, 0.0f));
    finish->set_rotation(Vector3(0.0f, PI * 0.5f, 0.0f));
    root->add_child(finish);

    clouds(root);

    root->add_child(PlayScenes::build_player());
    return root;
}

}  // namespace velmora
