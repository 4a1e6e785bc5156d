// The game's node classes and the scenes it builds in code, registered with the engine before
// any long-lived service starts (the services build catalogs from what is registered). Each
// subsystem registers its own in a function of its folder; this calls them all, once a process.
#pragma once

namespace engine {
class ClassDB;
class ResourceLoader;
}  // namespace engine

namespace velmora {

// Into the process-wide registry and loader; later calls do nothing.
void register_game_resources();
// Into the given ones (tests use fresh ones).
void register_game_resources(engine::ClassDB &classes, engine::ResourceLoader &loader);

}  // namespace velmora
