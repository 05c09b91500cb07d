// The real programs on a system that misbehaves: reads that fail, entries
// swapped or removed between the listing and the open, no null device,
// leases held by other processes, outputs that are FIFOs. Faults at the
// level of the system calls come from the preloaded fault library.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support.h"

namespace ears_test {
namespace {

// The fault library works on the programs of this system only.
class faults_test : public posix_only_test<> {
protected:
    void SetUp() override {
        posix_only_test<>::SetUp();
        if (IsSkipped()) return;
        put("a.itm", item_bytes({"Brakk", 20, 37, true}));
        put("b.itm", item_bytes({"Sly", 21, 12, true}));
        order = item_order(dir);
    }

    std::vector<std::string> order;  // a.itm and b.itm, as the system lists them

    // earlist with `fault` happening to `name`.
    run_result run_listing_with(const std::string& fault, const std::string& name,
                                bool unclassified = false) {
        run_options options;
        options.env = fault_env(fault, name);
        if (unclassified) options.env.push_back("EARS_FAULT_UNCLASSIFIED=1");
        return run(program::earlist, dir, options);
    }

    // The listing holds b.itm's line alone, as ear number 1.
    void expect_only_b_listed(const run_result& result) {
        expect_listing(read_file(path("ears_dir.txt")),
                       listing_line(1, "b.itm", "Sly", "Rogue", 12), result);
    }

    // The console of a run that visits a.itm and b.itm, with `message`
    // after a.itm's name.
    std::string visits_with(const std::string& message) {
        return visits(order, {{"a.itm", message}});
    }
};

// An item that is there but cannot be read is no empty item: it is said,
// the scan goes on, and the run fails.
TEST_F(faults_test, item_that_cannot_be_read_is_said_and_fails_the_run) {
    struct unreadable_case {
        const char* fault;
        const char* what;
    };
    const unreadable_case cases[] = {
        {"read_error", "the read fails with an I/O error"},
        {"open_error", "the open finds no descriptor left"},
    };
    for (const unreadable_case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path("ears_dir.txt").c_str());
        const run_result result = run_listing_with(c.fault, "a.itm");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, visits_with("\na.itm could not be read\n"));
        expect_only_b_listed(result);
    }
}

TEST_F(faults_test, page_row_that_cannot_be_read_is_said_and_fails_the_run) {
    run_options options;
    options.env = fault_env("read_error", "a.itm");
    const run_result result = run(program::earpages, dir, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, PAGES_START + "Opening ears_zek1.htm\n" +
                              visits_with("\na.itm could not be read\n") + "Closing ears_zek1.htm\n");
    expect_page(read_file(path("ears_zek1.htm")),
                page_header(1) + page_row(1, "Sly", "Rogue", "rog_ear.gif", 12) +
                    page_footer(1, false),
                result);
}

// What was opened is checked, not what was listed or looked up: an entry
// swapped for a FIFO right before its open is never read as an item,
// whether the listing called it a regular file, a link, or said nothing.
TEST_F(faults_test, entry_swapped_for_a_fifo_before_its_open_is_not_read) {
    put("target", item_bytes({"Hidden", 19, 1, true}));
    ASSERT_EQ(::unlink(path("a.itm").c_str()), 0);
    struct swap_case {
        const char* what;
        bool link;
        bool unclassified;
    };
    const swap_case cases[] = {
        {"listed as a regular file", false, false},
        {"a link to a regular file", true, false},
        {"listed unclassified", false, true},
    };
    for (const swap_case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path("a.itm").c_str());
        ::unlink(path("ears_dir.txt").c_str());
        if (c.link) ASSERT_EQ(::symlink("target", path("a.itm").c_str()), 0);
        else put("a.itm", item_bytes({"Brakk", 20, 37, true}));
        const run_result result = run_listing_with("fifo", "a.itm", c.unclassified);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, visits_with("\na.itm is not there\n"));
        expect_only_b_listed(result);
        struct stat st {};
        EXPECT_EQ(::lstat(path("a.itm").c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the swap did not happen";
    }
}

// An item removed after the listing named it is not located; that is the
// item's own state, not a failure of the run.
TEST_F(faults_test, item_removed_after_the_listing_is_not_located) {
    const run_result result = run_listing_with("vanish", "a.itm");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, visits_with("Problem locating file!\n"));
    expect_only_b_listed(result);
    EXPECT_FALSE(file_exists(path("a.itm")));
}

