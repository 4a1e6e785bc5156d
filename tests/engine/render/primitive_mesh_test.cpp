// Geometry of the code-built meshes, checked without a GL context.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/render/box_mesh.h"
#include "engine/render/capsule_mesh.h"
#include "engine/render/cylinder_mesh.h"
#include "engine/render/disc_mesh.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/multi_mesh.h"
#include "engine/render/plane_mesh.h"
#include "engine/render/sphere_mesh.h"
#include "engine/render/standard_material.h"
#include "engine/render/torus_mesh.h"

using namespace engine;

namespace {

// One row of the table: how to build a mesh and what its geometry must come to. The name appears
// only in failure messages.
struct Shape {
    const char *name;
    std::function<std::shared_ptr<Mesh>()> make;
    Vector3 size;   // expected bounds, centred on the origin
    int triangles;  // expected count for the segment settings
};

// The expected counts are written as sums, so that each part of a shape can be checked by eye.
// Round shapes with 8 or 12 sides have corners on both the x and z axes, which is why their bounds
// equal the full diameter.
std::vector<Shape> shapes() {
    return {
        {"box 1x2x3 subdivided",
         [] {
             auto m = std::make_shared<BoxMesh>();
             m->set_size({1, 2, 3});
             // Splitting the width cuts the four faces that run along x into two quads each. The
             // two end faces keep 2 triangles apiece: 4 + 8 + 8 = 20.
             m->set_subdivide_width(1);
             return m;
         },
         {1, 2, 3},
         2 * 2 + 4 * 2 + 4 * 2},
        {"sphere r0.5 8 segments 3 rings",
         [] {
             auto m = std::make_shared<SphereMesh>();
             m->set_radial_segments(8);
             // Three rings make four bands of 8 quads, 64 triangles. At each pole one triangle of
             // every quad would collapse, so 2 * 8 are left out and 48 remain.
             m->set_rings(3);
             return m;
         },
         {1, 1, 1},
         8 * 4 * 2 - 2 * 8},
        {"cone 12 sides",
         [] {
             auto m = std::make_shared<CylinderMesh>();
             // With no top radius each side is a single triangle and there is no top cap: 12 for
             // the sides and 12 for the base.
             m->set_top_radius(0);
             m->set_bottom_radius(0.12f);
             m->set_height(0.35f);
             m->set_radial_segments(12);
             m->set_rings(0);
             return m;
         },
         {0.24f, 0.35f, 0.24f},
         12 + 12},
        {"cylinder 6 sides",
         [] {
             auto m = std::make_shared<CylinderMesh>();
             m->set_top_radius(0.055f);
             m->set_bottom_radius(0.055f);
             m->set_height(0.035f);
             m->set_radial_segments(6);
             m->set_rings(0);
             return m;
         },
         // Six corners from +z round: across x the hexagon is only cos 30 degrees as wide.
         {0.11f * 0.8660254f, 0.035f, 0.11f},
         6 * 2 + 6 + 6},
        {"torus 48 rings of 8",
         [] {
             auto m = std::make_shared<TorusMesh>();
             m->set_inner_radius(0.48f);
             // The tube's thickness is the gap between the radii, 0.505 - 0.48 = 0.025, which is
             // also the height of the bounds. The width is twice the outer radius.
             m->set_outer_radius(0.505f);
             m->set_rings(48);
             m->set_ring_segments(8);
             return m;
         },
         {1.01f, 0.025f, 1.01f},
         48 * 8 * 2},
        {"plane 2x4 split 2x1",
         [] {
             auto m = std::make_shared<PlaneMesh>();
             m->set_size({2, 4});
             // One cut across x gives two quads, so 4 triangles. A plane lies flat, so its bounds
             // have no height.
             m->set_subdivide_width(1);
             return m;
         },
         {2, 0, 4},
         4},
        {"disc ring",
         [] {
             auto m = std::make_shared<DiscMesh>();
             m->set_radius(1);
             // The hole turns each of the 16 segments into a quad, hence 32 triangles.
             m->set_inner_radius(0.5f);
             m->set_segments(16);
             return m;
         },
         {2, 0, 2},
         32},
        {"capsule",
         [] {
             auto m = std::make_shared<CapsuleMesh>();
             m->set_radius(0.5f);
             // The height includes the round ends, so the bounds are 3 tall, not 3 plus two radii.
             // The count is five bands of 8 quads, 80 triangles, less the 16 that would collapse
             // at the poles: 64.
             m->set_height(3);
             m->set_radial_segments(8);
             m->set_rings(2);
             return m;
         },
         {1, 3, 1},
         (2 * 2 + 1) * 8 * 2 - 2 * 8},
    };
}

// Returns vertex indices in threes for indexed and plain meshes alike, so the checks need one
// loop. Without indices the vertices are taken in order, as 0 1 2, 3 4 5 and so on.
std::vector<std::array<uint32_t, 3>> triangles_of(const MeshArrays &a) {
    std::vector<std::array<uint32_t, 3>> out;
    size_t n = a.indices.empty() ? a.vertices.size() : a.indices.size();
    // Written as i + 2 < n because n is unsigned: n - 2 would wrap round for an empty mesh. An
    // incomplete last group is dropped.
    for (size_t i = 0; i + 2 < n; i += 3) {
        auto at = [&](size_t k) { return a.indices.empty() ? uint32_t(k) : a.indices[k]; };
        out.push_back({at(i), at(i + 1), at(i + 2)});
    }
    return out;
}

}  // namespace

