// The main loop's own cost per frame for a course-sized tree: 10 000 nodes (Node3D in groups of
// 100 under branch nodes), a tenth of them with frame and physics callbacks, run on a manual
// clock so only the engine's work is measured.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/clock.h"
#include "engine/core/node_3d.h"
#include "engine/core/scene_tree.h"

namespace {

class Spinner : public engine::Node3D {
protected:
    void _process(double delta) override { set_rotation(rotation() + engine::Vector3(0, delta, 0)); }
    void _physics_process(double delta) override { _phase += delta; }

private:
    double _phase = 0.0;
};

void build_tree(engine::Node *root, int count) {
    engine::Node *branch = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i % 100 == 0) branch = root->create_child<engine::Node3D>("Branch" + std::to_string(i));
        if (i % 10 == 0) {
            auto *spinner = branch->create_child<Spinner>("Spinner");
            spinner->set_process(true);
            spinner->set_physics_process(true);
        } else {
            branch->create_child<engine::Node3D>("Piece")->add_to_group("pieces");
        }
    }
}

void BM_FrameOverhead10000Nodes(benchmark::State &state) {
    engine::ManualClock clock;
    engine::SceneTree tree(clock);
    build_tree(tree.root(), 10000);
    const double frame = engine::SceneTree::PHYSICS_STEP;
    for (auto _ : state) {
        clock.advance(frame);
        tree.iterate(frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameOverhead10000Nodes)->Unit(benchmark::kMicrosecond);

}  // namespace
