// The front end's node classes and the pages it builds in code, registered by path.
#pragma once

namespace engine {
class ClassDB;
class ResourceLoader;
}  // namespace engine

namespace velmora {

void register_frontend_resources(engine::ClassDB &classes, engine::ResourceLoader &loader);

}  // namespace velmora
