/*
 * Assembles the node tree whose parts FragileTile finds by name when it becomes ready: Platform,
 * Candidates, Visual and Visual/Warning. Everything visible hangs under Visual, so shaking or
 * hiding that node leaves the collision slab where it is. The crack pattern is merged into one
 * mesh first, so that a single material can light all of it. Renaming any of these nodes requires
 * the same change in the tile's lookups.
 */
#include "game/modules/fragile_tile/fragile_tile_scene.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/basis.h"
#include "engine/physics/static_body_3d.h"
#include "engine/render/box_mesh.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/standard_material.h"
#include "game/modules/fragile_tile/fragile_tile.h"
#include "game/modules/kit/scene_parts.h"
#include "game/modules/kit/workshop_visuals.h"

namespace velmora {

namespace {

using V = engine::Vector3;

// The tile's contact half size of 2.03 and clearance side of 4.04 are chosen just above this
// measure, so a new size must be carried over to them.
constexpr float SIDE = 4.0f;
constexpr float THICKNESS = 0.3f;
constexpr float FRAME = 0.12f;

// The crack lines the warning glow shows, as polylines on the top face (x, z).
const std::vector<std::vector<std::pair<float, float>>> CRACKS = {
    {{-1.55f, -1.2f},
     {-0.7f, -0.55f},
     {-0.15f, -0.72f},
     {0.35f, -0.05f},
     {1.05f, 0.2f},
     {1.6f, 1.15f}},
    {{0.35f, -0.05f}, {0.1f, 0.7f}, {-0.45f, 1.05f}, {-0.6f, 1.6f}},
    {{-0.7f, -0.55f}, {-1.35f, 0.25f}, {-1.6f, 0.45f}},
    {{1.05f, 0.2f}, {1.45f, -0.6f}, {1.3f, -1.45f}},
    {{-0.15f, -0.72f}, {0.2f, -1.55f}},
};

// One mesh of thin bars along the crack lines, lying on the top face.
std::shared_ptr<engine::Mesh> crack_mesh() {
    engine::MeshArrays arrays;
    for (const auto &line : CRACKS)
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            const V a(line[i].first, 0, line[i].second);
            const V b(line[i + 1].first, 0, line[i + 1].second);
            const V along = b - a;
            engine::BoxMesh bar;
            // The bar's long side is Z. The extra 0.05 carries it 0.025 past each end, so
            // neighbouring bars overlap at a bend.
            bar.set_size({0.055f, 0.012f, along.length() + 0.05f});
            // The angle about Y that turns +Z onto the segment: for a segment along +X, atan2(1,
            // 0) is a quarter turn.
            const engine::Basis turn =
                engine::Basis::from_axis_angle(V::up(), std::atan2(along.x, along.z));
            // Lifted by 0.008 with a height of 0.012, the bar spans 0.002 to 0.014 above the top
            // face.
            const V centre = (a + b) * 0.5f + V(0, 0.008f, 0);
            const engine::MeshArrays &box = bar.surface(0)->arrays;
            auto vertex = [&](std::uint32_t k) {
                arrays.vertices.push_back(turn.xform(box.vertices[k]) + centre);
                arrays.normals.push_back(turn.xform(box.normals[k]));
            };
            // Indexed vertices are written out one by one, so bars can be appended without
            // shifting any indices.
            if (box.indices.empty())
                for (std::uint32_t k = 0; k < box.vertices.size(); ++k) vertex(k);
            else
                for (std::uint32_t k : box.indices) vertex(k);
        }
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->add_surface_from_arrays(engine::PrimitiveType::Triangles, std::move(arrays));
    return mesh;
}

}  // namespace

engine::Node *build_fragile_tile_scene() {
    using Kit = WorkshopVisuals;
    auto *root = new FragileTile();
    root->set_name("FragileTile");

    auto *platform = root->create_child<engine::StaticBody3D>("Platform");
    SceneParts::box_shape(platform, "Shape", {0, -THICKNESS / 2, 0}, {SIDE, THICKNESS, SIDE});
    // Reaches 0.2 past each edge and from 0.2 below to 1.3 above the top, so a ball is tracked
    // before it lands. Being inside does not crack the tile; _step_ready() tests the contact.
    SceneParts::box_sensor(root, "Candidates", {0, 0.55f, 0}, {4.4f, 1.5f, 4.4f});

    // Older, darker boards than the course around it, so the tile reads as a weak spot.
    std::shared_ptr<engine::Material> wood = Kit::wood();
    if (auto grain = std::dynamic_pointer_cast<engine::StandardMaterial>(wood)) {
        // A copy, so the material handed out by the kit keeps its own colour. Wood of another
        // material type is used unchanged.
        auto weathered = std::make_shared<engine::StandardMaterial>(*grain);
        weathered->albedo_color = engine::Color(0.62f, 0.47f, 0.36f);
        wood = weathered;
    }
    auto seam = Kit::material(engine::Color(0.09f, 0.052f, 0.022f));
    auto iron = Kit::material(Kit::DARK_IRON, 0.65f);
    auto brass = Kit::material(Kit::BRASS, 0.8f);
    auto *visual = root->create_child<engine::Node3D>("Visual");
    Kit::box(visual, "WoodSlab", {0, -THICKNESS / 2, 0},
             {SIDE - 2 * FRAME, THICKNESS, SIDE - 2 * FRAME}, wood);
    for (float z : {-1.0f, 0.0f, 1.0f})
        Kit::box(visual, "PlankJoint", {0, 0.002f, z}, {SIDE - 2 * FRAME, 0.006f, 0.03f}, seam);
    // The frame stands a little proud of the boards.
    const float frame_height = THICKNESS + 0.02f;
    for (float s : {-1.0f, 1.0f}) {
        // The frame is 0.32 high and spans -0.3 to 0.02. The second pair is shortened by two frame
        // widths to fit between these two without overlapping at the corners.
        Kit::box(visual, "IronFrame", {s * (SIDE - FRAME) / 2, 0.02f - frame_height / 2, 0},
                 {FRAME, frame_height, SIDE}, iron);
        Kit::box(visual, "IronFrame", {0, 0.02f - frame_height / 2, s * (SIDE - FRAME) / 2},
                 {SIDE - 2 * FRAME, frame_height, FRAME}, iron);
    }
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            // Centred at 1.8 with a width of 0.4, a plate ends flush with the tile's edge at 2.0;
            // its underside rests on the frame's top at 0.02.
            const V corner(sx * (SIDE / 2 - 0.2f), 0.026f, sz * (SIDE / 2 - 0.2f));
            Kit::box(visual, "BrassCorner", corner, {0.4f, 0.012f, 0.4f}, brass);
            Kit::bolt(visual, corner + V(0, 0.012f, 0), brass, false);
        }
    // The warning glow sits in the cracks; the tile drives its energy.
    auto warning = Kit::glow(engine::Color::from_rgba8(0xff, 0xbc, 0x63), FragileTile::REST_GLOW);
    // The tile copies this node's material override and animates the copy; without the override
    // the glow would not change.
    Kit::mesh(visual, "Warning", crack_mesh(), {}, warning);
    SceneParts::own_subtree(*root);
    return root;
}

}  // namespace velmora
