# The community tests need the asset catalog a full package gives, and the online ones run the
# local community server in-process.
target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/level/catalog_fixture.cpp)
target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/game/level)
target_link_libraries(${target} PRIVATE velmora_community_server_core)
# The first local run meets the seed folder of the local community server.
target_compile_definitions(${target} PRIVATE
    VELMORA_SEED_FOLDER="${VELMORA_SEED_FOLDER}")
add_dependencies(${target} velmora_community_seed)
