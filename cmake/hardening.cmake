# The release programs are built as Debian builds every package: with
# _FORTIFY_SOURCE, a stack protector, format checks, a read-only GOT bound
# at start (relro, now) and as position-independent executables. The flags
# come from dpkg-buildflags where it exists, with every hardening feature
# on; elsewhere from the fixed list below. Optimisation and debug
# information stay the build type's own. Defines the interface target
# ears_hardening.
add_library(ears_hardening INTERFACE)
if(WIN32 OR MSVC)
    return()  # the MinGW programs carry ASLR, high-entropy ASLR and DEP already
endif()

set(EARS_HARDENING_COMPILE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
    -Werror=format-security)
set(EARS_HARDENING_LINK -Wl,-z,relro -Wl,-z,now)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(DPKG_BUILDFLAGS)
    set(from_dpkg "")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            set(from_dpkg "")
            break()
        endif()
        separate_arguments(flags UNIX_COMMAND "${flags}")
        # -g and -O2 are the build type's business; -ffile-prefix-map names
        # this source tree, and the date-time warning is for C preprocessing.
        list(FILTER flags EXCLUDE REGEX "^(-g|-O[0-9s]?|-ffile-prefix-map=.*|-Wdate-time)$")
        list(APPEND from_dpkg "${kind}=${flags}")
        set(${kind}_from_dpkg ${flags})
    endforeach()
    if(from_dpkg)
        set(EARS_HARDENING_COMPILE ${CPPFLAGS_from_dpkg} ${CXXFLAGS_from_dpkg})
        set(EARS_HARDENING_LINK ${LDFLAGS_from_dpkg})
    endif()
endif()

# Only where the build optimises: _FORTIFY_SOURCE needs it, and the test
# builds check with _GLIBCXX_ASSERTIONS and the sanitizers instead.
set(optimised "$<NOT:$<CONFIG:Debug>>")
target_compile_options(ears_hardening INTERFACE "$<${optimised}:${EARS_HARDENING_COMPILE}>")
target_link_options(ears_hardening INTERFACE "$<${optimised}:${EARS_HARDENING_LINK}>")
include(CheckPIESupported)
check_pie_supported()
