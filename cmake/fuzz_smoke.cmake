# Runs the libFuzzer target on a copy of the seed corpus for a bounded time
# (EARS_FUZZ_SECONDS, 60 by default); any crash, leak or timeout it finds
# fails the test, and the input that did it is kept in WORK.
#   cmake -DFUZZER=... -DCORPUS=... -DWORK=... -P fuzz_smoke.cmake
set(seconds 60)
if(DEFINED ENV{EARS_FUZZ_SECONDS})
    set(seconds $ENV{EARS_FUZZ_SECONDS})
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/corpus")
file(GLOB seeds "${CORPUS}/*")
file(COPY ${seeds} DESTINATION "${WORK}/corpus")
execute_process(COMMAND "${FUZZER}" -max_total_time=${seconds} -max_len=1100 -error_exitcode=1
        -artifact_prefix=${WORK}/ -print_final_stats=1 ${WORK}/corpus
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(GLOB findings "${WORK}/crash-*" "${WORK}/leak-*" "${WORK}/timeout-*")
string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" runs "${err}")
if(findings OR NOT status EQUAL 0)
    message(FATAL_ERROR "fuzzing found inputs that fail (${status}): ${findings}\n${err}")
endif()
message(STATUS "fuzzed for ${seconds} s, nothing found (${runs})")
file(REMOVE_RECURSE "${WORK}")
