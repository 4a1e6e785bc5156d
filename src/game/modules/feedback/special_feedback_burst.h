// The short burst of light that marks a module's moment: a widening ring and a spray of glowing
// motes at one point in the world, fading out and removing itself after a second.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/node_3d.h"
#include "engine/math/color.h"
#include "engine/math/vector3.h"

namespace engine {
class MeshInstance3D;
class MultiMesh;
class MultiMeshInstance3D;
class StandardMaterial;
}  // namespace engine

namespace velmora {

class SpecialFeedbackBurst final : public engine::Node3D {
public:
    static constexpr double LIFETIME = 1.0;
    static constexpr double FADE_TIME = 0.65;

    std::string cue = "boost";
    engine::Color color = engine::Color(0x48 / 255.0f, 0xe2 / 255.0f, 0xef / 255.0f);
    engine::Vector3 direction = engine::Vector3::up();

    double age() const { return _age; }
    int mote_count() const { return static_cast<int>(_mote_start.size()); }
    bool ring_shown() const;
    bool motes_shown() const;
    engine::MeshInstance3D *ring() const { return _ring; }
    engine::MultiMeshInstance3D *motes() const { return _motes; }
    // Where mote `index` is drawn now, relative to the burst's point.
    engine::Vector3 mote_position(int index) const;

    const char *class_name() const override { return "SpecialFeedbackBurst"; }

protected:
    void _ready() override;
    void _process(double delta) override;

private:
    void _pose(double progress);

    double _age = 0.0;
    std::shared_ptr<engine::StandardMaterial> _material;
    engine::MeshInstance3D *_ring = nullptr;
    engine::MultiMeshInstance3D *_motes = nullptr;
    std::shared_ptr<engine::MultiMesh> _mote_mesh;
    std::vector<engine::Vector3> _mote_start;
    std::vector<engine::Vector3> _mote_velocity;
};

}  // namespace velmora
