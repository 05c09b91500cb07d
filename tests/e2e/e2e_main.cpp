// The end-to-end suite's own main: what a wrapper of the programs rules
// out by design is left out of the run, never selected and skipped, so
// that a run where nothing may skip can hold the whole suite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support.h"

namespace {

// The tests a run under `EARS_TEST_RUNNER` cannot hold: a wrapper (Wine,
// valgrind) keeps the console streams for itself, and the Windows programs
// under Wine have no POSIX links, FIFOs or file modes (every fixture that
// needs them is named *_posix_test).
std::string left_out_by_design() {
    if (std::getenv("EARS_TEST_RUNNER") == nullptr) return "";
    std::string patterns = "*closed_console*";
    if (ears_test::under_wine()) patterns += ":*_posix_test.*";
    return patterns;
}

// `filter` with `patterns` added to what it leaves out.
std::string leaving_out(std::string filter, const std::string& patterns) {
    if (filter.empty()) filter = "*";
    return filter + (filter.find('-') == std::string::npos ? "-" : ":") + patterns;
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const std::string patterns = left_out_by_design();
    if (!patterns.empty()) GTEST_FLAG_SET(filter, leaving_out(GTEST_FLAG_GET(filter), patterns));
    return RUN_ALL_TESTS();
}
