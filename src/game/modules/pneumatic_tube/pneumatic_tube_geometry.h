// Everything a tube piece shows and touches, built in code from its curve: the glass shell and
// its hollow collision, brass collars with cyan seams and rivets, wooden mouths at both ends,
// side rails, wooden pylons, the air-pulse rings and the intake volume before the entrance.
// Holds no state; the piece keeps the parts it is given.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/transform_3d.h"

namespace engine {
class Area3D;
class Mesh;
class Node3D;
class StandardMaterial;
class StaticBody3D;
}  // namespace engine

namespace velmora {

class PneumaticTubeGeometry final {
public:
    static constexpr const char *GROUP_NAME = "TubeGeometry";
    static constexpr int SHELL_SECTORS = 24;
    static constexpr float SHELL_STEP = 0.45f;
    static constexpr float INTAKE_RADIUS = 0.87f;
    static constexpr float INTAKE_LEAD = 0.25f;

    // The frame of the piece's curve at a distance along it, in the piece's own space.
    using FrameAt = std::function<engine::Transform3D(float distance)>;

    struct Parts {
        engine::Node3D *group = nullptr;
        engine::StaticBody3D *walls = nullptr;
        engine::Area3D *intake = nullptr;
        std::shared_ptr<engine::StandardMaterial> light;
        std::array<engine::Node3D *, 8> pulses{};
        // Shown only while their end has no link; `output` marks the outlet's parts.
        std::vector<std::pair<engine::Node3D *, bool>> mouths;
    };

    // Builds the group "TubeGeometry" (not yet added to any parent).
    static Parts build(const FrameAt &frame, float length, bool supports);

    // The shell swept along the curve: max(12, ceil(length / 0.45)) steps by 24 sectors of
    // radius 1.1, open at both ends, normals outwards.
    static std::shared_ptr<engine::Mesh> shell_mesh(const FrameAt &frame, float length);
};

}  // namespace velmora
