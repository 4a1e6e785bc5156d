# The module showcases are programs of their own, not part of the test binary: they show the
# built modules live in lit scenes in a real window, for a look or a screenshot. They share one
# stage (the preview window, light, deck and loop).
get_target_property(module_test_sources ${target} SOURCES)
list(FILTER module_test_sources EXCLUDE REGEX "/preview/")
set_target_properties(${target} PROPERTIES SOURCES "${module_test_sources}")
add_library(velmora_showcase_stage STATIC ${dir}/preview/showcase_stage.cpp)
target_link_libraries(velmora_showcase_stage PUBLIC velmora_test_support velmora_preview_window)
add_executable(velmora_module_showcase ${dir}/preview/module_showcase.cpp)
target_link_libraries(velmora_module_showcase PRIVATE velmora_showcase_stage)
# The tube pieces and floating text have a showcase of their own, close enough to see the ball
# inside the glass.
add_executable(velmora_tube_showcase ${dir}/preview/tube_showcase.cpp)
target_link_libraries(velmora_tube_showcase PRIVATE velmora_showcase_stage)
# The blocks, the fragile tile, the tilting platform and the unfolding bridge, at work.
add_executable(velmora_blocks_showcase ${dir}/preview/blocks_showcase.cpp)
target_link_libraries(velmora_blocks_showcase PRIVATE velmora_showcase_stage)
# The course pieces chained in the sky, or the trap pieces side by side.
add_executable(velmora_piece_showcase ${dir}/preview/piece_showcase.cpp)
target_link_libraries(velmora_piece_showcase PRIVATE velmora_showcase_stage)
