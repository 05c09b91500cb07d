# The one rule for a test that cannot run here: it says why, on a line
# "[  SKIPPED ] <reason>" (GoogleTest's own words, which a GoogleTest test
# prints when it skips), and CTest counts it as skipped; under CI=true, where
# nothing may skip, the same line fails it. The rule is fixed when the build
# is configured.
#
#   EARS_SKIP_PROPERTIES       the test properties that carry the rule
#   ears_add_test(NAME name NEEDS tool... COMMAND command... [LABELS ...]
#                 [SKIPS])     a test whose tools configure looks for; where
#                              one is missing, a test that names it and skips.
#                              SKIPS: the command itself may say it skips
#                              (a test that needs root, say)
if("$ENV{CI}" STREQUAL "true")
    set(EARS_SKIP_PROPERTIES
        SKIP_REGULAR_EXPRESSION "^CI skips nothing$"
        FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
else()
    set(EARS_SKIP_PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
endif()

# The tools a test needs that configure cannot find, in `out`.
function(ears_missing_tools out)
    set(missing "")
    foreach(tool IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "EARS_TOOL_${tool}" var)
        find_program(${var} ${tool})
        if(NOT ${var})
            list(APPEND missing ${tool})
        endif()
    endforeach()
    set(${out} "${missing}" PARENT_SCOPE)
endfunction()

function(ears_add_test)
    cmake_parse_arguments(T "SKIPS" "NAME" "NEEDS;COMMAND;LABELS" ${ARGN})
    ears_missing_tools(missing ${T_NEEDS})
    if(missing)
        string(REPLACE ";" ", " missing "${missing}")
        add_test(NAME ${T_NAME} COMMAND ${CMAKE_COMMAND} -E echo "[  SKIPPED ] needs ${missing}")
    else()
        add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
    endif()
    if(missing OR T_SKIPS)
        set_tests_properties(${T_NAME} PROPERTIES ${EARS_SKIP_PROPERTIES})
    endif()
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
