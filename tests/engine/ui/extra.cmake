# Key codes in the text-field tests are SDL keycodes.
target_link_libraries(${target} PRIVATE PkgConfig::SDL2)
# The drawn-and-read-back tests share the pixel tests' GL contexts.
target_sources(${target} PRIVATE ${dir}/../render/gl_test_context.cpp)
target_include_directories(${target} PRIVATE ${dir}/../render)
