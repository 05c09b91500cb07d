# Renders one manual page to HTML for the Windows zip, whose readers have no
# man: the SEE ALSO references point at the HTML page beside it, the
# examples use Windows commands, and the headings read as headings, not
# links.
#   cmake -DMANDOC=... -DPAGE=... -DOUT=... -P render_manual.cmake
execute_process(COMMAND ${MANDOC} -Thtml -Oman=%N.html ${PAGE}
    OUTPUT_VARIABLE html RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "mandoc could not render ${PAGE}")
endif()
# The commands of the examples, as a Windows console takes them.
string(REPLACE "cd ~/ears" "cd /d %USERPROFILE%\\ears" html "${html}")
string(REPLACE "<i>~/ears</i>" "<i>%USERPROFILE%\\ears</i>" html "${html}")
string(REGEX REPLACE " \\(on Windows <b>&lt;[ \n]+NUL</b>\\)" "" html "${html}")
string(REPLACE "&lt; /dev/null" "&lt; NUL" html "${html}")
string(REPLACE "rm -f ears_zek*.htm" "del ears_zek*.htm" html "${html}")
string(REPLACE "rm ears_zek*.htm" "del ears_zek*.htm" html "${html}")
string(REPLACE "cp ears_zek*.htm ~/public_html/" "copy ears_zek*.htm %USERPROFILE%\\public_html\\"
    html "${html}")
# Section headings carry a link to themselves; show them as plain headings.
string(REPLACE "</head>"
    "<style>a.permalink { color: inherit; text-decoration: none; pointer-events: none; }</style>\n</head>"
    html "${html}")
file(WRITE ${OUT} "${html}")
