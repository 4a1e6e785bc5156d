/*
 * Gives portals, switches and doors their crafted look out of wood, iron, brass and glowing parts
 * built in code. The small makers produce materials and mesh nodes, two functions build the arch
 * and portal face meshes, and the decorators combine them. A decorator first hides plain nodes of
 * the scene it is given, then adds its trim below a new `CraftDetails` node, while parts that
 * belong to a switch's `Visual` or a door's `Panel` go below that node so that they follow it.
 * Existing nodes are found by path, so the strings here must match the scenes. The wood material
 * is shared by the whole program, and the glow material comes from the caller.
 */
#include "game/modules/kit/workshop_visuals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <numbers>
#include <vector>

#include "engine/core/node_3d.h"
#include "engine/math/basis.h"
#include "engine/render/box_mesh.h"
#include "engine/render/cylinder_mesh.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builder.h"
#include "engine/render/mesh_instance_3d.h"
#include "engine/render/standard_material.h"
#include "engine/render/texture.h"
#include "engine/render/torus_mesh.h"
#include "engine/resource/resource_loader.h"

namespace velmora {

namespace {

constexpr float PI = std::numbers::pi_v<float>;

// Light planks: four boards per tile with their own tone, straight fine grain with a slow
// wave, a few darker late-wood lines and a thin joint between boards; seamless both ways, so
// the world-space projection shows no tile edges.
std::shared_ptr<engine::Texture> make_wood_grain() {
    constexpr int SIZE = 256;
    constexpr int BOARDS = 4;
    std::vector<std::uint8_t> pixels(SIZE * SIZE * 4);
    // A fixed integer hash giving 0 to 0.999, so the texture comes out the same on every run. The
    // unsigned type makes the overflow in the multiplications well defined, and the offset keeps
    // board 0 from hashing to plain zero.
    auto hash = [](int x) {
        std::uint32_t h = static_cast<std::uint32_t>(x + 7) * 2654435761u;
        h ^= h >> 13;
        h *= 2246822519u;
        h ^= h >> 16;
        return static_cast<float>(h % 1000u) / 1000.0f;
    };
    for (int y = 0; y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            const float u = static_cast<float>(x) / SIZE;
            const float v = static_cast<float>(y) / SIZE;
            const int board = x * BOARDS / SIZE;
            const float across = u * BOARDS - static_cast<float>(board);  // 0..1 in the board
            // Both sines run through whole cycles, one and three, as v goes from 0 to 1, so the
            // top and bottom edges of the tile meet. The hash and the board number shift the
            // phase, so neighbouring boards do not wave in step.
            const float wave = 0.012f * std::sin(2 * PI * (v + 0.37f * hash(board))) +
                               0.006f * std::sin(2 * PI * 3 * v + board);
            const float grain = std::sin(2 * PI * (across + wave) * (5.0f + 3.0f * hash(board)));
            const float fine = std::sin(2 * PI * (u + wave) * 96.0f);
            // The high power keeps just the crests of the grain: 0.5 falls to about 0.0002 and 0.9
            // to 0.28, while 1 stays 1. That makes the dark lines narrow.
            const float late = std::pow(std::max(0.0f, grain), 12.0f);
            float shade = 0.9f + 0.08f * (hash(board * 3 + 1) - 0.5f) + 0.025f * grain +
                          0.015f * fine - 0.12f * late;
            // A board is 64 pixels wide, so `across` moves in steps of about 0.0156. The first
            // column (0) is darkened and the last (0.984) is not, which leaves a joint one pixel
            // wide.
            if (across < 0.012f || across > 0.988f) shade *= 0.62f;  // the joint
            // With shade held to 0..1 the products below cannot leave the range of a byte.
            shade = std::clamp(shade, 0.0f, 1.0f);
            std::uint8_t *p = &pixels[(y * SIZE + x) * 4];
            p[0] = static_cast<std::uint8_t>(std::lround(232 * shade));
            p[1] = static_cast<std::uint8_t>(std::lround(190 * shade));
            p[2] = static_cast<std::uint8_t>(std::lround(138 * shade));
            p[3] = 255;
        }
    }
    return engine::Texture::from_rgba(SIZE, SIZE, std::move(pixels));
}

// Tries three sources in turn: the packaged material, then a material built here around the
// packaged texture, then the same material with the generated grain. The result is therefore never
// null.
std::shared_ptr<engine::Material> load_wood() {
    engine::ResourceLoader &loader = engine::ResourceLoader::instance();
    if (loader.exists(WorkshopVisuals::WOOD_PATH))
        if (auto packaged = loader.load(WorkshopVisuals::WOOD_PATH).get<engine::Material>())
            return packaged;
    auto wood = std::make_shared<engine::StandardMaterial>();
    wood->albedo_color = engine::Color(1, 1, 1, 1);
    std::shared_ptr<engine::Texture> grain;
    if (loader.exists(WorkshopVisuals::WOOD_TEXTURE_PATH))
        grain = loader.load(WorkshopVisuals::WOOD_TEXTURE_PATH).get<engine::Texture>();
    wood->albedo_texture = grain ? grain : make_wood_grain();
    wood->roughness = 0.72f;
    wood->uv1_triplanar = true;
    // Projecting from world positions keeps the planks the same size on boxes of different sizes,
    // and lets `arch_mesh` do without UVs.
    wood->uv1_world_triplanar = true;
    wood->uv1_triplanar_sharpness = 4.0f;
    wood->uv1_scale = engine::Vector3(0.45f, 0.45f, 0.45f);
    return wood;
}

}  // namespace

