// Registers the course-building side's classes and code-made scenes: the object-motion wrapper
// and the community runtime page.
#pragma once

namespace engine {
class ClassDB;
class ResourceLoader;
}  // namespace engine

namespace velmora {

void register_level_resources(engine::ClassDB &classes, engine::ResourceLoader &loader);

}  // namespace velmora
