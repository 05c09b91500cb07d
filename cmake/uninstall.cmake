# Removes what `cmake --install` put in place, by the list of files that the
# install wrote beside the build (installed_files.txt), then the folders of
# this project that are left empty.
#   cmake -DLIST=<build>/installed_files.txt -P uninstall.cmake
if(NOT EXISTS "${LIST}")
    message(FATAL_ERROR "Nothing to uninstall: ${LIST} is missing (run cmake --install first)")
endif()
file(STRINGS "${LIST}" files)
foreach(file IN LISTS files)
    if(EXISTS "${file}" OR IS_SYMLINK "${file}")
        message(STATUS "Removing ${file}")
        file(REMOVE "${file}")
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    if(folder MATCHES "/ears$" AND IS_DIRECTORY "${folder}")
        file(GLOB left "${folder}/*")
        if(NOT left)
            file(REMOVE_RECURSE "${folder}")
        endif()
    endif()
endforeach()
file(REMOVE "${LIST}")
