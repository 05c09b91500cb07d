// Where the tests run, and what a test needs that is not always there. A
// test that cannot run here says why with EARS_SKIP, decided when it runs:
// a skip for a contributor, a failure under CI=true, where nothing may
// skip (the one rule that tests/cannot-run gives the other tests). What a
// platform or a wrapper rules out by design is not skipped but left out of
// the run (e2e/e2e_main.cpp). Include after <gtest/gtest.h>.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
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

// Whether this is a run under CI=true, where nothing may skip.
inline bool nothing_may_skip() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// The tool `variable` names (EARS_CHROMIUM=path, say), or else the program
// `name` found on PATH, as tests/needs finds every tool; empty when there
// is none.
inline std::string find_tool(const char* variable, const std::string& name) {
    const char* set = std::getenv(variable);
    if (set != nullptr && *set != '\0') return set;
#ifndef _WIN32
    const char* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= dirs.size();) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        const std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
#else
    (void)name;  // the Windows unit tests look for no tool
#endif
    return "";
}

// Gives the owner every right on each folder of a tree (a test may have
// taken some away), so that the whole tree can go.
inline void open_up(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.is_directory(ignored) && !entry.is_symlink(ignored)) open_up(entry.path());
    }
}

// The folder a test of the real system works in as its current directory
// there: one for the whole run of a test program, since the Windows system
// takes the current directory once (the programs never change it), and
// one per process, so that two runs of the tests at once never meet. Each
// test that uses it empties it before and after.
inline std::filesystem::path real_system_folder() {
#ifdef _WIN32
    const int process = _getpid();
#else
    const int process = static_cast<int>(::getpid());
#endif
    return std::filesystem::temp_directory_path() / ("ears-real-system-" + std::to_string(process));
}

// Removes a tree a test made, whatever rights its folders were left with.
inline void remove_tree(const std::filesystem::path& root) {
    std::error_code ignored;
    if (!std::filesystem::exists(std::filesystem::symlink_status(root, ignored))) return;
    open_up(root);
    std::filesystem::remove_all(root, ignored);
}

}  // namespace ears_test

// Ends a test (or its fixture's SetUp) that cannot run here, saying why.
#define EARS_SKIP(why)                                                                  \
    do {                                                                                \
        if (::ears_test::nothing_may_skip()) {                                          \
            GTEST_FAIL() << "cannot run here, and under CI=true nothing may skip: " << why; \
        }                                                                               \
        GTEST_SKIP() << why;                                                            \
    } while (false)

#define EARS_REQUIRE_ROOT(why)                                        \
    do {                                                              \
        if (!::ears_test::running_as_root()) EARS_SKIP("needs root: " << why); \
    } while (false)
