/*
 * Checks how run_program handles its command line. A help switch in the first argument prints the
 * header and the usage text and skips the run, `--version` prints the name and the build version
 * and skips the run, and any other command line calls the run callback.
 */
#include "core/program_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run_record.h"
#include "memory_system.h"

namespace ears {
namespace {

using ears_test::memory_system;

// Help counts only in argv[1]: -?, -h, -H, -help, --help and /? do, while //?, /h, bare words,
// --helpme, and a help switch after -R do not.
TEST(run_program, answers_only_a_help_switch_in_the_first_argument) {
    struct args_case {
        std::vector<const char*> argv;
        bool help;
    };
    const args_case cases[] = {
        {{"prog", "-?"}, true},    {{"prog", "-h"}, true},        {{"prog", "-H"}, true},
        {{"prog", "-help"}, true}, {{"prog", "-R"}, false},       {{"prog", "/?"}, true},
        {{"prog", "//?"}, false},  {{"prog", "/h"}, false},
        {{"prog", "help"}, false}, {{"prog", "-R", "-h"}, false}, {{"prog"}, false},
        {{"prog", "-"}, false},    {{"prog", ""}, false},     {{"prog", "--help"}, true},
        {{"prog", "--helpme"}, false}, {{"prog", "--"}, false},   {{"prog", "-R", "--help"}, false},
    };
    for (const args_case& c : cases) {
        SCOPED_TRACE(std::string(c.argv.size() > 1 ? c.argv[1] : "(none)"));
        memory_system sys;
        bool ran = false;
        const int status = run_program(sys, static_cast<int>(c.argv.size()), c.argv.data(), "prog",
                                       "HEAD\n", [&](system_interface&) { ran = true; return RUN_DONE; });
        EXPECT_EQ(status, 0);
        EXPECT_EQ(ran, !c.help);
        EXPECT_EQ(sys.out, c.help ? "HEAD\n\nusage: prog\n   or: prog -R (recursively works on "
                                    "subdirectories)\n\n"
                                  : "");
    }
    // A callback returning RUN_FAILED: run_program hands that status back unchanged.
    memory_system sys;
    const char* argv[] = {"prog"};
    EXPECT_EQ(run_program(sys, 1, argv, "prog", "", [](system_interface&) { return RUN_FAILED; }), RUN_FAILED);
}

TEST(run_program, version_answers_the_name_and_the_build_version_without_a_run) {
    memory_system sys;
    const char* argv[] = {"./some/path/earlist.exe", "--version", "-h"};
    // The callback adds a test failure if it is ever called, so this proves --version skips the
    // run, even with -h after it.
    const int status = run_program(sys, 3, argv, "earlist", "HEAD\n",
                                   [](system_interface&) { return ADD_FAILURE(), RUN_DONE; });
    EXPECT_EQ(status, 0);
    // The name printed is the one passed to run_program, not argv[0]'s path.
    EXPECT_EQ(sys.out, "earlist 1.0.0\n");
    EXPECT_EQ(sys.err, "");
}

}  // namespace
}  // namespace ears