TEST(PrimitiveMesh, EveryShapeHasItsBoundsTriangleCountAndOutwardWinding) {
    for (const Shape &shape : shapes()) {
        auto mesh = shape.make();
        // Must stop the test here, since surface(0) is read next.
        ASSERT_EQ(mesh->get_surface_count(), 1) << shape.name;
        const MeshArrays &a = mesh->surface(0)->arrays;
        AABB box = mesh->get_aabb();
        EXPECT_TRUE(box.size.is_equal_approx(shape.size)) << shape.name;
        EXPECT_TRUE((box.position + box.size * 0.5f).is_equal_approx(Vector3()))
            << shape.name << " is centred";
        auto tris = triangles_of(a);
        EXPECT_EQ(static_cast<int>(tris.size()), shape.triangles) << shape.name;
        // The loop below looks up normals by vertex index, so a shorter array has to end the test
        // before it.
        ASSERT_EQ(a.normals.size(), a.vertices.size()) << shape.name;
        ASSERT_EQ(a.uvs.size(), a.vertices.size()) << shape.name;
        int inward = 0, degenerate = 0;
        for (auto [i, j, k] : tris) {
            Vector3 face = (a.vertices[j] - a.vertices[i]).cross(a.vertices[k] - a.vertices[i]);
            // The cross product is twice the triangle's area. Near zero its direction means
            // nothing, so such a triangle is counted apart and skips the winding check.
            if (face.length() < 1e-9f) {
                ++degenerate;
                continue;
            }
            // Counter-clockwise seen from outside: the face normal agrees with the vertices'.
            Vector3 n = a.normals[i] + a.normals[j] + a.normals[k];
            // A face at right angles to its normals counts as inward too.
            if (face.dot(n) <= 0) ++inward;
        }
        EXPECT_EQ(inward, 0) << shape.name;
        EXPECT_EQ(degenerate, 0) << shape.name;
        for (const Vector3 &n : a.normals) EXPECT_TRUE(n.is_normalized()) << shape.name;
    }
}

