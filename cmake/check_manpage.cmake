# Checks one manual page: groff (tables through tbl) with every warning on,
# laid out for a terminal of 80 columns as man does (so a table or example
# that does not fit warns), and mandoc's lint where mandoc is given; any
# output fails.
#   cmake -DGROFF=... [-DMANDOC=...] -DPAGE=... -P check_manpage.cmake
execute_process(COMMAND ${GROFF} -t -man -ww -Tutf8 -rLL=78n -z ${PAGE}
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
    message(FATAL_ERROR "${PAGE}: groff: ${out}${err}")
endif()
if(MANDOC)
    execute_process(COMMAND ${MANDOC} -Tlint ${PAGE}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "")
        message(FATAL_ERROR "${PAGE}: mandoc: ${out}${err}")
    endif()
endif()
