# The server tests start the server in-process and speak HTTP to it with libcurl.
target_link_libraries(${target} PRIVATE velmora_community_server_core PkgConfig::CURL)
target_compile_definitions(${target} PRIVATE
    COMMUNITY_SERVER_PROGRAM="$<TARGET_FILE:community_server>")
add_dependencies(${target} community_server)
# The strict-configuration test makes its own certificate and checks the TLS build of the library.
target_link_libraries(${target} PRIVATE PkgConfig::CRYPTO PkgConfig::MHD)
# The seed folder of the local run is checked against the level rules (with the catalog of a
# full package) and against what the seed tool writes.
target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/level/catalog_fixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/game/level)
target_compile_definitions(${target} PRIVATE
    VELMORA_SEED_FOLDER="${CMAKE_SOURCE_DIR}/tools/community_server/seed"
    SEED_TOOL_PROGRAM="$<TARGET_FILE:velmora_seed_levels>")
add_dependencies(${target} velmora_seed_levels)
