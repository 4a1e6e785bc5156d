# The baker's own classes, tested in process; the wood and the effects the pieces load.
target_link_libraries(${target} PRIVATE velmora_course_baker_core)
add_dependencies(${target} velmora_generated_assets)
