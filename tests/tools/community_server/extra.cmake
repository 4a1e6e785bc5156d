# The server tests start the server in-process and speak HTTP to it with libcurl.
target_link_libraries(${target} PRIVATE velmora_community_server_core PkgConfig::CURL)
target_compile_definitions(${target} PRIVATE
    COMMUNITY_SERVER_PROGRAM="$<TARGET_FILE:community_server>")
add_dependencies(${target} community_server)
# The strict-configuration test makes its own certificate and checks the TLS build of the library.
target_link_libraries(${target} PRIVATE PkgConfig::CRYPTO PkgConfig::MHD)
