// Where the tests run, and the one rule for a test that needs root: it
// skips with its reason for a contributor who is not root, and fails under
// CI=true, where nothing may skip. Include after <gtest/gtest.h>.
#pragma once

#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace ears_test {

inline bool running_as_root() {
#ifdef _WIN32
    return true;  // Windows has no root: nothing there waits for one
#else
    return ::geteuid() == 0;
#endif
}

inline bool in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

}  // namespace ears_test

#define EARS_REQUIRE_ROOT(why)                                                  \
    do {                                                                        \
        if (!::ears_test::running_as_root()) {                                  \
            if (::ears_test::in_ci()) FAIL() << "CI must run as root: " << why; \
            GTEST_SKIP() << "needs root: " << why;                              \
        }                                                                       \
    } while (false)
