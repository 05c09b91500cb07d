// Where the tests run, and what a test needs that is not always there: it
// skips with its reason, and CTest's one rule (cmake/test_rules.cmake) makes
// that a skip for a contributor and a failure under CI=true. Include after
// <gtest/gtest.h>.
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

// Where CTest found a tool a test needs (EARS_CHROMIUM, say): empty when
// the test runs without it.
inline std::string tool_path(const char* variable) {
    const char* path = std::getenv(variable);
    return path != nullptr ? path : "";
}

}  // namespace ears_test

#define EARS_REQUIRE_ROOT(why)                                        \
    do {                                                              \
        if (!::ears_test::running_as_root()) {                        \
            GTEST_SKIP() << "needs root: " << why;                    \
        }                                                             \
    } while (false)