const engine::Color WorkshopVisuals::DARK_IRON(0.045f, 0.105f, 0.13f);
const engine::Color WorkshopVisuals::BRASS(0.64f, 0.39f, 0.13f);

std::shared_ptr<engine::Material> WorkshopVisuals::wood() {
    static std::mutex mutex;
    static std::shared_ptr<engine::Material> shared;
    // The lock makes the first caller load while others wait, and it is held during the load, so
    // `load_wood` must not call `wood` itself. Callers get the same object, so changing it changes
    // the wood everywhere.
    std::lock_guard lock(mutex);
    if (!shared) shared = load_wood();
    return shared;
}

std::shared_ptr<engine::Material> WorkshopVisuals::packaged(
    const char *path, std::shared_ptr<engine::Material> fallback) {
    engine::ResourceLoader &loader = engine::ResourceLoader::instance();
    // A resource that exists but is not a material also ends at the fallback.
    if (loader.exists(path))
        if (auto found = loader.load(path).get<engine::Material>()) return found;
    return fallback;
}

// Each call makes a new material, so a caller may alter its own copy freely. Any metallic value
// above zero also selects the smoother surface.
std::shared_ptr<engine::StandardMaterial> WorkshopVisuals::material(const engine::Color &color,
                                                                    float metallic) {
    auto surface = std::make_shared<engine::StandardMaterial>();
    surface->albedo_color = color;
    surface->metallic = metallic;
    surface->roughness = metallic > 0.0f ? 0.38f : 0.7f;
    return surface;
}

std::shared_ptr<engine::StandardMaterial> WorkshopVisuals::glow(const engine::Color &color,
                                                                float energy) {
    auto surface = material(color);
    surface->emission_enabled = true;
    surface->emission = color;
    surface->emission_energy_multiplier = energy;
    return surface;
}

// The other mesh makers end here. Only a position is set, so a part that must be turned gets its
// full transform from the caller afterwards.
engine::MeshInstance3D *WorkshopVisuals::mesh(engine::Node *parent, const std::string &name,
                                              std::shared_ptr<engine::Mesh> shape,
                                              const engine::Vector3 &pos,
                                              std::shared_ptr<engine::Material> surface) {
    auto *node = new engine::MeshInstance3D();
    node->set_name(name);
    node->set_mesh(std::move(shape));
    node->set_material_override(std::move(surface));
    node->set_position(pos);
    parent->add_child(node);
    return node;
}

