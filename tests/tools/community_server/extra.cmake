# The server tests start the server in-process and speak HTTP to it with libcurl.
target_link_libraries(${target} PRIVATE velmora_community_server_core PkgConfig::CURL)
target_compile_definitions(${target} PRIVATE
    COMMUNITY_SERVER_PROGRAM="$<TARGET_FILE:community_server>")
add_dependencies(${target} community_server)
# The strict-configuration test makes its own certificate and checks the TLS build of the library.
target_link_libraries(${target} PRIVATE PkgConfig::CRYPTO PkgConfig::MHD)
# The seed folder of the local run is checked against the level rules (with the game's own
# catalog), against what the seed tool writes from the baked courses, and played by the
# autopilot.
target_compile_definitions(${target} PRIVATE
    VELMORA_SEED_FOLDER="${VELMORA_SEED_FOLDER}"
    PACKAGED_ASSETS="${CMAKE_SOURCE_DIR}/assets"
    SEED_TOOL_PROGRAM="$<TARGET_FILE:velmora_seed_levels>"
    AUTOPILOT_PROGRAM="$<TARGET_FILE:velmora_autopilot>")
add_dependencies(${target} velmora_community_seed velmora_autopilot)
