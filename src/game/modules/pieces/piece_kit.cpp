/*
 * Builds pieces of track as static bodies made of boxes and cylinders, with the rolling surface at
 * local y = 0 on decks and islands and along the lowest line of a half-pipe. Straight parts are
 * placed between two points. A bend is first sampled into frames of position and heading, then
 * covered by short straight parts, lengthened so that their outer edges meet. Headings count from
 * +z, while the boxes themselves are laid with -z along the direction of travel.
 */
#include "game/modules/pieces/piece_kit.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "engine/core/node_3d.h"
#include "engine/core/variant.h"
#include "engine/math/basis.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

using engine::Vector3;

constexpr float PI = std::numbers::pi_v<float>;
// An odd number puts one slat exactly at the bottom of the bowl, where the ball rolls.
constexpr int HALFPIPE_SLATS = 13;
constexpr float HALFPIPE_THICKNESS = 0.3f;
constexpr float KEEL_X = 1.3f;

// Heading 0 travels along +z and has its left at +x; a quarter turn to the left travels along +x
// and has its left at -z.
Vector3 left_of(float heading) {
    return Vector3(std::cos(heading), 0, -std::sin(heading));
}

// The basis of a straight part from `from` to `to`: x across (to the right of travel), y up
// (tilted with a slope), -z along the direction of travel, as the box parts are laid.
engine::Transform3D along(const Vector3 &from, const Vector3 &to) {
    // The two points must differ and must not lie straight above one another, since either case
    // leaves no sideways direction to build the basis from.
    const Vector3 forward = (to - from).normalized();
    const Vector3 right = forward.cross(Vector3::up()).normalized();
    const Vector3 up = right.cross(forward);
    return engine::Transform3D(engine::Basis(right, up, -forward), (from + to) * 0.5f);
}

std::shared_ptr<engine::Material> tinted_wood(const engine::Color &tint,
                                              const engine::Color &fallback) {
    // The grain is copied before tinting, because recolouring the shared wood would stain
    // everything that uses it. If the wood is not a standard material, a plain colour takes its
    // place.
    auto grain = std::dynamic_pointer_cast<engine::StandardMaterial>(WorkshopVisuals::wood());
    if (!grain) return WorkshopVisuals::material(fallback);
    auto stained = std::make_shared<engine::StandardMaterial>(*grain);
    stained->albedo_color = tint;
    return stained;
}

// A box part on `body`: a mesh and a collision shape of one size at one local transform.
void solid_box(engine::StaticBody3D *body, const std::string &name, const engine::Transform3D &at,
               const Vector3 &size, const std::shared_ptr<engine::Material> &surface,
               bool collide = true) {
    // The zero position is a placeholder that the full transform replaces, which lets half-pipe
    // slats be turned as well as moved.
    engine::MeshInstance3D *mesh = WorkshopVisuals::box(body, name, Vector3(), size, surface);
    mesh->set_transform(at);
    // Parts that do not collide are for show only and get no shape.
    if (!collide) return;
    engine::CollisionShape3D *shape = SceneParts::box_shape(body, name + "Shape", Vector3(), size);
    shape->set_transform(at);
}

}  // namespace

std::shared_ptr<engine::Material> PieceKit::wood() {
    return WorkshopVisuals::wood();
}

// One instance serves every caller, so changing the returned material changes all the parts that
// wear it. The lock keeps two threads from both creating it on first use.
std::shared_ptr<engine::Material> PieceKit::dark_wood() {
    static std::mutex mutex;
    static std::shared_ptr<engine::Material> shared;
    std::lock_guard lock(mutex);
    if (!shared)
        shared = tinted_wood(engine::Color(0.66f, 0.4f, 0.22f), engine::Color(0.45f, 0.26f, 0.13f));
    return shared;
}

// Shared and locked in the same way as the dark wood, so it too must be treated as read-only.
std::shared_ptr<engine::Material> PieceKit::danger_paint() {
    static std::mutex mutex;
    static std::shared_ptr<engine::Material> shared;
    std::lock_guard lock(mutex);
    if (!shared)
        shared = tinted_wood(engine::Color(0.95f, 0.26f, 0.16f), engine::Color(0.8f, 0.16f, 0.1f));
    return shared;
}

// The node has no parent yet, so it belongs to the caller until it is attached to a tree.
engine::Node3D *PieceKit::root(const std::string &name) {
    auto *node = new engine::Node3D();
    node->set_name(name);
    return node;
}

// The heading turns the marker's +z to the direction of travel, and only about the vertical, so
// markers stay level even at the end of a slope.
engine::Node3D *PieceKit::marker(engine::Node3D *root, const char *name, const Vector3 &at,
                                 float heading) {
    auto *node = root->create_child<engine::Node3D>(name);
    node->set_transform(
        engine::Transform3D(engine::Basis::from_axis_angle(Vector3::up(), heading), at));
    return node;
}

