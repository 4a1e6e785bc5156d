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
            const float wave = 0.012f * std::sin(2 * PI * (v + 0.37f * hash(board))) +
                               0.006f * std::sin(2 * PI * 3 * v + board);
            const float grain = std::sin(2 * PI * (across + wave) * (5.0f + 3.0f * hash(board)));
            const float fine = std::sin(2 * PI * (u + wave) * 96.0f);
            const float late = std::pow(std::max(0.0f, grain), 12.0f);
            float shade = 0.9f + 0.08f * (hash(board * 3 + 1) - 0.5f) + 0.025f * grain +
                          0.015f * fine - 0.12f * late;
            if (across < 0.012f || across > 0.988f) shade *= 0.62f;  // the joint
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
    std::lock_guard lock(mutex);
    if (!shared) shared = load_wood();
    return shared;
}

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
    shape->set_inner_radius(radius - thickness);
    shape->set_outer_radius(radius + thickness);
    shape->set_rings(48);
    shape->set_ring_segments(8);
    return mesh(parent, name, shape, pos, std::move(surface));
}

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

std::shared_ptr<engine::Mesh> WorkshopVisuals::arch_mesh(float radius, float width, float depth,
                                                         float bevel) {
    struct CentrePoint {
        engine::Vector3 at;
        engine::Vector3 out;
    };
    std::vector<CentrePoint> line;
    line.push_back({{-radius, 0.12f, 0}, {-1, 0, 0}});
    for (int step = 0; step <= 48; ++step) {
        const float angle = PI - static_cast<float>(step) * PI / 48;
        line.push_back({{radius * std::cos(angle), 1.85f + radius * std::sin(angle), 0},
                        {std::cos(angle), std::sin(angle), 0}});
    }
    line.push_back({{radius, 0.12f, 0}, {1, 0, 0}});

    const float w = width / 2, d = depth / 2;
    const float profile[8][2] = {{-w + bevel, -d}, {w - bevel, -d}, {w, -d + bevel},
                                 {w, d - bevel},   {w - bevel, d},  {-w + bevel, d},
                                 {-w, d - bevel},  {-w, -d + bevel}};
    auto point = [&](const CentrePoint &c, int s) {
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

std::shared_ptr<engine::Mesh> WorkshopVisuals::portal_face_mesh() {
    std::vector<engine::Vector3> outline = {
        {-1.25f, 0.04f, 0}, {1.25f, 0.04f, 0}, {1.25f, 1.85f, 0}};
    for (int step = 1; step <= 48; ++step) {
        const float angle = static_cast<float>(step) * PI / 48;
        outline.push_back({1.25f * std::cos(angle), 1.85f + 1.25f * std::sin(angle), 0});
    }
    const engine::Vector3 centre(0, 1.55f, 0);
    engine::MeshBuilder builder;
    builder.begin();
    auto vertex = [&](const engine::Vector3 &v) {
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

}  // namespace velmora
