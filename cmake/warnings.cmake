# Warnings on for every target of the project, tests included; under
# CI=true they are errors.
add_library(ears_warnings INTERFACE)
if(MSVC)
    target_compile_options(ears_warnings INTERFACE /W4)
    if("$ENV{CI}" STREQUAL "true")
        target_compile_options(ears_warnings INTERFACE /WX)
    endif()
else()
    target_compile_options(ears_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion)
    if("$ENV{CI}" STREQUAL "true")
        target_compile_options(ears_warnings INTERFACE -Werror)
    endif()
endif()
