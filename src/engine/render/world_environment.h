// Gives the world of its viewport an environment (background, sky, ambient light, fog) while it
// is in the tree. When it leaves, the world goes back to no environment unless another node set
// one since.
#pragma once

#include <memory>

#include "engine/core/node.h"
#include "engine/render/environment.h"
#include "engine/render/sub_viewport.h"

namespace engine {

class WorldEnvironment : public Node {
public:
    WorldEnvironment();

    void set_environment(std::shared_ptr<Environment> environment);
    const std::shared_ptr<Environment> &get_environment() const { return _environment; }

    const char *class_name() const override { return "WorldEnvironment"; }

private:
    void _apply(World3D *world);
    std::shared_ptr<Environment> _environment;
    World3D *_applied_to = nullptr;
    std::shared_ptr<Environment> _applied;
    WorldLink _link;
};

}  // namespace engine