// With standard input, output and error closed at start, console text
// must never land in an output that took one of their numbers, whether the
// null device can be opened to hold their places or not: the three stay
// held to the end. The not-an-ear message is printed while a page is open.
TEST_F(faults_test, closed_console_never_leaks_into_a_page) {
    if (std::getenv("EARS_TEST_RUNNER") != nullptr)
        GTEST_SKIP() << "a wrapper (valgrind) keeps the console streams for itself";
    put("b.itm", item_bytes({"Sword", 20, 9, false}));
    for (const bool null_device : {true, false}) {
        SCOPED_TRACE(null_device ? "the null device holds the places"
                                 : "the null device cannot be opened");
        run_options options;
        options.closed_input = true;
        options.closed_console = true;
        options.env = fault_env("none", "");
        if (!null_device) options.env.push_back("EARS_FAULT_NO_NULL=1");
        const std::string report = root + "/held";
        options.env.push_back("EARS_FAULT_REPORT=" + report);
        const run_result result = run(program::earpages, dir, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(read_file(report), "012") << "standard descriptors still open at the end";
        expect_page(read_file(path("ears_zek1.htm")),
                    page_header(1) + page_row(1, "Brakk", "Warrior", "war_ear.gif", 37) +
                        page_footer(1, false),
                    result);
    }
}

// An output name that is a FIFO which the run cannot remove: the run ends
// at once with the creation failure message, and never waits for a reader.
class output_fifo_test : public posix_modes_test<>,
                         public ::testing::WithParamInterface<program> {};

TEST_P(output_fifo_test, that_cannot_be_removed_ends_the_run_promptly) {
    const bool earlist = GetParam() == program::earlist;
    const std::string output = earlist ? "ears_dir.txt" : "ears_zek1.htm";
    put("a.itm", item_bytes({"Brakk", 20, 37, true}));
    ASSERT_EQ(::mkfifo(path(output).c_str(), 0666), 0);
    run_options options;
    options.unprivileged = true;
    options.input = "\n";
    ::chmod(dir.c_str(), 0755);  // nobody may remove entries here
    const auto start = std::chrono::steady_clock::now();
    const run_result result = run(GetParam(), dir, options);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(result.status, 1);
    const std::string failure = "\n unable to create ears file: " + output + "\n";
    EXPECT_EQ(result.err, earlist ? LISTING_PROMPT + failure
                                  : PAGES_START + PAGES_PROMPT + "Opening ears_zek1.htm\n" + failure);
    struct stat st {};
    EXPECT_EQ(::lstat(path(output).c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

INSTANTIATE_TEST_SUITE_P(both_programs, output_fifo_test,
                         ::testing::Values(program::earlist, program::earpages),
                         [](const ::testing::TestParamInfo<program>& param) {
                             return std::string(param.param == program::earlist ? "earlist"
                                                                                : "earpages");
                         });

// Another process holds a lease on an item (as a file server's oplock or
// an NFS delegation does) and gives it up a second after the run asks for
// it: the open waits for it, and the item is listed. Then, while the run
// waits, the holder takes a lease on the listing too: that open waits as
// well.
TEST_F(faults_test, leases_of_other_processes_are_waited_for) {
    ASSERT_EQ(::unlink(path("b.itm").c_str()), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const std::string item = path("a.itm"), listing = path("ears_dir.txt");
    const pid_t holder = ::fork();
    if (holder == 0) {
        ::close(ready[0]);
        sigset_t io;
        sigemptyset(&io);
        sigaddset(&io, SIGIO);
        ::sigprocmask(SIG_BLOCK, &io, nullptr);  // the lease break is awaited below
        const int fd = ::open(item.c_str(), O_RDONLY);
        const char answer = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        const timespec limit {30, 0};
        if (answer != 'y' || ::sigtimedwait(&io, nullptr, &limit) != SIGIO) ::_exit(2);
        // The run is waiting for the item now, its listing closed.
        const int held = ::open(listing.c_str(), O_RDONLY);
        const bool listing_leased = held >= 0 && ::fcntl(held, F_SETLEASE, F_RDLCK) == 0;
        ::sleep(1);
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        ::sleep(1);
        if (held >= 0) ::fcntl(held, F_SETLEASE, F_UNLCK);
        ::_exit(listing_leased ? 0 : 3);
    }
    ::close(ready[1]);
    char answer = 'n';
    (void)!::read(ready[0], &answer, 1);
    ::close(ready[0]);
    if (answer != 'y') {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        GTEST_SKIP() << "this file system takes no leases";
    }
    const auto start = std::chrono::steady_clock::now();
    const run_result result = run(program::earlist, dir);
    const auto took = std::chrono::steady_clock::now() - start;
    int status = -1;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the holder saw no lease break, or could not lease the listing";
    EXPECT_GE(took, std::chrono::milliseconds(1500)) << "the run did not wait for the leases";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "Working on a.itm\n");
    expect_listing(read_file(listing), listing_line(1, "a.itm", "Brakk", "Warrior", 37), result);
}

}  // namespace
}  // namespace ears_test
