// A 3D world: the instances, lights and environment one or more viewports draw. The world does
// not own its instances or lights; each removes itself when destroyed, and a world that goes
// first detaches them.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/environment.h"
#include "engine/render/render_instance.h"
#include "engine/render/render_light.h"

namespace engine {

class World3D {
public:
    World3D() = default;
    ~World3D();
    World3D(const World3D &) = delete;
    World3D &operator=(const World3D &) = delete;

    // Adding moves an instance or light out of any world it was in.
    void add_instance(RenderInstance *instance);
    void remove_instance(RenderInstance *instance);
    void add_light(RenderLight *light);
    void remove_light(RenderLight *light);

    const std::vector<RenderInstance *> &instances() const { return _instances; }
    const std::vector<RenderLight *> &lights() const { return _lights; }

    void set_environment(std::shared_ptr<Environment> environment) {
        _environment = std::move(environment);
    }
    const std::shared_ptr<Environment> &get_environment() const { return _environment; }

private:
    std::vector<RenderInstance *> _instances;
    std::vector<RenderLight *> _lights;
    std::shared_ptr<Environment> _environment;
};

}  // namespace engine
