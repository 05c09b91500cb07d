# How tests that cannot run here are told, decided when they run, never
# when the build is configured: a GoogleTest test says why with
# EARS_SKIP (tests/fakes/test_environment.h), any other test through
# tests/cannot-run; both skip, or fail under CI=true, where nothing may
# skip. Only what a platform rules out by design (POSIX-only tests under
# Wine) skips even then, and says "by design".
#
#   EARS_GTEST_SKIP    the property that makes CTest count a discovered
#                      GoogleTest test that skipped as skipped
#   ears_add_test(NAME name NEEDS tool... COMMAND command... [LABELS ...])
#                      a test whose tools (tests/needs) are looked for on
#                      PATH when it runs; the command's first word is run
#                      as it stands, so a program of the build is named by
#                      its $<TARGET_FILE:...> (and, built for another
#                      system, with CMAKE_CROSSCOMPILING_EMULATOR before it)
set(EARS_GTEST_SKIP SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")

function(ears_add_test)
    cmake_parse_arguments(T "" "NAME" "NEEDS;COMMAND;LABELS" ${ARGN})
    add_test(NAME ${T_NAME}
        COMMAND bash ${PROJECT_SOURCE_DIR}/tests/needs ${T_NEEDS} -- ${T_COMMAND})
    # Only the test's own "cannot run here" is a skip of the whole test:
    # the skips of single GoogleTest tests inside a whole-binary run are
    # listed by tests/run-all, and under CI=true they fail the run.
    set_tests_properties(${T_NAME} PROPERTIES
        SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\] cannot run here: "
        FAIL_REGULAR_EXPRESSION "\\] 0 tests from 0 test suites ran")
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
