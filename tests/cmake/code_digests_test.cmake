# The digest table of cmake/write_code_digests.cmake: written twice from unchanged sources it has
# the same bytes; changing one source changes the digest of the resources it
# makes and the build identifier, and leaves the other resources' digests alone.
#   cmake -DDIGEST_SCRIPT=<write_code_digests.cmake> -DWORK=<scratch folder> -P this
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/src/portal.cpp" "int portal() { return 1; }\n")
file(WRITE "${WORK}/src/portal.h" "int portal();\n")
file(WRITE "${WORK}/src/checkpoint.cpp" "int checkpoint() { return 2; }\n")
file(WRITE "${WORK}/manifest"
     "Dev/map_start_stop.scn|${WORK}/src/portal.cpp|${WORK}/src/portal.h\n"
     "Dev/checkpoint.scn|${WORK}/src/checkpoint.cpp\n")
set(out "${WORK}/code_digests.cpp")

function(generate)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DMANIFEST=${WORK}/manifest -DOUTPUT=${out} -DNAMESPACE=test
                -DSOURCE_ROOT=${WORK} -P ${DIGEST_SCRIPT}
        RESULT_VARIABLE result ERROR_VARIABLE err)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "the table was not written:\n${err}")
    endif()
endfunction()

# Reads the identifier and the digest of each resource from the table.
function(read_table prefix)
    file(READ "${out}" text)
    string(REGEX MATCH "digests\\{\"([0-9a-f]+)\"" _ "${text}")
    set(${prefix}_id "${CMAKE_MATCH_1}" PARENT_SCOPE)
    foreach(name map_start_stop checkpoint)
        string(REGEX MATCH "\"Dev/${name}.scn\", \"([0-9a-f]+)\"" _ "${text}")
        if(NOT CMAKE_MATCH_1)
            message(FATAL_ERROR "no digest for Dev/${name}.scn in:\n${text}")
        endif()
        set(${prefix}_${name} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endforeach()
    string(LENGTH "${CMAKE_MATCH_1}" length)
    if(NOT length EQUAL 64)
        message(FATAL_ERROR "a digest is not SHA-256 hexadecimal: ${CMAKE_MATCH_1}")
    endif()
endfunction()

generate()
read_table(first)
file(SHA256 "${out}" first_bytes)

# Unchanged sources: the same table.
generate()
file(SHA256 "${out}" second_bytes)
if(NOT first_bytes STREQUAL second_bytes)
    message(FATAL_ERROR "an unchanged rebuild changed the table")
endif()

# One behaviour's source changes.
file(APPEND "${WORK}/src/portal.cpp" "// finish wait shortened\n")
generate()
read_table(changed)
if(changed_map_start_stop STREQUAL first_map_start_stop)
    message(FATAL_ERROR "the portal's digest did not change with its source")
endif()
if(changed_id STREQUAL first_id)
    message(FATAL_ERROR "the build identifier did not change with a behaviour's source")
endif()
if(NOT changed_checkpoint STREQUAL first_checkpoint)
    message(FATAL_ERROR "the checkpoint's digest changed although its source did not")
endif()
file(REMOVE_RECURSE "${WORK}")
