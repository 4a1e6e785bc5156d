// The transit and checkpoint effects, built per call from primitive meshes, emissive materials,
// particles, tweens and a positional sound, under a parent the caller gives; each effect frees
// itself once it has played. Stateless: nothing is kept between calls.
//
//   transit (`play_transit`): a light beam, a cloud of fragments, a scan ring and a ground pulse
//   around a target whose meshes grow from nothing (appearing) or shrink away (finish);
//   checkpoint (`play_checkpoint`): two ground pulses and a few rising sparks.
#pragma once

#include <string_view>

#include "engine/math/color.h"
#include "engine/math/vector3.h"

namespace engine {
class Node;
class Node3D;
}  // namespace engine

namespace velmora {

class GameplayVfx {
public:
    static constexpr double SPAWN_DURATION = 1.58;
    static constexpr double FINISH_DURATION = 1.46;
    static constexpr double CHECKPOINT_DURATION = 0.82;
    static constexpr engine::Color TRANSIT_COLOR{0.05f, 0.78f, 1.0f, 1.0f};
    static constexpr engine::Color CHECKPOINT_COLOR{0.05f, 0.78f, 1.0f, 1.0f};
    static constexpr std::string_view TRANSIT_SPAWN_SOUND =
        "Material/Audio/Effects/transit_particle_spawn.wav";
    static constexpr std::string_view TRANSIT_FINISH_SOUND =
        "Material/Audio/Effects/transit_particle_finish.wav";
    static constexpr std::string_view CHECKPOINT_SOUND =
        "Material/Audio/Effects/checkpoint_quantum_mark.wav";
    static constexpr std::string_view SCENE_PATH = "Dev/gameplay_vfx";

    // The effect's length, or 0.0 when the parent or the target is missing or outside the tree.
    static double play_transit(engine::Node *parent, engine::Node3D *target, bool appearing,
                               double effect_scale = 1.0);
    // CHECKPOINT_DURATION, or 0.0 when the parent is missing or outside the tree.
    static double play_checkpoint(engine::Node *parent, const engine::Vector3 &world_position);
};

}  // namespace velmora
