# Key codes in the text-field tests are SDL keycodes.
target_link_libraries(${target} PRIVATE PkgConfig::SDL2)