engine::MeshInstance3D *WorkshopVisuals::box(engine::Node *parent, const std::string &name,
                                             const engine::Vector3 &pos,
                                             const engine::Vector3 &size,
                                             std::shared_ptr<engine::Material> surface) {
    auto shape = std::make_shared<engine::BoxMesh>();
    shape->set_size(size);
    return mesh(parent, name, shape, pos, std::move(surface));
}

engine::MeshInstance3D *WorkshopVisuals::cylinder(engine::Node *parent, const std::string &name,
                                                  const engine::Vector3 &pos, float radius,
                                                  float height,
                                                  std::shared_ptr<engine::Material> surface,
                                                  int sides) {
    auto shape = std::make_shared<engine::CylinderMesh>();
    shape->set_top_radius(radius);
    shape->set_bottom_radius(radius);
    shape->set_height(height);
    shape->set_radial_segments(sides);
    shape->set_rings(1);
    return mesh(parent, name, shape, pos, std::move(surface));
}

engine::MeshInstance3D *WorkshopVisuals::ring(engine::Node *parent, const std::string &name,
                                              const engine::Vector3 &pos, float radius,
                                              float thickness,
                                              std::shared_ptr<engine::Material> surface) {
    auto shape = std::make_shared<engine::TorusMesh>();
    // `thickness` is the tube's radius, not its full width: radius 1.035 with thickness 0.025
    // gives a ring from 1.01 to 1.06.
    shape->set_inner_radius(radius - thickness);
    shape->set_outer_radius(radius + thickness);
    shape->set_rings(48);
    shape->set_ring_segments(8);
    return mesh(parent, name, shape, pos, std::move(surface));
}

// Six sides make a hexagonal head. A front bolt is turned to point along z, for upright faces;
// otherwise it stands along y, as on the floor plate of a switch.
engine::MeshInstance3D *WorkshopVisuals::bolt(engine::Node *parent, const engine::Vector3 &pos,
                                              std::shared_ptr<engine::Material> brass, bool front) {
    engine::MeshInstance3D *node =
        cylinder(parent, "Bolt", pos, 0.055f, 0.035f, std::move(brass), 6);
    if (front)
        node->set_transform(engine::Transform3D(
            engine::Basis::from_axis_angle(engine::Vector3::right(), PI / 2), pos));
    return node;
}

engine::Node3D *WorkshopVisuals::details(engine::Node *parent) {
    auto *node = new engine::Node3D();
    node->set_name("CraftDetails");
    parent->add_child(node);
    return node;
}