TEST(PrimitiveMesh, ChangingAParameterRebuildsAndKeepsTheMaterial) {
    auto sphere = std::make_shared<SphereMesh>();
    auto mat = std::make_shared<StandardMaterial>();
    sphere->set_material(mat);
    sphere->set_rings(3);  // an odd band count puts a ring on the equator
    uint64_t before = sphere->version();
    sphere->set_radius(2);
    // Height is set apart from the radius, so both must change for the sphere to stay round, 4
    // units each way.
    sphere->set_height(4);
    EXPECT_NE(sphere->version(), before);
    EXPECT_TRUE(sphere->get_aabb().size.is_equal_approx({4, 4, 4}));
    EXPECT_EQ(sphere->surface_get_material(0), mat);
    uint64_t same = sphere->version();
    sphere->set_radius(2);  // unchanged value: no rebuild
    EXPECT_EQ(sphere->version(), same);
}

TEST(PrimitiveMesh, DuplicateIsTheSameKindChangedApartFromTheOriginal) {
    auto box = std::make_shared<BoxMesh>();
    box->set_size({2, 1, 1});
    auto mat = std::make_shared<StandardMaterial>();
    box->set_material(mat);
    // duplicate() is called through the box but its result needs a cast, which gives null if the
    // copy came back as some other kind of mesh.
    auto copy = std::dynamic_pointer_cast<BoxMesh>(box->duplicate());
    ASSERT_TRUE(copy) << "a box stays a box";
    EXPECT_NE(copy->resource_id(), box->resource_id());
    EXPECT_EQ(copy->surface_get_material(0), mat) << "materials are shared";
    copy->set_size({4, 1, 1});
    EXPECT_TRUE(box->get_aabb().size.is_equal_approx({2, 1, 1}));
    EXPECT_TRUE(copy->get_aabb().size.is_equal_approx({4, 1, 1}));

    // The same promise for a mesh built from arrays: clearing the original must leave the copy's
    // surface in place.
    Mesh built;
    MeshArrays line;
    line.vertices = {{0, 0, 0}, {1, 0, 0}};
    built.add_surface_from_arrays(PrimitiveType::Lines, line);
    auto built_copy = built.duplicate();
    built.clear_surfaces();
    EXPECT_EQ(built_copy->get_surface_count(), 1);
}

TEST(Material, DuplicateKeepsEverySettingAndChangesApart) {
    StandardMaterial wood;
    // The settings cover both plain fields and one behind a setter, as a copy could lose either
    // sort.
    wood.albedo_color = Color(0.6f, 0.4f, 0.2f);
    wood.uv1_triplanar = true;
    wood.set_render_priority(3);
    auto copy = std::dynamic_pointer_cast<StandardMaterial>(wood.duplicate());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->uv1_triplanar);
    EXPECT_EQ(copy->get_render_priority(), 3);
    EXPECT_NE(copy->resource_id(), wood.resource_id());
    copy->albedo_color = Color(1, 0, 0);
    EXPECT_TRUE(wood.albedo_color.is_equal_approx(Color(0.6f, 0.4f, 0.2f)));
}

TEST(Mesh, RejectsInconsistentArrays) {
    struct Case {
        const char *why;
        PrimitiveType primitive;
        MeshArrays arrays;
    };
    MeshArrays tri;
    tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // Applies one change to a fresh copy of the valid triangle, so each case has a single thing
    // wrong and the cases cannot affect each other.
    auto with = [&](auto change) {
        MeshArrays a = tri;
        change(a);
        return a;
    };
    std::vector<Case> cases = {
        {"normals of another length", PrimitiveType::Triangles, with([](MeshArrays &a) {
             a.normals = {{0, 0, 1}};
         })},
        {"index out of range", PrimitiveType::Triangles, with([](MeshArrays &a) {
             // Three vertices make 2 the highest valid index.
             a.indices = {0, 1, 3};
         })},
        {"count not a multiple of three", PrimitiveType::Triangles, with([](MeshArrays &a) {
             a.indices = {0, 1};
         })},
        {"odd count of line ends", PrimitiveType::Lines, tri},
    };
    for (auto &c : cases) {
        Mesh mesh;
        EXPECT_FALSE(mesh.add_surface_from_arrays(c.primitive, c.arrays)) << c.why;
        // A refused surface must leave the mesh as it was, here still empty.
        EXPECT_EQ(mesh.get_surface_count(), 0) << c.why;
    }
    // The unchanged triangle is accepted, which shows that the refusals above come from the
    // changes and not from the base data.
    Mesh ok;
    EXPECT_TRUE(ok.add_surface_from_arrays(PrimitiveType::Triangles, tri));
}

