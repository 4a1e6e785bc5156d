# Build identity of the code that makes scenes and behaviours. Each resource that the game makes
# in code (a scene built by a factory, a behaviour registered by class) is declared with the
# sources that make it:
#
#   velmora_code_resource("Menu/startup_intro.scn" frontend/startup_intro_stand_in.*)
#
# (globs relative to the declaring folder; a path ending in "/" covers every code resource below
# that folder without a line of its own). At build time every declared resource gets the
# SHA-256 of its sources and the build identifier is the SHA-256 of all of them, written into a
# generated table that the program installs at start-up (engine/core/build_identity.h). Changing
# a source changes its resources' digests and the identifier; a rebuild without changes keeps
# both, and the table is rewritten only when a digest changed. The same declarations feed the
# packaging check, so a packaged file cannot shadow a resource made in code.
include_guard(GLOBAL)

set(VELMORA_CODE_DIGEST_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/write_code_digests.cmake)
set(VELMORA_RESOURCE_CHECK_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_resource_paths.cmake)

function(velmora_code_resource path)
    if(NOT ARGN)
        message(FATAL_ERROR "velmora_code_resource(${path}): name the sources that make it")
    endif()
    set(files)
    foreach(pattern IN LISTS ARGN)
        file(GLOB matched LIST_DIRECTORIES false CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/${pattern})
        if(NOT matched)
            message(FATAL_ERROR "velmora_code_resource(${path}): nothing matches ${pattern}")
        endif()
        list(APPEND files ${matched})
    endforeach()
    list(REMOVE_DUPLICATES files)
    list(SORT files)
    get_property(known GLOBAL PROPERTY VELMORA_CODE_RESOURCES)
    if(path IN_LIST known)
        message(FATAL_ERROR "velmora_code_resource(${path}) is declared twice")
    endif()
    set_property(GLOBAL APPEND PROPERTY VELMORA_CODE_RESOURCES "${path}")
    if(NOT path MATCHES "/$")
        set_property(GLOBAL APPEND PROPERTY VELMORA_CODE_RESOURCE_FILES "${path}")
    endif()
    # One manifest line per resource: path, then its files, "|" between.
    list(JOIN files "|" joined)
    set_property(GLOBAL APPEND PROPERTY VELMORA_CODE_MANIFEST "${path}|${joined}")
endfunction()

# Adds the generated table to `target` (a function `<namespace>::code_digests()`), and the
# packaging check of `asset_root` against the declared resources as part of the build.
function(velmora_code_digest_table target namespace asset_root)
    get_property(manifest GLOBAL PROPERTY VELMORA_CODE_MANIFEST)
    get_property(resources GLOBAL PROPERTY VELMORA_CODE_RESOURCE_FILES)
    set(manifest_file ${CMAKE_CURRENT_BINARY_DIR}/code_resources.manifest)
    list(JOIN manifest "\n" manifest_text)
    file(CONFIGURE OUTPUT ${manifest_file} CONTENT "${manifest_text}\n" @ONLY)
    set(sources)
    foreach(line IN LISTS manifest)
        string(REPLACE "|" ";" parts "${line}")
        list(POP_FRONT parts)
        list(APPEND sources ${parts})
    endforeach()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/generated/code_digests.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DMANIFEST=${manifest_file} -DOUTPUT=${output}
                -DNAMESPACE=${namespace} -DSOURCE_ROOT=${CMAKE_SOURCE_DIR}
                -P ${VELMORA_CODE_DIGEST_SCRIPT}
        DEPENDS ${manifest_file} ${sources} ${VELMORA_CODE_DIGEST_SCRIPT}
        COMMENT "Digesting the code that makes scenes and behaviours"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})

    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/resource_paths.checked)
    add_custom_target(${target}_resource_paths ALL
        COMMAND ${CMAKE_COMMAND} -DASSET_ROOT=${asset_root} "-DCODE_RESOURCES=${resources}"
                -DSTAMP=${stamp} -P ${VELMORA_RESOURCE_CHECK_SCRIPT}
        COMMENT "Checking that every resource path names one resource"
        VERBATIM)
    add_dependencies(${target} ${target}_resource_paths)
endfunction()