// Sweeps a bevelled eight-corner profile along a centre line that rises on the left, follows a
// half circle around y = 1.85 and comes down on the right. That gives 51 points and 50 segments of
// 16 triangles each. The two ends stay open at y = 0.12; on the portal they lie inside the `Foot`
// boxes, which reach up to y = 0.26.
std::shared_ptr<engine::Mesh> WorkshopVisuals::arch_mesh(float radius, float width, float depth,
                                                         float bevel) {
    struct CentrePoint {
        engine::Vector3 at;
        // `out` points away from the arch's middle, so the profile's width turns with the curve.
        engine::Vector3 out;
    };
    std::vector<CentrePoint> line;
    line.push_back({{-radius, 0.12f, 0}, {-1, 0, 0}});
    for (int step = 0; step <= 48; ++step) {
        // The angle runs from PI down to 0, left to right: step 24 gives PI / 2, the top at y =
        // 1.85 + radius.
        const float angle = PI - static_cast<float>(step) * PI / 48;
        line.push_back({{radius * std::cos(angle), 1.85f + radius * std::sin(angle), 0},
                        {std::cos(angle), std::sin(angle), 0}});
    }
    line.push_back({{radius, 0.12f, 0}, {1, 0, 0}});

    const float w = width / 2, d = depth / 2;
    // The first number runs along `out`, the second along -z. `bevel` must stay below half of both
    // width and depth, or corners would cross.
    const float profile[8][2] = {{-w + bevel, -d}, {w - bevel, -d}, {w, -d + bevel},
                                 {w, d - bevel},   {w - bevel, d},  {-w + bevel, d},
                                 {-w, d - bevel},  {-w, -d + bevel}};
    auto point = [&](const CentrePoint &c, int s) {
        // The modulo lets side 7 join corner 8 back to corner 0 and close the profile.
        return c.at + c.out * profile[s % 8][0] + engine::Vector3(0, 0, -1) * profile[s % 8][1];
    };
    engine::MeshBuilder builder;
    builder.begin();
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        for (int s = 0; s < 8; ++s) {
            const engine::Vector3 a = point(line[i], s), b = point(line[i], s + 1);
            const engine::Vector3 c = point(line[i + 1], s), e = point(line[i + 1], s + 1);
            // Counter-clockwise seen from outside the band, so the outer faces are the front.
            for (const engine::Vector3 &v : {a, c, b, b, c, e}) builder.add_vertex(v);
        }
    }
    builder.generate_normals();
    return builder.commit();
}

// Builds a fan of triangles around one centre point, over an outline with a flat bottom, straight
// sides and a half-round top.
std::shared_ptr<engine::Mesh> WorkshopVisuals::portal_face_mesh() {
    std::vector<engine::Vector3> outline = {
        {-1.25f, 0.04f, 0}, {1.25f, 0.04f, 0}, {1.25f, 1.85f, 0}};
    // Starts at 1 because the point for angle 0, (1.25, 1.85), is already in the list. Step 48
    // ends at (-1.25, 1.85), and the fan's wrap-around then closes the left side.
    for (int step = 1; step <= 48; ++step) {
        const float angle = static_cast<float>(step) * PI / 48;
        outline.push_back({1.25f * std::cos(angle), 1.85f + 1.25f * std::sin(angle), 0});
    }
    const engine::Vector3 centre(0, 1.55f, 0);
    engine::MeshBuilder builder;
    builder.begin();
    auto vertex = [&](const engine::Vector3 &v) {
        // Maps x from -1.25..1.25 to 0..1 and turns y over, so the top at 3.1 gets 0. The fan's
        // centre at y = 1.55 lands on (0.5, 0.5).
        builder.set_uv({v.x / 2.5f + 0.5f, 1.0f - v.y / 3.1f});
        builder.add_vertex(v);
    };
    for (std::size_t i = 0; i < outline.size(); ++i) {
        vertex(centre);
        vertex(outline[i]);
        vertex(outline[(i + 1) % outline.size()]);
    }
    builder.generate_normals();
    return builder.commit();
}

namespace {

// The node is hidden rather than removed, so it can still be found by its path. A path that yields
// no 3D node is passed over.
void hide(engine::Node3D &root, const char *path) {
    if (auto *node = dynamic_cast<engine::Node3D *>(root.get_node(path))) node->set_visible(false);
}

engine::Transform3D quarter_turn_x(const engine::Vector3 &at) {
    return engine::Transform3D(engine::Basis::from_axis_angle(engine::Vector3::right(), PI / 2),
                               at);
}

}  // namespace

