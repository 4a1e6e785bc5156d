# The baker's own classes, tested in process; the wood and the effects the pieces load.
target_link_libraries(${target} PRIVATE velmora_course_baker_core)
add_dependencies(${target} velmora_generated_assets)
# The program is run again over the committed scripts and its files compared with those the
# build baked into the packaged tree.
target_compile_definitions(${target} PRIVATE
    BAKER_PROGRAM="$<TARGET_FILE:velmora_course_baker>"
    COURSE_SCRIPTS="${CMAKE_SOURCE_DIR}/tools/course_baker/courses"
    PACKAGED_ASSETS="${CMAKE_SOURCE_DIR}/assets")
add_dependencies(${target} velmora_baked_courses)
