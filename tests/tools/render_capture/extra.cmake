# The framing is tested through the tool's library; the pictures by running the tool itself, and
# the packaged object pictures where the build wrote them.
target_link_libraries(${target} PRIVATE velmora_render_capture_core)
target_compile_definitions(${target} PRIVATE
    RENDER_CAPTURE_PROGRAM="$<TARGET_FILE:velmora_render_capture>"
    PACKAGED_ASSETS="${CMAKE_SOURCE_DIR}/assets")
add_dependencies(${target} velmora_render_capture velmora_object_pictures velmora_course_previews)