TEST(MeshBuilder, GeneratedNormalsAreSmoothAcrossASharedEdgeOfANonIndexedStrip) {
    // Two triangles folded 90 degrees along the x axis, sharing that edge.
    MeshBuilder b;
    b.begin();
    // This triangle faces +y and the next one faces +z. Their common corners are stored twice, at
    // 0 and 3 and at 1 and 5, so smoothing has to match vertices by position.
    for (Vector3 p : {Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, -1)}) b.add_vertex(p);
    for (Vector3 p : {Vector3(0, 0, 0), Vector3(0, -1, 0), Vector3(1, 0, 0)}) b.add_vertex(p);
    b.generate_normals();
    const auto &n = b.arrays().normals;
    ASSERT_EQ(n.size(), 6u);
    EXPECT_TRUE(n[2].is_equal_approx({0, 1, 0}));  // only on the flat top face
    EXPECT_TRUE(n[4].is_equal_approx({0, 0, 1}));  // only on the front face
    // The sum of (0, 1, 0) and (0, 0, 1) brought back to unit length.
    Vector3 shared(0, std::sqrt(0.5f), std::sqrt(0.5f));
    EXPECT_TRUE(n[0].is_equal_approx(shared)) << n[0].x << " " << n[0].y << " " << n[0].z;
    EXPECT_TRUE(n[3].is_equal_approx(shared));
}

TEST(MeshBuilder, IndexMergesIdenticalVerticesAndCommitRejectsBadIndices) {
    MeshBuilder b;
    b.begin();
    // Set before the vertices so that all of them carry the same uv; points that differed in uv
    // would not be identical and could not merge.
    b.set_uv({0, 0});
    // Four points fan out into two triangles stored as six separate vertices. index() brings these
    // down to four and keeps six indices.
    b.add_triangle_fan({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    EXPECT_EQ(b.vertex_count(), 6);
    b.index();
    EXPECT_EQ(b.vertex_count(), 4);
    EXPECT_EQ(b.arrays().indices.size(), 6u);
    auto mesh = b.commit();
    ASSERT_TRUE(mesh);
    EXPECT_TRUE(mesh->get_aabb().size.is_equal_approx({1, 1, 0}));

    MeshBuilder bad;
    bad.begin();
    bad.add_vertex({0, 0, 0});
    bad.add_index(0);
    bad.add_index(0);
    // The number of indices is a proper three, so the only thing wrong is 7 pointing past the
    // single vertex.
    bad.add_index(7);
    EXPECT_FALSE(bad.commit());
}

TEST(MultiMesh, BoundsCoverEveryVisibleInstance) {
    auto mm = std::make_shared<MultiMesh>();
    auto cube = std::make_shared<BoxMesh>();
    mm->set_mesh(cube);
    mm->set_instance_count(3);
    mm->set_instance_transform(1, Transform3D::from_origin({10, 0, 0}));
    // Instance 0 stays at the origin. The unit cubes then span -0.5 to 10.5 in x and -20.5 to 0.5
    // in y, which gives 11 by 21.
    mm->set_instance_transform(2, Transform3D::from_origin({0, -20, 0}));
    EXPECT_TRUE(mm->get_aabb().size.is_equal_approx({11, 21, 1}));
    // Leaves out instance 2, the one far down in y, so the height shrinks to a single cube while
    // the width stays.
    mm->set_visible_instance_count(2);
    EXPECT_TRUE(mm->get_aabb().size.is_equal_approx({11, 1, 1}));
}
