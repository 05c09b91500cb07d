# Warnings on for every target of the project, tests included; with
# EARS_WERROR (the ci preset) they are errors.
add_library(ears_warnings INTERFACE)
if(MSVC)
    target_compile_options(ears_warnings INTERFACE /W4)
    if(EARS_WERROR)
        target_compile_options(ears_warnings INTERFACE /WX)
    endif()
else()
    target_compile_options(ears_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow -Wconversion
        -Wno-sign-conversion)
    if(EARS_WERROR)
        target_compile_options(ears_warnings INTERFACE -Werror)
    endif()
endif()
