# Writes OUTPUT, a C++ header that holds the pictures the pages show (the
# .jpg and .gif files of FOLDER) as byte arrays, so that the programs carry
# them wherever it is copied. A table the compiler sees whole, so that a
# picture a page names and pictures/ lacks stops the build. Run at build
# time: cmake -DOUTPUT=... "-DPICTURES=a.jpg|b.gif|..." -P embed_pictures.cmake
# (the files named on the command, so that a picture taken away changes
# the command, which makes the header again).
set(source "// Made from pictures/ when the programs are built; not to be edited.\n#pragma once\n\n")
string(APPEND source "#include \"site/pictures.h\"\n\nnamespace ears::built_in {\n\n")
set(table "")
set(index 0)
string(REPLACE "|" ";" PICTURES "${PICTURES}")
list(SORT PICTURES)
foreach(picture IN LISTS PICTURES)
    get_filename_component(name ${picture} NAME)
    file(READ ${picture} hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    # Lines of 16 bytes, for a source that diff and editors can take.
    set(bytes "")
    set(at 0)
    while(at LESS hex_length)
        string(SUBSTRING "${hex}" ${at} 32 line)
        string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," line "${line}")
        string(APPEND bytes "    ${line}\n")
        math(EXPR at "${at} + 32")
    endwhile()
    string(APPEND source "inline constexpr char picture_${index}[${size}] = {\n${bytes}};\n\n")
    string(APPEND table "    {\"${name}\", {picture_${index}, sizeof picture_${index}}},\n")
    math(EXPR index "${index} + 1")
endforeach()
string(APPEND source "inline constexpr built_in_picture PICTURES[] = {\n${table}};\n")
string(APPEND source "\n}  // namespace ears::built_in\n")
# Written only when it changes, so that a build with the same pictures
# compiles nothing again.
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} old)
    if(old STREQUAL source)
        return()
    endif()
endif()
file(WRITE ${OUTPUT} "${source}")
