# GoogleTest: the installed package where there is one, else the sources
# that Debian's googletest package puts in /usr/src/googletest. A cross
# build always compiles those sources with its own compiler. Sets
# EARS_HAVE_GTEST.
set(EARS_HAVE_GTEST OFF)
if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest CONFIG QUIET)
    if(NOT GTest_FOUND)
        find_package(GTest QUIET)
    endif()
endif()
if(TARGET GTest::gtest)
    set(EARS_HAVE_GTEST ON)
elseif(EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
    set(EARS_HAVE_GTEST ON)
endif()
