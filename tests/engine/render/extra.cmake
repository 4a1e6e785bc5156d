# The pixel tests hold SDL's video sub-system open themselves (see gl_test_context.cpp).
target_link_libraries(${target} PRIVATE PkgConfig::SDL2)
