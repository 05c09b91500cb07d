# Removes what `cmake --install` put in place, by the list of files that the
# install wrote beside the build (installed_files.txt), then the folders that
# the install created (created_folders.txt, deepest first) when they are
# left empty; folders that were there before stay.
#   cmake -DLIST=<build>/installed_files.txt -DFOLDERS=<build>/created_folders.txt
#         -P uninstall.cmake
if(NOT EXISTS "${LIST}")
    message(FATAL_ERROR "Nothing to uninstall: ${LIST} is missing (run cmake --install first)")
endif()
file(STRINGS "${LIST}" files)
foreach(file IN LISTS files)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    endif()
endforeach()
file(REMOVE "${LIST}")
if(EXISTS "${FOLDERS}")
    file(STRINGS "${FOLDERS}" folders)
    foreach(folder IN LISTS folders)
        if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
            file(GLOB left "${folder}/*" "${folder}/.*")
            if(NOT left)
                message(STATUS "Removing the folder ${folder}")
                # Empty, as just seen: removing it takes nothing else with it.
                file(REMOVE_RECURSE "${folder}")
            endif()
        endif()
    endforeach()
    file(REMOVE "${FOLDERS}")
endif()
