# The screens' community tests reuse the community tests' online fixture: the local community
# server in-process and the asset catalog of a full package.
target_sources(${target} PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/game/community/community_online_fixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/game/level/catalog_fixture.cpp)
target_include_directories(${target} PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/game/community ${CMAKE_CURRENT_SOURCE_DIR}/game/level)
target_link_libraries(${target} PRIVATE velmora_community_server_core)
target_compile_definitions(${target} PRIVATE
    VELMORA_SEED_FOLDER="${VELMORA_SEED_FOLDER}")
add_dependencies(${target} velmora_community_seed)

# The screen preview is a program of its own, not part of the test binary: it shows one screen
# in a real window for a look or a screenshot (with the tests' scriptable plugin when asked).
get_target_property(service_test_sources ${target} SOURCES)
list(FILTER service_test_sources EXCLUDE REGEX "/preview/")
set_target_properties(${target} PROPERTIES SOURCES "${service_test_sources}")
add_executable(velmora_service_screens_preview ${dir}/preview/service_screens_preview.cpp)
target_link_libraries(velmora_service_screens_preview PRIVATE velmora_test_support velmora_preview_window)
