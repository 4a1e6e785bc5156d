# The fuzz target of the level reader: libFuzzer with clang, a replay-and-mutate driver with any
# other compiler. Its short run is one of the tests.
set(level_fuzz velmora_fuzz_level_format)
add_executable(${level_fuzz} ${dir}/level_format_fuzz.cpp ${dir}/catalog_fixture.cpp)
target_link_libraries(${level_fuzz} PRIVATE velmora_game)
target_include_directories(${level_fuzz} PRIVATE ${dir})
set(level_fuzz_seeds ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/level)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    # A real fuzzing session of a fixed length on the committed corpus. Any crash, broken
    # invariant, leak (the sanitizer build: test.sh builds it so), input slower than the
    # per-input limit or memory above the limit ends it with a failure and the input saved.
    set(VELMORA_FUZZ_SECONDS 30 CACHE STRING "Length of the level reader's fuzzing session")
    target_compile_options(${level_fuzz} PRIVATE -fsanitize=fuzzer)
    target_link_options(${level_fuzz} PRIVATE -fsanitize=fuzzer)
    # libFuzzer adds what it finds to the first folder, so that one lies in the build tree.
    set(level_fuzz_found ${CMAKE_CURRENT_BINARY_DIR}/level_format_fuzz_corpus)
    set(level_fuzz_crashes ${CMAKE_CURRENT_BINARY_DIR}/level_format_fuzz_crashes/)
    file(MAKE_DIRECTORY ${level_fuzz_found} ${level_fuzz_crashes})
    add_test(NAME fuzz/level_format
             COMMAND ${level_fuzz} -max_total_time=${VELMORA_FUZZ_SECONDS} -max_len=65536
                     -timeout=10 -rss_limit_mb=4096 -detect_leaks=1 -print_final_stats=1
                     -artifact_prefix=${level_fuzz_crashes}
                     ${level_fuzz_found} ${level_fuzz_seeds})
else()
    target_compile_definitions(${level_fuzz} PRIVATE VELMORA_FUZZ_DRIVER)
    add_test(NAME fuzz/level_format COMMAND ${level_fuzz} -runs=3000 ${level_fuzz_seeds})
endif()
set_tests_properties(fuzz/level_format PROPERTIES
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${suppressions}:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 1200)
