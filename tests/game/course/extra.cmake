# The signature test compares its own catalog signature with the one a fresh program prints.
add_executable(velmora_print_catalog_signature
    ${CMAKE_CURRENT_SOURCE_DIR}/programs/print_catalog_signature.cpp)
target_link_libraries(velmora_print_catalog_signature PRIVATE velmora_game)
target_compile_definitions(${target} PRIVATE
    CATALOG_SIGNATURE_PROGRAM="$<TARGET_FILE:velmora_print_catalog_signature>")
add_dependencies(${target} velmora_print_catalog_signature)
# A download is fetched from the local community server, seeded as a local run seeds it.
target_link_libraries(${target} PRIVATE velmora_community_server_core)
target_compile_definitions(${target} PRIVATE VELMORA_SEED_FOLDER="${VELMORA_SEED_FOLDER}")
add_dependencies(${target} velmora_community_seed)
