// What both programs share, run for real: the help switch, an output name
// that is a link nobody may remove, a directory that cannot be listed, FIFOs
// among the items, and a prompt answered late on non-blocking input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include "support.h"

namespace ears_test {
namespace {

struct help_case {
    program which;
    const char* help;
};

// Names the case in test output (the bytes of the struct are not all set).
void PrintTo(const help_case& c, std::ostream* os) {
    *os << (c.which == program::earlist ? "earlist " : "earpages ") << c.help;
}

class help_switch_test : public temp_dir_test, public ::testing::WithParamInterface<help_case> {};

// The usage names the program as it was typed (a relative name here; under
// Wine, Windows hands over its path), and nothing is written.
TEST_P(help_switch_test, prints_the_usage_and_writes_nothing) {
    const help_case& c = GetParam();
    const bool earlist = c.which == program::earlist;
    const std::string name = earlist ? "earlist" : "earpages";
    put("a.itm", item_bytes({}));
    run_options options;
    options.args = {c.help, "ignored"};
    if (!under_wine()) {
        options.program_name = "./" + name;
        ASSERT_EQ(::symlink(program_path(c.which).c_str(), path(name).c_str()), 0);
    }
    const run_result result = run(c.which, dir, options);
    const std::string shown =
        shown_program_name(under_wine() ? program_path(c.which) : "./" + name);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out,
              std::string(earlist ? "\nThis program will create a ears_dir.txt file for you.\n"
                                    "It looks at each .itm file and takes the first 512 "
                                    "characters\n"
                                  : "\nThis program will create a ears_zek file for you.\n"
                                    "It looks at each *.itm file and takes the first 512 "
                                    "characters\n") +
                  "\nusage: " + shown + "\n   or: " + shown +
                  " -R (recursively works on subdirectories)\n\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(file_exists(path("ears_dir.txt")));
    EXPECT_FALSE(file_exists(path("ears_zek1.htm")));
}

const help_case HELP_CASES[] = {
    {program::earlist, "-?"},     {program::earlist, "-h"},  {program::earlist, "-H"},
    {program::earlist, "-help"},  {program::earlist, "--help"}, {program::earpages, "-?"},
    {program::earpages, "-h"},    {program::earpages, "-H"}, {program::earpages, "-help"},
    {program::earpages, "--help"},  {program::earlist, "/?"},  {program::earpages, "/?"},
};

INSTANTIATE_TEST_SUITE_P(both_programs, help_switch_test, ::testing::ValuesIn(HELP_CASES),
                         [](const ::testing::TestParamInfo<help_case>& param) {
                             return std::string(param.param.which == program::earlist
                                                    ? "earlist_"
                                                    : "earpages_") +
                                    std::to_string(param.index);
                         });

class version_test : public temp_dir_test, public ::testing::WithParamInterface<program> {};

// --version answers with the program's name and the project's version, on
// standard output, and starts no run: no prompt, no file.
TEST_P(version_test, prints_one_line_and_writes_nothing) {
    const bool earlist = GetParam() == program::earlist;
    put("a.itm", item_bytes({}));
    put(earlist ? "ears_dir.txt" : "ears_zek1.htm", "OLD\r\n");
    run_options options;
    options.args = {"--version"};
    const run_result result = run(GetParam(), dir, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string(earlist ? "earlist" : "earpages") + " 1.0.0\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(read_file(path(earlist ? "ears_dir.txt" : "ears_zek1.htm")), "OLD\r\n");
    EXPECT_FALSE(file_exists(path(earlist ? "ears_zek1.htm" : "ears_dir.txt")));
}

INSTANTIATE_TEST_SUITE_P(both_programs, version_test,
                         ::testing::Values(program::earlist, program::earpages),
                         [](const ::testing::TestParamInfo<program>& param) {
                             return std::string(param.param == program::earlist ? "earlist"
                                                                                : "earpages");
                         });

struct locked_link_case {
    program which;
    const char* output;
    std::string err;
};

void PrintTo(const locked_link_case& c, std::ostream* os) { *os << c.output; }

class locked_link_posix_test : public posix_modes_test<>,
                         public ::testing::WithParamInterface<locked_link_case> {};

// The output's name is a link to a file outside, in a directory the user
// may not write: it cannot be removed, and it is never opened, so the file
// it points to stays as it was.
TEST_P(locked_link_posix_test, output_link_that_cannot_be_removed_is_never_written_through) {
    const locked_link_case& c = GetParam();
    put("a.itm", item_bytes({}));
    const std::string target = link_to_outside_file(root, path(c.output));
    ::chmod(dir.c_str(), 0755);  // nobody cannot remove the link
    run_options options;
    options.unprivileged = true;
    options.input = "\n";
    const run_result result = run(c.which, dir, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(read_file(target), "TARGET\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    both_programs, locked_link_posix_test,
    ::testing::Values(
        locked_link_case{program::earlist, "ears_dir.txt",
                         LISTING_PROMPT + "\n unable to create ears file: ears_dir.txt\n"},
        locked_link_case{program::earpages, "ears_zek1.htm",
                         PAGES_START + PAGES_PROMPT + "Opening ears_zek1.htm\n"
                                                      "\n unable to create ears file: "
                                                      "ears_zek1.htm\n"}),
    [](const ::testing::TestParamInfo<locked_link_case>& param) {
        return std::string(param.param.which == program::earlist ? "earlist" : "earpages");
    });

class unlistable_directory_posix_test : public posix_modes_test<>,
                                  public ::testing::WithParamInterface<program> {};

// A directory the user may enter and write but not list is not an empty
// one, and a run there touches nothing: before any prompt, heading or
// removal it finds that it cannot list the directory, says so, and ends
// with exit status 1, every old output as it was.
TEST_P(unlistable_directory_posix_test, touches_nothing_and_says_so) {
    put("a.itm", item_bytes({}));
    put("ears_dir.txt", "OLD LISTING\r\n");
    put("ears_zek1.htm", "OLD PAGE\r\n");
    ::chmod(path("ears_dir.txt").c_str(), 0666);
    ::chmod(path("ears_zek1.htm").c_str(), 0666);
    ::chmod(dir.c_str(), 0333);  // nobody may list entries here
    run_options options;
    options.unprivileged = true;
    options.input = "\n";
    const run_result result = run(GetParam(), dir, options);
    ::chmod(dir.c_str(), 0755);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "\n. could not be read\n");
    EXPECT_EQ(read_file(path("ears_dir.txt")), "OLD LISTING\r\n");
    EXPECT_EQ(read_file(path("ears_zek1.htm")), "OLD PAGE\r\n");
    EXPECT_EQ(item_order(dir), std::vector<std::string>{"a.itm"});
    EXPECT_FALSE(file_exists(path("ears_zek2.htm")));
}

INSTANTIATE_TEST_SUITE_P(both_programs, unlistable_directory_posix_test,
                         ::testing::Values(program::earlist, program::earpages),
                         [](const ::testing::TestParamInfo<program>& param) {
                             return std::string(param.param == program::earlist ? "earlist"
                                                                                : "earpages");
                         });

std::string program_name(const ::testing::TestParamInfo<program>& param) {
    return param.param == program::earlist ? "earlist" : "earpages";
}

// A run over the one ear of a.itm (Brakk) among entries that give messages:
// the whole standard error, given the scan's own part.
std::string whole_err(program which, const std::string& prompt, const std::string& scan) {
    if (which == program::earlist) return prompt + scan;
    return PAGES_START + prompt + "Opening ears_zek1.htm\n" + scan + "Closing ears_zek1.htm\n";
}

// ... and the whole output it leaves.
void expect_brakk_alone(program which, const std::string& dir, const run_result& result) {
    if (which == program::earlist) {
        expect_listing(read_file(dir + "/ears_dir.txt"), listing_line(1, "a.itm", BRAKK), result);
    } else {
        expect_page(read_file(dir + "/ears_zek1.htm"),
                    page_header(1) + page_row(1, BRAKK) + page_footer(1, false), result);
    }
}

class one_ear_posix_test : public posix_only_test<>, public ::testing::WithParamInterface<program> {};

// A FIFO among the items, and a link to it, are never opened: the FIFO's
// writer stays blocked, and each gets its message.
TEST_P(one_ear_posix_test, fifo_item_and_a_link_to_it_are_never_opened) {
    put("a.itm", BRAKK.bytes());
    const int writer = start_blocked_fifo_writer(path("pipe.itm"));
    ASSERT_GT(writer, 0);
    ASSERT_EQ(::symlink("pipe.itm", path("alias.itm").c_str()), 0);
    const run_result result = run(GetParam(), dir);
    EXPECT_TRUE(release_fifo_writer(writer, path("pipe.itm")))
        << "the run opened the FIFO and let its writer go";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, whole_err(GetParam(), "",
                                    visits(reported_order(result.err, dir),
                                           {{"pipe.itm", "\npipe.itm is not there\n"},
                                            {"alias.itm", "\nalias.itm is not there\n"}})));
    expect_brakk_alone(GetParam(), dir, result);
}

// With standard input non-blocking and nothing in it yet, the prompt still
// waits for Enter, using no processor, the old output untouched meanwhile.
TEST_P(one_ear_posix_test, prompt_waits_for_enter_on_non_blocking_input) {
    const bool listing = GetParam() == program::earlist;
    const std::string output = listing ? "ears_dir.txt" : "ears_zek1.htm";
    const std::string prompt = listing ? LISTING_PROMPT : PAGES_PROMPT;
    put(output, "OLD\r\n");
    put("a.itm", BRAKK.bytes());
    const run_result result = run_answering_late(
        GetParam(), dir, (listing ? "" : PAGES_START) + prompt, output, "OLD\r\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, whole_err(GetParam(), prompt, "Working on a.itm\n"));
    expect_brakk_alone(GetParam(), dir, result);
}

INSTANTIATE_TEST_SUITE_P(both_programs, one_ear_posix_test,
                         ::testing::Values(program::earlist, program::earpages), program_name);

}  // namespace
}  // namespace ears_test
