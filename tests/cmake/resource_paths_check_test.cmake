# The packaging check of cmake/check_resource_paths.cmake on packages made here: a clean one
# passes; two files of one base name, or a file where code makes a resource of that name, fail
# with the clash named.
#   cmake -DCHECK_SCRIPT=<check_resource_paths.cmake> -DWORK=<scratch folder> -P this
cmake_minimum_required(VERSION 3.21)
file(REMOVE_RECURSE "${WORK}")

function(package name)
    foreach(file IN LISTS ARGN)
        file(WRITE "${WORK}/${name}/${file}" "x")
    endforeach()
endfunction()

function(expect name code_resources should_pass expected)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -DASSET_ROOT=${WORK}/${name} "-DCODE_RESOURCES=${code_resources}"
                -P ${CHECK_SCRIPT}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(should_pass AND NOT result EQUAL 0)
        message(FATAL_ERROR "${name}: the check failed on a clean package:\n${err}")
    endif()
    if(NOT should_pass)
        if(result EQUAL 0)
            message(FATAL_ERROR "${name}: the check passed a package with a clash")
        endif()
        foreach(part IN LISTS expected)
            string(FIND "${err}" "${part}" at)
            if(at EQUAL -1)
                message(FATAL_ERROR "${name}: the report does not name ${part}:\n${err}")
            endif()
        endforeach()
    endif()
endfunction()

package(clean "Menu/Assets/menu_oak_sky.jpg" "Menu/Assets/menu_oak.png" "Menu/x.y.png"
        "Material/Audio/Menu/menu_select_wood.wav" "Scene/Facile/Scene 01 - First Turns.scn"
        ".gitignore" "Menu/.hidden.png" "Menu/.hidden.jpg")
expect(clean "Menu/startup_intro.scn;Module/arm_swing.scn" TRUE "")

package(two_files "Menu/Assets/menu_oak_sky.jpg" "Menu/Assets/menu_oak_sky.png"
        "Menu/Assets/other.png")
expect(two_files "" FALSE "Menu/Assets/menu_oak_sky;menu_oak_sky.jpg;menu_oak_sky.png")

package(file_and_code "Menu/startup_intro.scn" "Menu/start_screen.png")
expect(file_and_code "Menu/startup_intro.scn;Menu/start_screen.scn" FALSE
       "Menu/startup_intro.scn (made in code);Menu/start_screen.png")
file(REMOVE_RECURSE "${WORK}")
