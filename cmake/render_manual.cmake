# Renders one manual page to HTML for readers without man, with the SEE ALSO
# references pointing at the HTML page beside it:
#   cmake -DMANDOC=... -DPAGE=... -DOUT=... -P render_manual.cmake
execute_process(COMMAND ${MANDOC} -Thtml -Oman=%N.html ${PAGE}
    OUTPUT_FILE ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc could not render ${PAGE}")
endif()
