# The module showcase is a program of its own, not part of the test binary: it shows the built
# modules live in one lit scene in a real window, for a look or a screenshot.
get_target_property(module_test_sources ${target} SOURCES)
list(FILTER module_test_sources EXCLUDE REGEX "/preview/")
set_target_properties(${target} PROPERTIES SOURCES "${module_test_sources}")
add_executable(velmora_module_showcase ${dir}/preview/module_showcase.cpp)
target_link_libraries(velmora_module_showcase PRIVATE velmora_test_support velmora_game)
# The tube pieces and floating text have a showcase of their own, close enough to see the ball
# inside the glass.
add_executable(velmora_tube_showcase ${dir}/preview/tube_showcase.cpp)
target_link_libraries(velmora_tube_showcase PRIVATE velmora_test_support velmora_game)
# The blocks, the fragile tile, the tilting platform and the unfolding bridge, at work.
add_executable(velmora_blocks_showcase ${dir}/preview/blocks_showcase.cpp)
target_link_libraries(velmora_blocks_showcase PRIVATE velmora_test_support velmora_game)
# The course pieces chained in the sky, or the trap pieces side by side.
add_executable(velmora_piece_showcase ${dir}/preview/piece_showcase.cpp)
target_link_libraries(velmora_piece_showcase PRIVATE velmora_test_support velmora_game)
