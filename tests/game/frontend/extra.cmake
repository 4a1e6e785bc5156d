# The course menu preview is a program of its own, not part of the test binary: it shows the
# course menu, or a page of nested lists, in a real window for a look, a screenshot or a check
# with real pointer events.
get_target_property(frontend_test_sources ${target} SOURCES)
list(FILTER frontend_test_sources EXCLUDE REGEX "/preview/")
set_target_properties(${target} PROPERTIES SOURCES "${frontend_test_sources}")
add_executable(velmora_course_menu_preview ${dir}/preview/course_menu_preview.cpp)
target_link_libraries(velmora_course_menu_preview PRIVATE velmora_test_support velmora_preview_window)
# The run-through drives its course with the autopilot's course pilot.
target_link_libraries(${target} PRIVATE velmora_course_pilot)
