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
string(REPLACE "cp /usr/share/ears/pictures/* ~/public_html/"
    "copy pictures\\* %USERPROFILE%\\public_html\\" html "${html}")
# References to the other pages (SEE ALSO and the text) link the HTML page
# beside this one; man(7) pages get no links from mandoc.
foreach(page earlist earpages ears ears-itm ears.ini)
    string(REPLACE "<b>${page}</b>(" "<a href=\"${page}.html\"><b>${page}</b></a>(" html "${html}")
endforeach()
# Windows has no file modes: a new file there is simply readable and
# writable.
string(REGEX REPLACE ", created with mode 0664 less[ \n]+the[ \n]+file-creation mask\\."
    ", created as an ordinary file that can be read and written." html "${html}")
string(REGEX REPLACE "in[ \n]+<i>/usr/share/ears/pictures</i>[ \n]+\\([^)]*\\)"
    "in the <i>pictures</i> folder beside this page" html "${html}")
string(REGEX REPLACE "from[ \n]+<i>/usr/share/ears/pictures</i>[^.]*Windows[ \n]+zip"
    "from the <i>pictures</i> folder beside this page" html "${html}")
string(REGEX REPLACE ";[ \n]+after[ \n]+an[ \n]+install[ \n]+from[ \n]+source[^)]*\\)" ")" html "${html}")
# Section headings carry a link to themselves; show them as plain headings.
string(REPLACE "</head>"
    "<style>a.permalink { color: inherit; text-decoration: none; pointer-events: none; }</style>\n</head>"
    html "${html}")
file(WRITE ${OUT} "${html}")