void PieceKit::markers(engine::Node3D *root, const Frame &entry, const Frame &exit) {
    marker(root, "Entry", entry.origin, entry.heading);
    marker(root, "Exit", exit.origin, exit.heading);
}

void PieceKit::centre_line(engine::Node3D *root, const std::vector<Vector3> &points) {
    engine::VariantArray line;
    for (const Vector3 &p : points) line.emplace_back(p);
    root->set_meta("centre_line", engine::Variant(line));
}

engine::StaticBody3D *PieceKit::deck(engine::Node *parent, const std::string &name,
                                     const Vector3 &from, const Vector3 &to, float width,
                                     Guides guides, bool stringers) {
    // Measured along the slope, not on the ground, so a tilted deck still reaches both end points.
    const float length = (to - from).length();
    engine::Transform3D place = along(from, to);
    auto *body = parent->create_child<engine::StaticBody3D>(name);
    body->set_transform(place);
    body->set_friction(1.0f);
    // Lowered by half its thickness, so the top of the planks, not their middle, runs through the
    // two given points.
    solid_box(body, "Planks", engine::Transform3D({}, Vector3(0, -DECK_THICKNESS * 0.5f, 0)),
              Vector3(width, DECK_THICKNESS, length), wood());
    if (guides != Guides::NONE) {
        const float height = guides == Guides::LOW ? 0.1f : GUIDE_HEIGHT;
        const float thick = guides == Guides::LOW ? 0.08f : GUIDE_WIDTH;
        // Guides stand on the planks with their outer faces flush with the deck's edge, so they
        // take up part of its width. A 0.6 m rail with low guides has them centred at 0.26 m,
        // which leaves 0.44 m clear between them.
        for (float side : {-1.0f, 1.0f})
            solid_box(
                body, side < 0 ? "GuideLeft" : "GuideRight",
                engine::Transform3D({}, Vector3(side * (width - thick) * 0.5f, height * 0.5f, 0)),
                Vector3(thick, height, length), dark_wood());
    }
    if (stringers && width >= 1.0f) {
        // Two dark beams under the planks carry the deck; seen from the side they give it depth.
        const float inset = std::min(width * 0.3f, 1.2f);
        // The beams' tops touch the underside of the planks. A 4 m deck has them 1.2 m from the
        // middle, a 1 m deck 0.3 m, which keeps them inside its edges.
        for (float side : {-1.0f, 1.0f})
            solid_box(body, side < 0 ? "StringerLeft" : "StringerRight",
                      engine::Transform3D({}, Vector3(side * inset, -DECK_THICKNESS - 0.14f, 0)),
                      Vector3(0.22f, 0.28f, length), dark_wood(), false);
    }
    return body;
}

engine::StaticBody3D *PieceKit::halfpipe(engine::Node *parent, const std::string &name,
                                         const Vector3 &from, const Vector3 &to) {
    const float length = (to - from).length();
    const float radius = HALFPIPE_WIDTH * 0.5f;
    auto *body = parent->create_child<engine::StaticBody3D>(name);
    body->set_transform(along(from, to));
    body->set_friction(1.0f);
    // Slats round a half circle whose lowest point is the centre line; each slat's top face
    // touches the circle, wide enough to meet its neighbours.
    const float step = PI / (HALFPIPE_SLATS - 1);
    // A flat side touching the circle over one step is 2r·tan(step / 2) wide. With 15 degree steps
    // and a radius of 2 m that is about 0.527 m, and the extra 0.02 m makes neighbours overlap
    // slightly.
    const float slat_width = 2.0f * radius * std::tan(step * 0.5f) + 0.02f;
    for (int i = 0; i < HALFPIPE_SLATS; ++i) {
        // Runs from -90 to +90 degrees. The first slat stands upright at the left rim, its face
        // towards +x; slat 6 lies flat with its top at y = 0.
        const float angle = -PI * 0.5f + step * float(i);
        const Vector3 normal(-std::sin(angle), std::cos(angle), 0);  // towards the bowl's axis
        // Steps out from the axis by the radius and half the thickness, so the inner face, not the
        // slat's middle, lies on the circle.
        const Vector3 centre =
            Vector3(0, radius, 0) - normal * (radius + HALFPIPE_THICKNESS * 0.5f);
        const engine::Transform3D at(engine::Basis::from_axis_angle(Vector3(0, 0, 1), angle),
                                     centre);
        const bool edge = i == 0 || i == HALFPIPE_SLATS - 1;
        solid_box(body, "Slat" + std::to_string(i), at,
                  Vector3(slat_width, HALFPIPE_THICKNESS, length),
                  edge || i == HALFPIPE_SLATS / 2 ? dark_wood() : wood());
    }
    // Two keels under the bowl, their tops against the slats' undersides.
    const float outer = radius + HALFPIPE_THICKNESS;
    // This is the height of the outer circle at the keel's sideways offset, raised 0.05 m so the
    // keel sinks into the slats and shows no gap. The outer radius must exceed that offset, or the
    // square root has no real value.
    const float keel_top = radius - std::sqrt(outer * outer - KEEL_X * KEEL_X) + 0.05f;
    for (float side : {-1.0f, 1.0f})
        solid_box(body, side < 0 ? "KeelLeft" : "KeelRight",
                  engine::Transform3D({}, Vector3(side * KEEL_X, keel_top - 0.15f, 0)),
                  Vector3(0.24f, 0.3f, length), dark_wood(), false);
    return body;
}