void WorkshopVisuals::decorate_portal(engine::Node3D &portal,
                                      std::shared_ptr<engine::Material> glow) {
    using V = engine::Vector3;
    auto dark = material(DARK_IRON, 0.75f);
    auto brass = material(BRASS, 0.8f);
    for (const char *path : {"Frame/Left", "Frame/Right", "Frame/Top", "Frame/Glow",
                             "Frame/TopGlow", "Frame/RightGlow"})
        hide(portal, path);
    engine::Node3D *craft = details(&portal);
    // The bands follow the wood's edges: it spans radii 1.33 to 1.67 and its front lies at z =
    // 0.25. The brass inset reaches z = 0.2875, so it stands out from the wood instead of sharing
    // its surface.
    mesh(craft, "CarvedWoodArch", arch_mesh(1.5f, 0.34f, 0.5f, 0.045f), {}, wood());
    mesh(craft, "BrassInset", arch_mesh(1.335f, 0.045f, 0.065f, 0.008f), {0, 0, 0.255f}, brass);
    mesh(craft, "EnergyRibbon", arch_mesh(1.28f, 0.035f, 0.035f, 0.006f), {0, 0, 0.26f}, glow);
    mesh(craft, "OuterIronBand", arch_mesh(1.67f, 0.035f, 0.075f, 0.008f), {0, 0, 0.235f}, dark);
    for (float s : {-1.0f, 1.0f}) {
        box(craft, "Foot", {1.5f * s, 0.13f, 0}, {0.48f, 0.26f, 0.72f}, dark);
        box(craft, "FootCap", {1.5f * s, 0.27f, 0}, {0.45f, 0.055f, 0.66f}, brass);
        for (float y : {0.52f, 1.15f, 1.84f}) {
            box(craft, "WoodCarving", {1.5f * s, y, 0.257f}, {0.21f, 0.025f, 0.025f}, brass);
            bolt(craft, {1.5f * s, y + 0.12f, 0.27f}, brass);
        }
    }
    // The last three angles mirror the first three about the vertical, as PI - 1.2 is about 1.94.
    // Each bolt sits on the wood's centre line.
    for (float a : {0.25f, 0.75f, 1.2f, 1.94f, 2.39f, 2.89f})
        bolt(craft, {1.5f * std::cos(a), 1.85f + 1.5f * std::sin(a), 0.27f}, brass);
    box(craft, "Crown", {0, 3.38f, 0}, {0.6f, 0.24f, 0.6f}, dark);
    cylinder(craft, "CrownEmblem", {}, 0.09f, 0.025f, glow, 8)
        ->set_transform(quarter_turn_x({0, 3.39f, 0.325f}));
    if (auto *surface = dynamic_cast<engine::MeshInstance3D *>(portal.get_node("Surface"))) {
        // The node itself stays and only its mesh changes. The new outline already contains its
        // height above the floor, so an old offset would shift it; hence the reset position.
        surface->set_mesh(portal_face_mesh());
        surface->set_position(V());
    }
}

void WorkshopVisuals::decorate_switch(engine::Node3D &plate,
                                      std::shared_ptr<engine::Material> glow) {
    auto dark = material(DARK_IRON, 0.65f);
    auto brass = material(BRASS, 0.75f);
    // Only the old plate is hidden, not `Visual`, since the new disk, button and marks are placed
    // below that node.
    hide(plate, "Platform/Base");
    hide(plate, "Visual/Plate");
    engine::Node3D *craft = details(&plate);
    cylinder(craft, "OctagonalWoodBase", {0, 0.016f, 0}, 1.23f, 0.032f, wood(), 8);
    ring(craft, "OuterBrassBand", {0, 0.045f, 0}, 1.035f, 0.025f, brass);
    // This ring spans 0.85 to 0.97, between the disk's edge at 0.83 and the brass band's inner
    // edge at 1.01, so it frames the disk without touching it.
    ring(craft, "Recess", {0, 0.052f, 0}, 0.91f, 0.06f, dark);
    engine::Node *visual = plate.get_node("Visual");
    if (visual) {
        cylinder(visual, "PressureDisk", {0, 0.043f, 0}, 0.83f, 0.034f, dark);
        ring(visual, "PressureDiskTrim", {0, 0.06f, 0}, 0.79f, 0.018f, brass);
        cylinder(visual, "CenterButton", {0, 0.061f, 0}, 0.25f, 0.012f, glow, 32);
    }
    for (int i = 0; i < 4; ++i) {
        // Starts at 45 degrees and goes on in quarter turns, so bolts and marks sit on the
        // diagonals.
        const float a = PI / 4 + static_cast<float>(i) * PI / 2;
        bolt(craft, {1.09f * std::cos(a), 0.05f, 1.09f * std::sin(a)}, brass, false);
        if (!visual) continue;
        engine::MeshInstance3D *mark = box(visual, "RadialMark", {}, {0.15f, 0.012f, 0.035f}, glow);
        mark->set_transform(
            engine::Transform3D(engine::Basis::from_axis_angle(engine::Vector3::up(), -a),
                                {0.42f * std::cos(a), 0.068f, 0.42f * std::sin(a)}));
    }
}

