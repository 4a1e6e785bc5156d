// The file formats the engine's areas decode, added to every resource loader when it is made:
// one function per area, next to the types it decodes into, so the loader itself knows none of
// them. An area that decodes a new kind of file adds its function here.
#pragma once

namespace engine {

class ResourceLoader;

void register_render_formats(ResourceLoader &loader);  // pictures as textures (render)
void register_audio_formats(ResourceLoader &loader);   // sounds as streams (audio)

inline void register_engine_formats(ResourceLoader &loader) {
    register_render_formats(loader);
    register_audio_formats(loader);
}

}  // namespace engine
