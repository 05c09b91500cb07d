# Installation and packages: the two programs and their manual pages, a .deb
# on Linux and a .zip for Windows.
include(GNUInstallDirs)

# The pictures the pages name, drawn by tools/draw-pictures and committed.
file(GLOB picture_files ${PROJECT_SOURCE_DIR}/pictures/*.jpg ${PROJECT_SOURCE_DIR}/pictures/*.gif)

if(WIN32)
    # The zip: both programs side by side, a README written for Windows users
    # and the manual pages rendered to HTML, since Windows has no man.
    install(TARGETS earlist earpages ears RUNTIME DESTINATION .)
    install(FILES docs/README-windows.txt DESTINATION . RENAME README.txt)
    # The licence in CR LF, as Windows editors show it.
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
    string(REPLACE "\n" "\r\n" licence "${licence}")
    file(WRITE ${CMAKE_BINARY_DIR}/LICENSE.txt "${licence}")
    install(FILES ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
    install(FILES ${picture_files} DESTINATION pictures)
    find_program(MANDOC mandoc)
    if(MANDOC)
        set(manual_html "")
        foreach(page earlist.1 earpages.1 ears.1 ears-itm.5 ears.ini.5)
            get_filename_component(name ${page} NAME_WLE)
            set(html ${CMAKE_BINARY_DIR}/manual/${name}.html)
            add_custom_command(OUTPUT ${html}
                COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC}
                    -DPAGE=${PROJECT_SOURCE_DIR}/docs/${page} -DOUT=${html}
                    -P ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
                DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page}
                    ${PROJECT_SOURCE_DIR}/cmake/render_manual.cmake
                COMMENT "Rendering the manual page of ${page} to HTML")
            list(APPEND manual_html ${html})
        endforeach()
        add_custom_target(manual_html ALL DEPENDS ${manual_html})
        install(FILES ${manual_html} DESTINATION .)
    else()
        message(WARNING "mandoc not found: the Windows zip will hold no manual "
                        "(apt-get install mandoc)")
    endif()
else()
    # Which of the folders an install puts files in are not there yet: the
    # uninstall target removes those again when they are left empty. A
    # package build (into a DESTDIR) records nothing.
    set(install_folders
        ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_LIBEXECDIR}/ears ${CMAKE_INSTALL_LIBEXECDIR}
        ${CMAKE_INSTALL_MANDIR}/man1 ${CMAKE_INSTALL_MANDIR}/man5
        ${CMAKE_INSTALL_MANDIR} ${CMAKE_INSTALL_DOCDIR} ${CMAKE_INSTALL_DATADIR}/doc
        ${CMAKE_INSTALL_DATADIR}/ears/pictures ${CMAKE_INSTALL_DATADIR}/ears
        ${CMAKE_INSTALL_DATADIR})
    install(CODE "if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
        set(record \"${CMAKE_BINARY_DIR}/created_folders.txt\")
        set(created \"\")
        if(EXISTS \"\${record}\")
            file(STRINGS \"\${record}\" created)
        endif()
        foreach(folder ${install_folders})
            set(full \"\${CMAKE_INSTALL_PREFIX}/\${folder}\")
            list(FIND created \"\${full}\" known)
            if(NOT IS_DIRECTORY \"\${full}\" AND known EQUAL -1)
                list(APPEND created \"\${full}\")
            endif()
        endforeach()
        string(REPLACE \";\" \"\\n\" text \"\${created}\")
        file(WRITE \"\${record}\" \"\${text}\\n\")
    endif()")
    install(TARGETS earlist earpages ears RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    # The preview program, which `ears serve` hands its run over to.
    if(TARGET ears-preview)
        install(TARGETS ears-preview RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/ears)
    endif()
    # Manual pages and the changelog compressed as Debian wants them
    # (gzip -9n: no name or time stamp inside, so the bytes are reproducible).
    find_program(GZIP gzip REQUIRED)
    set(compressed "")
    foreach(source IN ITEMS docs/earlist.1 docs/earpages.1 docs/ears.1 docs/ears-itm.5 docs/ears.ini.5
                            docs/changelog)
        get_filename_component(name ${source} NAME)
        set(copy ${CMAKE_BINARY_DIR}/compressed/${name})
        add_custom_command(OUTPUT ${copy}.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${copy}
            COMMAND ${GZIP} -9nf ${copy}
            DEPENDS ${PROJECT_SOURCE_DIR}/${source}
            COMMENT "Compressing ${name}")
        list(APPEND compressed ${copy}.gz)
    endforeach()
    add_custom_target(compressed_docs ALL DEPENDS ${compressed})
    install(FILES ${CMAKE_BINARY_DIR}/compressed/earlist.1.gz
                  ${CMAKE_BINARY_DIR}/compressed/earpages.1.gz
                  ${CMAKE_BINARY_DIR}/compressed/ears.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${CMAKE_BINARY_DIR}/compressed/ears-itm.5.gz
                  ${CMAKE_BINARY_DIR}/compressed/ears.ini.5.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
    install(FILES ${picture_files} DESTINATION ${CMAKE_INSTALL_DATADIR}/ears/pictures)
    install(FILES docs/copyright ${CMAKE_BINARY_DIR}/compressed/changelog.gz LICENSE
            DESTINATION ${CMAKE_INSTALL_DOCDIR})
    # The lintian override belongs to the Debian package only: a package
    # build installs into a DESTDIR, a plain cmake --install does not.
    install(CODE "if(NOT \"\$ENV{DESTDIR}\" STREQUAL \"\")
        file(INSTALL \"${PROJECT_SOURCE_DIR}/docs/lintian-overrides\"
            DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/lintian/overrides\"
            RENAME ears)
    endif()")
    # The files a real install put in place (a package build installs into
    # a DESTDIR and is not recorded), for the uninstall target: cpack
    # rewrites install_manifest.txt with its own paths.
    install(CODE "if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
        string(REPLACE \";\" \"\\n\" list \"\${CMAKE_INSTALL_MANIFEST_FILES}\")
        file(WRITE \"${CMAKE_BINARY_DIR}/installed_files.txt\" \"\${list}\\n\")
    endif()")
    add_custom_target(uninstall
        COMMAND ${CMAKE_COMMAND} -DLIST=${CMAKE_BINARY_DIR}/installed_files.txt
            -DFOLDERS=${CMAKE_BINARY_DIR}/created_folders.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
        COMMENT "Removing what cmake --install put in place")
endif()

set(CPACK_PACKAGE_NAME "ears")
set(CPACK_PACKAGE_VENDOR "The ears developers")
set(CPACK_PACKAGE_CONTACT "The ears developers <ears@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "List a directory of collected ears as text or web pages")
set(CPACK_PACKAGE_DESCRIPTION "earlist and earpages read the .itm item files of the current \
directory, one collected ear each, and write a text listing (ears_dir.txt) or numbered web \
pages of 200 ears each (ears_zek1.htm, ears_zek2.htm, ...); ears site makes and publishes \
the collector's whole site in one run.")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_STRIP_FILES ON)
if(WIN32)
    set(CPACK_GENERATOR "ZIP")
    set(CPACK_SYSTEM_NAME "windows-${CMAKE_SYSTEM_PROCESSOR}")
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    set(CPACK_GENERATOR "DEB")
    set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
    set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    # The long description, in lines under 80 characters; the summary above
    # is its synopsis.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "earlist and earpages read the .itm item files of the current directory,
one collected ear each, and write a text listing (ears_dir.txt) or
numbered web pages of 200 ears each (ears_zek1.htm, ears_zek2.htm, ...).
ears site makes and publishes the collector's whole site in one run.")
endif()
include(CPack)
