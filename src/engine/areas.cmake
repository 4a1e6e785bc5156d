# The engine's areas from the bottom up and the areas each one may include. An area includes only
# the areas it names here (its own headers always); cmake/check_engine_layers.cmake holds every
# build to that, so nothing reaches up. The third-party libraries of each area are named beside
# its target in CMakeLists.txt.
set(VELMORA_ENGINE_AREAS math core io input text resource audio physics animation render platform
    net ui)
set(VELMORA_ENGINE_AREA_math "")
set(VELMORA_ENGINE_AREA_core math)
set(VELMORA_ENGINE_AREA_io math core)
set(VELMORA_ENGINE_AREA_input math core)
set(VELMORA_ENGINE_AREA_text math)
set(VELMORA_ENGINE_AREA_resource math core io)
set(VELMORA_ENGINE_AREA_audio math core io resource)
set(VELMORA_ENGINE_AREA_physics math core resource)
set(VELMORA_ENGINE_AREA_animation math core resource)
set(VELMORA_ENGINE_AREA_render math core io text resource audio)
set(VELMORA_ENGINE_AREA_platform math core input)
set(VELMORA_ENGINE_AREA_net math core io platform)
set(VELMORA_ENGINE_AREA_ui math core io input text resource audio render platform)
