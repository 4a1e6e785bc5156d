# The packaging check: every resource path without its extension must name one packaged file or
# one resource made in code, because the game loads "Menu/Assets/menu_oak_sky" and the like
# without extension. Two files of one base name in a folder ("x.png" and "x.jpg"), or a file
# where the code already makes a resource of that name, fail the build with every clash named.
#
#   cmake -DASSET_ROOT=<folder> [-DCODE_RESOURCES=<path;path...>] [-DSTAMP=<file>] -P this
#
# CODE_RESOURCES are resource paths below the root with their extension ("Menu/x.scn"). Names
# beginning with "." (.gitignore, editor files) are not resources.
cmake_minimum_required(VERSION 3.21)
if(NOT ASSET_ROOT OR NOT IS_DIRECTORY "${ASSET_ROOT}")
    message(FATAL_ERROR "check_resource_paths: ASSET_ROOT is not a folder: ${ASSET_ROOT}")
endif()

file(GLOB_RECURSE files RELATIVE "${ASSET_ROOT}" "${ASSET_ROOT}/*")
set(entries)
foreach(file IN LISTS files)
    if(file MATCHES "(^|/)\\.")
        continue()
    endif()
    list(APPEND entries "${file}")
endforeach()
foreach(code IN LISTS CODE_RESOURCES)
    list(APPEND entries "${code} (made in code)")
endforeach()

# Base path = the path without its last extension; ";" cannot occur in the names kept.
set(bases)
foreach(entry IN LISTS entries)
    string(REGEX REPLACE " \\(made in code\\)$" "" path "${entry}")
    string(REGEX REPLACE "\\.[^./]*$" "" base "${path}")
    string(MD5 key "${base}")
    list(APPEND bases "${key}")
    set_property(GLOBAL APPEND PROPERTY "candidates_${key}" "${entry}")
    set_property(GLOBAL PROPERTY "base_${key}" "${base}")
endforeach()
list(REMOVE_DUPLICATES bases)

set(clashes)
foreach(key IN LISTS bases)
    get_property(candidates GLOBAL PROPERTY "candidates_${key}")
    list(LENGTH candidates count)
    if(count GREATER 1)
        get_property(base GLOBAL PROPERTY "base_${key}")
        list(JOIN candidates ", " named)
        list(APPEND clashes "  ${base}: ${named}")
    endif()
endforeach()

if(clashes)
    list(SORT clashes)
    list(JOIN clashes "\n" text)
    message(FATAL_ERROR "Packaged resources with more than one candidate for one path:\n${text}")
endif()
if(STAMP)
    file(WRITE "${STAMP}" "")
endif()
