# The screens' community tests reuse the community tests' online fixture: the local community
# server in-process and the asset catalog of a full package.
target_sources(${target} PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/game/community/community_online_fixture.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/game/level/catalog_fixture.cpp)
target_include_directories(${target} PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR}/game/community ${CMAKE_CURRENT_SOURCE_DIR}/game/level)
target_link_libraries(${target} PRIVATE velmora_community_server_core)
target_compile_definitions(${target} PRIVATE
    VELMORA_SEED_FOLDER="${CMAKE_SOURCE_DIR}/tools/community_server/seed")
