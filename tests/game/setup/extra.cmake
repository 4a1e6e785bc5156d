# The screen pictures are drawn with the pixel tests' shared GL contexts.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/render/gl_test_context.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/engine/render)
