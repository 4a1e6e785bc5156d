# The table's cases are the course scripts whose scene the baker has written.
target_compile_definitions(${target} PRIVATE
    VELMORA_COURSE_SCRIPTS="${CMAKE_SOURCE_DIR}/tools/course_baker/courses")