void WorkshopVisuals::decorate_door(engine::Node3D &door, std::shared_ptr<engine::Material> glow) {
    auto dark = material(DARK_IRON, 0.68f);
    auto brass = material(BRASS, 0.78f);
    hide(door, "Panel/Wood");
    engine::Node3D *craft = details(&door);
    engine::Node *panel = door.get_node("Panel");
    // Parts of the leaf go below `Panel` so that they move with it; the posts' fittings and the
    // status light go to `craft` and stay put. Without a panel everything goes to `craft`.
    engine::Node *leaf = panel ? panel : craft;
    // The planks stand 0.4 apart but are 0.386 wide, which leaves a gap of 0.014 between
    // neighbours.
    for (int i = 0; i < 8; ++i)
        box(leaf, "WoodPlank", {-1.4f + 0.4f * static_cast<float>(i), 1.5f, 0},
            {0.386f, 2.95f, 0.27f}, wood());
    for (float y : {0.3f, 2.7f}) {
        // The brace begins at z = 0.125 and the planks' front is at 0.135, so it sinks slightly
        // into the wood and no gap shows.
        box(leaf, "IronBrace", {0, y, 0.165f}, {3.15f, 0.16f, 0.08f}, dark);
        box(leaf, "RearBrace", {0, y, -0.165f}, {3.15f, 0.16f, 0.08f}, dark);
        for (float x : {-1.42f, -0.75f, 0.0f, 0.75f, 1.42f}) bolt(leaf, {x, y, 0.22f}, brass);
    }
    for (float s : {-1.0f, 1.0f}) {
        engine::MeshInstance3D *brace =
            box(leaf, "DiagonalBrace", {}, {0.14f, 2.65f, 0.075f}, dark);
        // The sign of `s` mirrors the tilt, so both braces lean outwards at the top and form a V.
        // Their front lies at 0.2035, just behind the 0.205 of the level braces, so overlapping
        // faces do not flicker.
        brace->set_transform(engine::Transform3D(
            engine::Basis::from_axis_angle({0, 0, 1}, -0.5f * s), {0.72f * s, 1.5f, 0.166f}));
        for (float y : {0.17f, 3.35f}) {
            box(craft, "PostReinforcement", {1.78f * s, y, 0}, {0.39f, 0.29f, 0.74f}, dark);
            bolt(craft, {1.78f * s, y, 0.39f}, brass);
        }
    }
    box(craft, "StatusHousing", {0, 3.6f, 0.38f}, {0.66f, 0.34f, 0.17f}, dark);
    // The light is 0.04 thick around z = 0.485, so its back meets the housing's front at 0.465.
    cylinder(craft, "StatusLight", {}, 0.105f, 0.04f, glow, 24)
        ->set_transform(quarter_turn_x({0, 3.6f, 0.485f}));
    bolt(craft, {-0.22f, 3.6f, 0.485f}, brass);
    bolt(craft, {0.22f, 3.6f, 0.485f}, brass);
}

}  // namespace velmora
