/*
 * Checks the helpers that dress game modules: generated meshes, shared materials, decorators that
 * add bolts and planks, and the sizing and trim of box blocks. Meshes are judged by triangle
 * counts and vertex extents read from their first surface. The decorator test builds small node
 * trees by hand with the child names it expects to be dressed, then counts the added nodes by
 * name. Nodes stay outside a tree except in the test of the scaled block, which reads a global
 * transform.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/node_3d.h"
#include "engine/physics/box_shape_3d.h"
#include "engine/physics/collision_shape_3d.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "game/modules/kit/box_geometry.h"
#include "game/modules/kit/workshop_visuals.h"
#include "support/test_tree.h"

namespace velmora {
namespace {

using engine::Vector3;

// A mesh without indices spends three vertices on each triangle, so the vertex count stands in for
// the index count. Surface 0 alone is counted.
std::size_t triangles(const engine::Mesh &mesh) {
    const engine::MeshArrays &a = mesh.surface(0)->arrays;
    return (a.indices.empty() ? a.vertices.size() : a.indices.size()) / 3;
}

TEST(WorkshopVisuals, TheArchBandAndTheArchFaceHaveTheirShapes) {
    std::shared_ptr<engine::Mesh> band = WorkshopVisuals::arch_mesh(1.5f, 0.34f, 0.5f, 0.045f);
    // Each side of a span is a quad of two triangles: 50 * 8 * 2 = 800.
    EXPECT_EQ(triangles(*band), 800u);  // 50 spans of 8 bevelled sides
    float top = 0, left = 0;
    for (const Vector3 &v : band->surface(0)->arrays.vertices) {
        top = std::max(top, v.y);
        left = std::min(left, v.x);
    }
    // The radius 1.5 runs to the middle of the band, so half the 0.34 width is added: 1.85 + 1.5 +
    // 0.17 = 3.52.
    EXPECT_NEAR(top, 1.85f + 1.5f + 0.17f, 1e-4);
    EXPECT_NEAR(left, -1.5f - 0.17f, 1e-4);
    // Every face turns outward from the band's centre line.
    const engine::MeshArrays &a = band->surface(0)->arrays;
    // The cross product of two edges gives the side the winding faces; it must agree with the
    // stored normal. Only the first three vertices are tested.
    const Vector3 n = (a.vertices[1] - a.vertices[0]).cross(a.vertices[2] - a.vertices[0]);
    EXPECT_GT(n.dot(a.normals[0]), 0.0f);

    std::shared_ptr<engine::Mesh> face = WorkshopVisuals::portal_face_mesh();
    EXPECT_EQ(triangles(*face), 51u);
    // The starting values lie outside the expected 0.04 to 3.1, so the first vertex replaces them.
    // `wide` gathers half the width, hence the doubling below.
    float low = 10, high = 0, wide = 0;
    for (const Vector3 &v : face->surface(0)->arrays.vertices) {
        low = std::min(low, v.y);
        high = std::max(high, v.y);
        wide = std::max(wide, std::fabs(v.x));
    }
    EXPECT_NEAR(low, 0.04f, 1e-5);
    EXPECT_NEAR(high, 3.1f, 1e-4);
    EXPECT_NEAR(wide * 2, 2.5f, 1e-5);
}

TEST(WorkshopVisuals, MetalIsGlossyAndEverythingElseMatte) {
    EXPECT_FLOAT_EQ(WorkshopVisuals::material({1, 0, 0}, 0.0f)->roughness, 0.7f);
    // A metalness of 0.0001 already gets the full glossy value, so roughness is switched, not
    // blended in proportion.
    EXPECT_FLOAT_EQ(WorkshopVisuals::material({1, 0, 0}, 0.0001f)->roughness, 0.38f);
    engine::Node3D parent;
    engine::MeshInstance3D *bolt = WorkshopVisuals::bolt(&parent, {1, 2, 3}, nullptr);
    EXPECT_EQ(bolt->name(), "Bolt");
    EXPECT_EQ(bolt->position(), Vector3(1, 2, 3));
    EXPECT_NEAR(bolt->transform().basis.xform({0, 1, 0}).z, 1.0f, 1e-5);  // head to the front
    EXPECT_NE(WorkshopVisuals::wood(), nullptr);
    // Two calls must give the same object, so changing it through one user would change it for the
    // others.
    EXPECT_EQ(WorkshopVisuals::wood(), WorkshopVisuals::wood());
}

// Siblings of one name are numbered by the tree ("Bolt", "Bolt2", ...).
int count_named(const engine::Node &node, const std::string &name) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "Bolt" also counts "Bolt2". The node passed in is counted too.
    int n = node.name().rfind(name, 0) == 0 ? 1 : 0;
    for (engine::Node *child : node.children()) n += count_named(*child, name);
    return n;
}

TEST(WorkshopVisuals, TheDecoratorsDressThePortalThePlateAndTheDoor) {
    auto glow = WorkshopVisuals::glow({0.3f, 0.9f, 0.95f});
    engine::Node3D portal;
    auto *frame = portal.create_child<engine::Node3D>("Frame");
    for (const char *name : {"Left", "Right", "Top", "Glow", "TopGlow", "RightGlow"})
        frame->create_child<engine::MeshInstance3D>(name);
    // Starts off the origin and without a mesh, so the checks below prove that the decorator moved
    // it and gave it one.
    auto *surface = portal.create_child<engine::MeshInstance3D>("Surface");
    surface->set_position({0, 1, 0});
    WorkshopVisuals::decorate_portal(portal, glow);
    // The old frame parts are hidden, not removed, and whatever the decorator adds under "Frame"
    // would have to be hidden too.
    for (engine::Node *part : frame->children())
        EXPECT_FALSE(dynamic_cast<engine::Node3D *>(part)->is_visible()) << part->name();
    EXPECT_EQ(surface->position(), Vector3());
    EXPECT_NE(surface->get_mesh(), nullptr);
    EXPECT_EQ(count_named(portal, "Bolt"), 12);
    EXPECT_EQ(count_named(portal, "WoodCarving"), 6);

    engine::Node3D plate;
    plate.create_child<engine::Node3D>("Platform")->create_child<engine::MeshInstance3D>("Base");
    auto *visual = plate.create_child<engine::Node3D>("Visual");
    visual->create_child<engine::MeshInstance3D>("Plate");
    WorkshopVisuals::decorate_switch(plate, glow);
    EXPECT_EQ(count_named(*visual, "RadialMark"), 4);
    EXPECT_EQ(count_named(*visual, "CenterButton"), 1);
    EXPECT_EQ(count_named(plate, "Bolt"), 4);

    engine::Node3D door;
    auto *panel = door.create_child<engine::Node3D>("Panel");
    panel->create_child<engine::MeshInstance3D>("Wood");
    WorkshopVisuals::decorate_door(door, glow);
    EXPECT_FALSE(dynamic_cast<engine::Node3D *>(panel->get_node("Wood"))->is_visible());
    EXPECT_EQ(count_named(*panel, "WoodPlank"), 8);
    EXPECT_EQ(count_named(*panel, "Bolt"), 10);
    EXPECT_EQ(count_named(door, "PostReinforcement"), 4);
    // The panel's ten bolts are counted again from the door's root, which leaves six outside the
    // panel.
    EXPECT_EQ(count_named(door, "Bolt"), 10 + 4 + 2);
}

TEST(BoxGeometry, DimensionsAreMadeSafe) {
    const float inf = std::numeric_limits<float>::infinity();
    // One component that is not finite replaces the whole size with 1.5, including the two good
    // components.
    EXPECT_EQ(BoxGeometry::safe_dimensions({inf, 1, 1}), Vector3(1.5f, 1.5f, 1.5f));
    EXPECT_EQ(BoxGeometry::safe_dimensions({1, std::nanf(""), 1}), Vector3(1.5f, 1.5f, 1.5f));
    // Signs are dropped and small values raised to 0.08, each component for itself.
    EXPECT_EQ(BoxGeometry::safe_dimensions({-2, 0, 0.05f}), Vector3(2, 0.08f, 0.08f));
}

TEST(BoxGeometry, AScaledOrMirroredBlockGetsAnUnscaledRightHandedBodyOfItsWorldSize) {
    test::TestTree t;
    auto *root = t.root()->create_child<engine::Node3D>("Block");
    // A negative x scale mirrors the block as well as stretching it: 1.5 * 3 = 4.5 in the world.
    root->set_scale({-3, 1, 1});
    auto *body = root->create_child<engine::StaticBody3D>("Body");
    auto *shape = body->create_child<engine::CollisionShape3D>("Shape");
    auto *visual = body->create_child<engine::MeshInstance3D>("Wood");
    const Vector3 size = BoxGeometry::configure(*root, *body, visual, shape, {1.5f, 1.5f, 1.5f});
    EXPECT_NEAR(size.x, 4.5f, 1e-5);
    EXPECT_NEAR(size.y, 1.5f, 1e-5);
    const engine::Basis basis = body->global_transform().basis;
    // A positive determinant shows the mirroring is cancelled, and the unit x axis below that the
    // stretch is too. The shape and mesh must then carry the 4.5 themselves.
    EXPECT_GT(basis.determinant(), 0.0f);
    EXPECT_NEAR(basis.x.length(), 1.0f, 1e-5);
    auto box = std::dynamic_pointer_cast<engine::BoxShape3D>(shape->shape());
    ASSERT_NE(box, nullptr);
    EXPECT_NEAR(box->size().x, 4.5f, 1e-5);
    auto mesh = std::dynamic_pointer_cast<engine::BoxMesh>(visual->get_mesh());
    ASSERT_NE(mesh, nullptr);
    EXPECT_NEAR(mesh->get_size().x, 4.5f, 1e-5);
}

TEST(BoxGeometry, TheTrimFollowsTheSizeOfTheBlock) {
    struct Case {
        Vector3 size;
        bool breakable;
        // Seams add up by face: 6 * 3 = 18 on the 1.5 cube, 24 when breakable, and on the 5 m beam
        // 2 * 2 on the ends plus 4 * 7 along the sides, 32.
        int boxes_metal, boxes_seams, boxes_accents;
    };
    // 12 edge bars and 2 grip plates; joints per face from the plank count; 8 corner inlays and
    // 2 grip inlays; 3 crack lines per face on a breakable block.
    const std::vector<Case> cases = {
        {{1.5f, 1.5f, 1.5f}, false, 14, 6 * 3, 10},
        {{1.5f, 1.5f, 1.5f}, true, 14, 6 * 3 + 6, 10},
        {{0.3f, 0.3f, 0.3f}, false, 14, 6 * 1, 10},
        {{5.0f, 1.0f, 1.0f}, false, 14, 2 * 2 + 4 * 7, 10},
    };
    for (const Case &c : cases) {
        engine::Node3D parent;
        // A leftover child must be cleared: afterwards exactly the three trim meshes remain, in a
        // fixed order.
        parent.create_child<engine::Node3D>("Old");
        BoxGeometry::update_straps(parent, c.size, nullptr, c.breakable);
        ASSERT_EQ(parent.child_count(), 3);
        EXPECT_EQ(parent.child(0)->name(), "BrassProtectors");
        EXPECT_EQ(parent.child(1)->name(), "PlankJointsAndCracks");
        EXPECT_EQ(parent.child(2)->name(), "IdentificationInlays");
        auto boxes = [&](int i) {
            auto *mesh = dynamic_cast<engine::MeshInstance3D *>(parent.child(i));
            // A box is 12 triangles, which is 36 vertices without indices, so this count holds
            // only while the trim mesh shares no vertices.
            return static_cast<int>(mesh->get_mesh()->surface(0)->arrays.vertices.size() / 36);
        };
        EXPECT_EQ(boxes(0), c.boxes_metal);
        EXPECT_EQ(boxes(1), c.boxes_seams) << c.size.x;
        EXPECT_EQ(boxes(2), c.boxes_accents);
        auto *inlays = dynamic_cast<engine::MeshInstance3D *>(parent.child(2));
        auto accent =
            std::dynamic_pointer_cast<engine::StandardMaterial>(inlays->get_material_override());
        EXPECT_EQ(accent->albedo_color, c.breakable ? engine::Color::from_rgba8(0xf3, 0xa6, 0x49)
                                                    : engine::Color::from_rgba8(0x65, 0xd1, 0xcd));
    }
}

}  // namespace
}  // namespace velmora