engine::StaticBody3D *PieceKit::island(engine::Node *parent, const std::string &name,
                                       const Vector3 &centre, float radius) {
    auto *body = parent->create_child<engine::StaticBody3D>(name);
    body->set_position(centre);
    body->set_friction(1.0f);
    const Vector3 middle(0, -DECK_THICKNESS * 0.5f, 0);
    // Only this top disc gets a collision shape, of the same size; the rim and hub below are just
    // visible. The hub starts 0.15 m under the disc, inside the 0.24 m deep rim, so no gap shows
    // between them.
    WorkshopVisuals::cylinder(body, "Top", middle, radius, DECK_THICKNESS, wood(), 48);
    SceneParts::cylinder_shape(body, "TopShape", middle, radius, DECK_THICKNESS);
    WorkshopVisuals::cylinder(body, "Rim", Vector3(0, -DECK_THICKNESS - 0.12f, 0), radius - 0.15f,
                              0.24f, dark_wood(), 48);
    WorkshopVisuals::cylinder(body, "Hub", Vector3(0, -DECK_THICKNESS - 0.6f, 0), radius * 0.35f,
                              0.9f, dark_wood(), 24);
    return body;
}

std::vector<PieceKit::Frame> PieceKit::arc(const Frame &start, float radius, float angle,
                                           float side, int segments, float drop) {
    // The centre of the turn lies on the left for side +1 and on the right for -1. From the origin
    // at heading 0, a left quarter turn of radius 8 has its centre at (8, 0, 0) and ends at (8, 0,
    // 8).
    const Vector3 centre = start.origin + left_of(start.heading) * (side * radius);
    std::vector<Frame> frames;
    // Both ends are included, so there is one frame more than segments. At least one segment is
    // needed, as zero would divide zero by zero.
    for (int i = 0; i <= segments; ++i) {
        const float t = float(i) / float(segments);
        const float heading = start.heading + side * angle * t;
        Vector3 point = centre - left_of(heading) * (side * radius);
        // Height falls evenly along the arc, while the heading stays a purely horizontal angle.
        point.y = start.origin.y - drop * t;
        frames.push_back({point, heading});
    }
    return frames;
}

namespace {

// How much a straight part along a bend is made longer at each end: enough that its outer edge,
// `half_width` off the centre line, meets the next part's.
float joint_overlap(const PieceKit::Frame &from, const PieceKit::Frame &to, float half_width) {
    // Each of two neighbouring parts covers half the angle between them. For a 7.5 degree change
    // and a half width of 2 m, that adds 2·tan(3.75°), about 0.13 m, to the fixed overlap.
    const float turn = std::fabs(to.heading - from.heading) * 0.5f;
    return PieceKit::JOINT_OVERLAP + half_width * std::tan(turn);
}

}  // namespace

void PieceKit::lay_along(engine::Node *parent, const std::vector<Frame> &path, float width,
                         Guides guides) {
    // Writing the test as i + 1 avoids unsigned wrap-around on an empty path; fewer than two
    // frames lay nothing.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vector3 from = path[i].origin;
        const Vector3 to = path[i + 1].origin;
        // The extension follows the part's own direction, so it lengthens the deck without
        // shifting its middle or changing its slope.
        const Vector3 extra =
            (to - from).normalized() * joint_overlap(path[i], path[i + 1], width * 0.5f);
        deck(parent, "Segment" + std::to_string(i), from - extra, to + extra, width, guides);
    }
}

void PieceKit::halfpipe_along(engine::Node *parent, const std::vector<Frame> &path) {
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const Vector3 from = path[i].origin;
        const Vector3 to = path[i + 1].origin;
        // The overlap is worked out for the bowl's rim, half the pipe's width from the centre
        // line, because the gap on the outside of a bend widens with that distance.
        const Vector3 extra =
            (to - from).normalized() * joint_overlap(path[i], path[i + 1], HALFPIPE_WIDTH * 0.5f);
        halfpipe(parent, "Segment" + std::to_string(i), from - extra, to + extra);
    }
}

}  // namespace velmora
