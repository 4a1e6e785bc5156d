// The look every special module shares, carved light wood with dark iron, brass fittings and
// glowing cyan details: the shared wood surface, a material maker, one-line makers for boxes,
// cylinders, rings and bolts, and the procedural arch band and arch face. Holds no state beyond
// the wood surface, which is loaded once.
#pragma once

#include <memory>
#include <string>

#include "engine/math/color.h"
#include "engine/math/vector3.h"

namespace engine {
class Material;
class Mesh;
class MeshInstance3D;
class Node;
class Node3D;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class WorkshopVisuals final {
public:
    static constexpr const char *WOOD_PATH = "Material/lightwood_triplanar";
    static constexpr const char *WOOD_TEXTURE_PATH = "Material/Wood/Wood048_1K-PNG_Color";

    static const engine::Color DARK_IRON;
    static const engine::Color BRASS;

    // The shared wood surface (`WOOD`): the packaged material when there is one, otherwise a
    // light wood grain mapped in world space, so every module reads as one piece of joinery.
    static std::shared_ptr<engine::Material> wood();

    // The packaged material at `path`, or `fallback` when it is missing or not a material.
    static std::shared_ptr<engine::Material> packaged(const char *path,
                                                      std::shared_ptr<engine::Material> fallback);
    static std::shared_ptr<engine::StandardMaterial> material(const engine::Color &color,
                                                              float metallic = 0.0f);
    // A glowing material (the caller animates it).
    static std::shared_ptr<engine::StandardMaterial> glow(const engine::Color &color,
                                                          float energy = 1.0f);

    static engine::MeshInstance3D *mesh(engine::Node *parent, const std::string &name,
                                        std::shared_ptr<engine::Mesh> shape,
                                        const engine::Vector3 &pos,
                                        std::shared_ptr<engine::Material> surface);
    static engine::MeshInstance3D *box(engine::Node *parent, const std::string &name,
                                       const engine::Vector3 &pos, const engine::Vector3 &size,
                                       std::shared_ptr<engine::Material> surface);
    static engine::MeshInstance3D *cylinder(engine::Node *parent, const std::string &name,
                                            const engine::Vector3 &pos, float radius, float height,
                                            std::shared_ptr<engine::Material> surface,
                                            int sides = 32);
    static engine::MeshInstance3D *ring(engine::Node *parent, const std::string &name,
                                        const engine::Vector3 &pos, float radius, float thickness,
                                        std::shared_ptr<engine::Material> surface);
    static engine::MeshInstance3D *bolt(engine::Node *parent, const engine::Vector3 &pos,
                                        std::shared_ptr<engine::Material> brass, bool front = true);
    static engine::Node3D *details(engine::Node *parent);

    // Two straight legs from height 0.12 to 1.85 joined by a half circle, swept with a bevelled
    // rectangle; open at both ends.
    static std::shared_ptr<engine::Mesh> arch_mesh(float radius, float width, float depth,
                                                   float bevel);
    // The flat face inside an arch: 2.5 m wide, 3.1 m high, floor at 0.04 m, facing +z.
    static std::shared_ptr<engine::Mesh> portal_face_mesh();

    // Dress the scene-supplied bodies of the linked modules: a teleporter portal (its `Frame`
    // meshes and `Surface`), a pressure-switch plate (`Platform/Base`, `Visual`) and a linked
    // door (`Panel`). The glow is the caller's, so that the module can animate it. A scene
    // without the named nodes is left as it is, apart from what can be added.
    static void decorate_portal(engine::Node3D &portal, std::shared_ptr<engine::Material> glow);
    static void decorate_switch(engine::Node3D &plate, std::shared_ptr<engine::Material> glow);
    static void decorate_door(engine::Node3D &door, std::shared_ptr<engine::Material> glow);
};

}  // namespace velmora
