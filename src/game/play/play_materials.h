// The looks of course play built in code: the ball's polished two-tone sphere, the honey-coloured
// plank wood of the track, the darker wood of its rails and posts, and the pale stone of the
// portals. Textures are drawn procedurally and deterministically, so nothing is downloaded.
#pragma once

#include <memory>

#include "engine/math/color.h"

namespace engine {
class Mesh;
class StandardMaterial;
class Texture;
}  // namespace engine

namespace velmora {

class PlayMaterials {
public:
    // A sphere of `radius` with the ball's material: ivory with a teal band and dots, so its
    // spin reads at a glance, glossy enough to catch the sun.
    static std::shared_ptr<engine::Mesh> ball_mesh(float radius);
    static std::shared_ptr<engine::StandardMaterial> ball_material();
    // Planks along the world's axes (triplanar in world space), 1 texture per `plank_scale` m.
    static std::shared_ptr<engine::StandardMaterial> deck_wood(float plank_scale = 2.0f);
    static std::shared_ptr<engine::StandardMaterial> dark_wood();
    static std::shared_ptr<engine::StandardMaterial> stone();
    // Plain lit colour.
    static std::shared_ptr<engine::StandardMaterial> plain(engine::Color color,
                                                           float roughness = 0.8f);

    static std::shared_ptr<engine::Texture> wood_texture(engine::Color light, engine::Color dark,
                                                         int planks);
};

}  // namespace velmora
