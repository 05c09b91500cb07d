// The real programs on a system that misbehaves: reads that fail, entries
// swapped or removed between the listing and the open, no null device,
// leases held by other processes, outputs that are FIFOs. Faults at the
// level of the system calls come from the preloaded fault library.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <regex>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "site_walk.h"
#include "support.h"

namespace ears_test {
namespace {

// The fault library works on the programs of this system only.
class faults_posix_test : public posix_only_test<> {
protected:
    void SetUp() override {
        posix_only_test<>::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        put("a.itm", BRAKK.bytes());
        put("b.itm", SLY.bytes());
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
                       listing_line(1, "b.itm", SLY), result);
    }

    // The console of a run that visits a.itm and b.itm, with `message`
    // after a.itm's name.
    std::string visits_with(const std::string& message) {
        return visits(order, {{"a.itm", message}});
    }
};

// An item that is there but cannot be read is no empty item: it is said,
// the scan goes on, and the run fails.
TEST_F(faults_posix_test, item_that_cannot_be_read_is_said_and_fails_the_run) {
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

TEST_F(faults_posix_test, page_row_that_cannot_be_read_is_said_and_fails_the_run) {
    run_options options;
    options.env = fault_env("read_error", "a.itm");
    const run_result result = run(program::earpages, dir, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, PAGES_START + "Opening ears_zek1.htm\n" +
                              visits_with("\na.itm could not be read\n") + "Closing ears_zek1.htm\n");
    expect_page(read_file(path("ears_zek1.htm")),
                page_header(1) + page_row(1, SLY) +
                    page_footer(1, false),
                result);
}

// What was opened is checked, not what was listed or looked up: an entry
// swapped for a FIFO right before its open is never read as an item,
// whether the listing called it a regular file, a link, or said nothing.
TEST_F(faults_posix_test, entry_swapped_for_a_fifo_before_its_open_is_not_read) {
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
        else put("a.itm", BRAKK.bytes());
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
TEST_F(faults_posix_test, item_removed_after_the_listing_is_not_located) {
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
// Left out under a wrapper (valgrind), which keeps the console streams for
// itself (e2e_main.cpp).
TEST_F(faults_posix_test, closed_console_never_leaks_into_a_page) {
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
                    page_header(1) + page_row(1, BRAKK) +
                        page_footer(1, false),
                    result);
    }
}

// An output name that is a FIFO which the run cannot remove: the run ends
// at once with the creation failure message, and never waits for a reader.
class output_fifo_posix_test : public posix_modes_test<>,
                         public ::testing::WithParamInterface<program> {};

TEST_P(output_fifo_posix_test, that_cannot_be_removed_ends_the_run_promptly) {
    const bool earlist = GetParam() == program::earlist;
    const std::string output = earlist ? "ears_dir.txt" : "ears_zek1.htm";
    put("a.itm", BRAKK.bytes());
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

INSTANTIATE_TEST_SUITE_P(both_programs, output_fifo_posix_test,
                         ::testing::Values(program::earlist, program::earpages),
                         [](const ::testing::TestParamInfo<program>& param) {
                             return std::string(param.param == program::earlist ? "earlist"
                                                                                : "earpages");
                         });

// A run's standard error without the lines that say it waits for a lease:
// whether a wait of about a second passes the second that makes it worth
// saying depends on the machine's load. The memory system's clock shows
// when it is said.
std::string without_waits(const std::string& err) {
    static const std::string waiting = "Waiting for another program to let go of ";
    std::string kept;
    for (std::size_t at = 0; at < err.size();) {
        const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
        if (err.compare(at, waiting.size(), waiting) != 0) kept += err.substr(at, end - at);
        at = end;
    }
    return kept;
}

// The machine's lease-break time held as it is set while a test relies on
// it: a shared lock on its file, which a test that shortens it (below)
// waits for, since the run's whole wait for leases is bounded by it.
class lease_break_time_as_set {
public:
    lease_break_time_as_set() : lock_(::open("/proc/sys/fs/lease-break-time", O_RDONLY | O_CLOEXEC)) {
        if (lock_ >= 0) ::flock(lock_, LOCK_SH);
    }
    ~lease_break_time_as_set() {
        if (lock_ >= 0) ::close(lock_);
    }
    lease_break_time_as_set(const lease_break_time_as_set&) = delete;
    lease_break_time_as_set& operator=(const lease_break_time_as_set&) = delete;

private:
    int lock_;
};

// Another process holds a lease on an item (as a file server's oplock or
// an NFS delegation does) and gives it up a second after the run asks for
// it: the open waits for it, and the item is listed. Then, while the run
// waits, the holder takes a lease on the listing too: that open waits as
// well.
TEST_F(faults_posix_test, leases_of_other_processes_are_waited_for) {
    const lease_break_time_as_set break_time;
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
        EARS_SKIP("this file system takes no leases");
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
    EXPECT_EQ(without_waits(result.err), "Working on a.itm\n");
    expect_listing(read_file(listing), listing_line(1, "a.itm", BRAKK), result);
}

// A failed write or close of an output is said, naming the file: a text
// that falls short once a unit, each field with its own message, a close
// (as a network file system reports a lost write-back) on its own.
// A neighbour who may write into the directory gives the output's name to a
// file outside it just before the run's open (a second name, a hard link)
// and takes the name away just after: the open must not land on that file.
// The run makes its output itself, so the name being taken is a creation
// failure, and the file outside keeps its bytes.
TEST_F(faults_posix_test, output_name_linked_to_an_outside_file_around_the_open_is_never_written) {
    const std::string outside = root + "/outside";
    write_file(outside, "NOT THE RUN'S\n");
    struct race_case {
        program which;
        const char* output;
        std::string err;
    };
    const race_case cases[] = {
        {program::earlist, "ears_dir.txt", "\n unable to create ears file: ears_dir.txt\n"},
        {program::earpages, "ears_zek1.htm",
         PAGES_START + "Opening ears_zek1.htm\n\n unable to create ears file: ears_zek1.htm\n"},
    };
    for (const race_case& c : cases) {
        SCOPED_TRACE(c.output);
        run_options options;
        options.env = fault_env("hard_link", c.output);
        options.env.push_back("EARS_FAULT_TARGET=" + outside);
        const run_result result = run(c.which, dir, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(read_file(outside), "NOT THE RUN'S\n");
        EXPECT_NE(::access(path(c.output).c_str(), F_OK), 0) << "nothing is left under the name";
    }
}

// A folder's files and their bytes, by their paths in it; the date stamps
// (which differ from run to run) as one word.
std::map<std::string, std::string> folder_state(const std::string& folder) {
    static const std::regex stamp("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(entry.path(), folder).string();
        state[name] = entry.is_regular_file() ? std::regex_replace(read_file(entry.path().string()), stamp, "STAMP")
                                              : "(folder)";
    }
    return state;
}

// What a visitor meets in the site's folder: from index.html and page 1,
// every page they can reach is whole, and every page and picture it names
// is there.
std::string site_problem(const std::string& www) {
    std::vector<std::string> ways_in = {"ears_zek1.htm"};
    if (file_exists(www + "/index.html")) ways_in.push_back("index.html");
    else if (!file_exists(www + "/ears_zek1.htm")) return "";
    return site_walk_problem(
        [&](const std::string& name) -> std::optional<std::string> {
            if (!file_exists(www + "/" + name)) return std::nullopt;
            return read_file(www + "/" + name);
        },
        ways_in);
}

// Killed at any one of its calls, a run with settings leaves a site a
// visitor can use: the earlier one, the new one, or whole pages of both
// side by side, every link and picture there, from index.html and page 1.
// Run again, it leaves the collection and its site as one clean run does:
// no picture or page cut short under its name, no part or kept old file
// left behind, no old page kept. Sites that shrink and one that grows; a
// site that grows is killed at every call of its publication, and at
// every 25th call of its many items before.
TEST_F(faults_posix_test, a_site_run_killed_at_any_call_is_made_whole_by_the_next) {
    struct killed_site {
        const char* what;
        program which;
        int old_pages;
        int ears;
        bool index;
        bool links = true;  // the file system gives second names
    };
    const killed_site sites[] = {
        {"earlist", program::earlist, 3, 2, false},
        {"earpages, 3 pages to 1", program::earpages, 3, 2, false},
        {"earpages, 3 pages to 1, with index.html", program::earpages, 3, 2, true},
        {"earpages, 1 page to 2, with index.html", program::earpages, 1, 201, true},
        {"ears site, 3 pages to 1, with views and a feed", program::ears, 3, 2, true},
        // Without second names, names exchange their files instead.
        {"earpages, 3 pages to 1, no second names", program::earpages, 3, 2, true, false},
        {"earpages, 1 page to 2, no second names", program::earpages, 1, 201, true, false},
    };
    // The calls of a run after its last item's: its publication, with room.
    constexpr long PUBLICATION_CALLS = 150;
    for (const killed_site& site : sites) {
        SCOPED_TRACE(site.what);
        const auto make_collection = [&](const std::string& folder) {
            std::filesystem::remove_all(folder);
            ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
            ASSERT_EQ(::mkdir((folder + "/www").c_str(), 0777), 0);
            write_file(folder + "/a.itm", BRAKK.bytes());
            write_file(folder + "/b.itm", SLY.bytes());
            for (int i = 2; i < site.ears; ++i)
                write_file(folder + "/e" + std::to_string(i) + ".itm", item_bytes({"E", 21, 1, true}));
            write_file(folder + "/ears.ini", std::string("order = name\noutput = www\ncounter =\n") +
                                                 (site.index ? "index = yes\n" : "") +
                                                 (site.which == program::ears ? "site_url = https://example.org/e/\n" : ""));
            // The times the views and the feed show, the same in every copy.
            for (const auto& item : std::filesystem::directory_iterator(folder)) {
                const timespec times[2] = {{1797206400, 0}, {1797206400, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, item.path().c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
            }
            // An earlier site, each page linking to the others.
            for (int page = 1; page <= site.old_pages; ++page) {
                std::string links;
                for (int other = 1; other <= site.old_pages; ++other) {
                    if (other != page) links += "<A HREF=\"ears_zek" + std::to_string(other) + ".htm\">x</A>";
                }
                write_file(folder + "/www/ears_zek" + std::to_string(page) + ".htm",
                           "<HTML>OLD PAGE " + links + "</HTML>\r\n");
            }
            if (site.index) write_file(folder + "/www/index.html", "<html><a href=\"ears_zek1.htm\">in</a></html>\r\n");
            write_file(folder + "/www/ears_dir.txt", "OLD LISTING\r\n");
        };
        run_options again;
        again.input = "\n";
        if (site.which == program::ears) again.args = {"site"};
        // Every run of the site on one file system: what it lacks, it lacks
        // throughout.
        const auto on_the_file_system = [&](run_options options) {
            if (site.links) return options;
            if (options.env.empty()) options.env = fault_env("none", "");
            options.env.push_back("EARS_FAULT_NO_LINKS=1");
            return options;
        };
        const std::string clean = root + "/clean";
        make_collection(clean);
        run_options counted = again;
        counted.env = fault_env("none", "");
        counted.env.push_back("EARS_FAULT_COUNT=" + root + "/calls");
        ASSERT_EQ(run(site.which, clean, on_the_file_system(counted)).status, 0);
        const long calls = std::stol(read_file(root + "/calls"));
        const std::map<std::string, std::string> expected = folder_state(clean);
        std::filesystem::remove_all(clean);
        int kills = 0;
        for (long call = 1; call <= calls; call += call < calls - PUBLICATION_CALLS ? 25 : 1) {
            SCOPED_TRACE("killed at call " + std::to_string(call));
            const std::string folder = root + "/killed";
            make_collection(folder);
            run_options killed = again;
            killed.env = fault_env("none", "");
            killed.env.push_back("EARS_FAULT_KILL_AT=" + std::to_string(call));
            ASSERT_EQ(run(site.which, folder, on_the_file_system(killed)).status, -1);
            ++kills;
            EXPECT_EQ(site_problem(folder + "/www"), "");
            const std::string listing = read_file(folder + "/www/ears_dir.txt");
            EXPECT_TRUE(listing == "OLD LISTING\r\n" || listing.find("Highest level") != std::string::npos)
                << listing;
            const run_result rerun = run(site.which, folder, on_the_file_system(again));
            EXPECT_EQ(rerun.status, 0) << rerun.err;
            const std::map<std::string, std::string> state = folder_state(folder);
            for (const auto& [name, bytes] : expected) {
                const auto found = state.find(name);
                EXPECT_TRUE(found != state.end() && found->second == bytes)
                    << name << (found == state.end() ? " is missing" : " differs");
            }
            for (const auto& entry : state) EXPECT_EQ(expected.count(entry.first), 1u) << entry.first << " is left";
            std::filesystem::remove_all(folder);
            if (HasFailure()) return;
        }
        EXPECT_GT(kills, 20);
    }
}

TEST_F(faults_posix_test, failed_writes_and_closes_of_an_output_are_said) {
    const std::string e = "\nerrno = 5\n";
    const auto said = [&](const std::string& what, const std::string& output) {
        return "\nError! " + what + " " + output + e;
    };
    const auto w = [&](const std::string& piece) {
        return said("writing " + piece + " to", "ears_dir.txt");
    };
    const std::string line_lost = w("ear_count_string") + w("text") + w("file_name") +
                                  w("offset_name") + w("offset_class") + w("offset_level");
    const std::string closing = said("closing", "ears_dir.txt");
    const std::string page_closing = said("closing", "ears_zek1.htm");
    struct fault_case {
        const char* what;
        program which;
        const char* fault;
        const char* output;
        std::string err;
        std::string stored;  // LF line ends
    };
    const fault_case cases[] = {
        {"every write to the listing fails", program::earlist, "write_error", "ears_dir.txt",
         w("text") + "Working on " + order[0] + "\n" + line_lost + order[1] + "\n" + line_lost,
         ""},
        {"every close of the listing fails", program::earlist, "close_error", "ears_dir.txt",
         closing + "Working on " + order[0] + "\n" + closing + order[1] + "\n" + closing, "*"},
        {"every close of the page fails", program::earpages, "close_error", "ears_zek1.htm",
         PAGES_START + "Opening ears_zek1.htm\n" + page_closing + "Working on " + order[0] +
             "\n" + page_closing + order[1] + "\n" + page_closing + "Closing ears_zek1.htm\n" +
             page_closing,
         "*"},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path(c.output).c_str());
        run_options options;
        options.env = fault_env(c.fault, c.output);
        const run_result result = run(c.which, dir, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
        if (c.stored.empty()) {
            EXPECT_EQ(read_file(path(c.output)), "");
        } else if (c.which == program::earlist) {
            std::string lines;
            for (std::size_t i = 0; i < order.size(); ++i) {
                const int n = static_cast<int>(i) + 1;
                lines += order[i] == "a.itm" ? listing_line(n, "a.itm", BRAKK)
                                             : listing_line(n, "b.itm", SLY);
            }
            expect_listing(read_file(path(c.output)), lines, result);
        } else {
            EXPECT_NE(read_file(path(c.output)).find("</HTML>\r\n"), std::string::npos);
        }
    }
}

// The lease-break time of the system, shortened for a test and put back
// as it was afterwards (it is the machine's own setting), also when the test
// fails and also when the test process is killed: a keeper process of its
// own session holds the old value and writes it back once the test's end
// of a pipe closes, however the test ended. The setting itself is locked
// meanwhile (flock on its file, held by the keeper too), so that a second
// test run on the machine waits, and reads the value as it was rather than
// as this run shortened it.
class shortened_lease_break_time {
public:
    explicit shortened_lease_break_time(int seconds) : lock_(::open(FILE_NAME, O_RDONLY | O_CLOEXEC)) {
        if (lock_ >= 0) ::flock(lock_, LOCK_EX);
        const std::string saved = read_file(FILE_NAME);
        int ends[2];
        if (saved.empty() || ::pipe2(ends, O_CLOEXEC) != 0) return;
        keeper_ = ::fork();
        if (keeper_ == 0) keep(saved, ends);
        ::close(ends[0]);
        if (keeper_ < 0) {
            ::close(ends[1]);
            return;
        }
        open_end_ = ends[1];
        write_file(FILE_NAME, std::to_string(seconds) + "\n");
    }
    ~shortened_lease_break_time() {
        if (open_end_ >= 0) ::close(open_end_);  // the keeper writes the old value back
        if (keeper_ > 0) ::waitpid(keeper_, nullptr, 0);
        if (lock_ >= 0) ::close(lock_);  // and with it the lock
    }
    shortened_lease_break_time(const shortened_lease_break_time&) = delete;
    shortened_lease_break_time& operator=(const shortened_lease_break_time&) = delete;

private:
    // In the child: out of the test's session, so that what stops the test
    // does not stop it, and with calls that are safe after a fork.
    [[noreturn]] static void keep(const std::string& saved, const int ends[2]) {
        ::setsid();
        ::close(ends[1]);
        char byte;
        while (::read(ends[0], &byte, 1) != 0 && errno == EINTR) {
        }
        const int fd = ::open(FILE_NAME, O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd >= 0) {
            (void)!::write(fd, saved.data(), saved.size());
            ::close(fd);
        }
        ::_exit(0);
    }

    static constexpr const char* FILE_NAME = "/proc/sys/fs/lease-break-time";
    int lock_;
    pid_t keeper_ = -1;
    int open_end_ = -1;  // the test's end of the pipe to the keeper
};

long monotonic_ms() {
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

double children_cpu_seconds() {
    rusage usage {};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// How a lease holder behaves once the run asks for its file.
enum class lease_plan {
    release_after_a_second,  // then tells how soon after that the output grew
    retake_at_once,          // every time, until the run is over
    swap_output_for_fifo,    // swaps the output for a FIFO it reads, then lets go
};

// Another process holding a write lease on a file, as a file server's
// client does. It tells 'y' once it holds the lease ('n' when the file
// system takes none), and what its plan reports after the run.
struct lease_holder {
    pid_t pid = -1;
    int from = -1;  // what the holder tells
    int to = -1;    // closed by the test when the run is over

    bool start(const std::string& file, lease_plan plan, const std::string& output = "") {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) return false;
        pid = ::fork();
        if (pid == 0) {
            ::close(up[0]);
            ::close(down[1]);
            hold(file, plan, output, up[1], down[0]);
        }
        ::close(up[1]);
        ::close(down[0]);
        from = up[0];
        to = down[1];
        char answer = 'n';
        if (::read(from, &answer, 1) != 1 || answer != 'y') {
            finish();
            return false;
        }
        return true;
    }

    // Tells the holder the run is over; what it reported, and its status.
    long finish(int* status = nullptr) {
        if (to >= 0) ::close(to);
        to = -1;
        long report = -1;
        if (from >= 0) {
            (void)!::read(from, &report, sizeof report);
            ::close(from);
        }
        from = -1;
        int st = 0;
        if (pid > 0) ::waitpid(pid, &st, 0);
        pid = -1;
        if (status != nullptr) *status = st;
        return report;
    }

private:
    [[noreturn]] static void hold(const std::string& file, lease_plan plan,
                                  const std::string& output, int up, int down) {
        sigset_t io;
        sigemptyset(&io);
        sigaddset(&io, SIGIO);
        ::sigprocmask(SIG_BLOCK, &io, nullptr);  // lease breaks are awaited below
        const int fd = ::open(file.c_str(), O_RDONLY);
        const char answer = fd >= 0 && ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0 ? 'y' : 'n';
        (void)!::write(up, &answer, 1);
        if (answer != 'y') ::_exit(2);
        const timespec limit {30, 0};
        long report = 0;
        if (plan == lease_plan::retake_at_once) {
            // Until the test closes its end: each break is answered by
            // letting go and taking the lease again at once.
            const timespec tick {0, 20 * 1000 * 1000};
            pollfd over {down, POLLIN, 0};
            while (::poll(&over, 1, 0) == 0) {
                if (::sigtimedwait(&io, nullptr, &tick) != SIGIO) continue;
                ::fcntl(fd, F_SETLEASE, F_UNLCK);
                ::fcntl(fd, F_SETLEASE, F_WRLCK);
                ++report;
            }
        } else {
            if (::sigtimedwait(&io, nullptr, &limit) != SIGIO) ::_exit(3);
            int reader = -1;
            struct stat before {};
            if (plan == lease_plan::swap_output_for_fifo) {
                ::unlink(output.c_str());
                ::mkfifo(output.c_str(), 0666);
                reader = ::open(output.c_str(), O_RDONLY | O_NONBLOCK);
            } else {
                ::sleep(1);
                ::stat(output.c_str(), &before);
            }
            const long released = monotonic_ms();
            ::fcntl(fd, F_SETLEASE, F_UNLCK);
            if (plan == lease_plan::release_after_a_second) {
                // The run goes on when the item's line lands in the output.
                report = -1;
                struct stat now {};
                while (monotonic_ms() - released < 10000) {
                    if (::stat(output.c_str(), &now) == 0 && now.st_size > before.st_size) {
                        report = monotonic_ms() - released;
                        break;
                    }
                    const timespec tick {0, 1000 * 1000};
                    ::nanosleep(&tick, nullptr);
                }
            }
            char over;
            (void)!::read(down, &over, 1);
            if (reader >= 0) {
                report = 0;
                char buffer[4096];
                for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;) report += n;
            }
        }
        (void)!::write(up, &report, sizeof report);
        ::_exit(0);
    }
};

// A lease given up a second after the run asked for the item lets the run
// in: the item is listed soon after the release. How soon (within one
// pause of the wait) is shown against the memory system's clock; here the
// limit leaves room for a loaded machine.
// a.itm alone, and a holder of a lease on it.
class lease_posix_test : public faults_posix_test {
protected:
    void SetUp() override {
        faults_posix_test::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_EQ(::unlink(path("b.itm").c_str()), 0);
    }
    // False when the file system takes no leases.
    bool hold_a_itm(lease_holder& holder, lease_plan plan) {
        return holder.start(path("a.itm"), plan, path("ears_dir.txt"));
    }
};

TEST_F(lease_posix_test, item_lease_given_up_lets_the_run_in_at_once) {
    const lease_break_time_as_set break_time;
    lease_holder holder;
    if (!hold_a_itm(holder, lease_plan::release_after_a_second))
        EARS_SKIP("this file system takes no leases");
    const run_result result = run(program::earlist, dir);
    const long went_on_after = holder.finish();
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(without_waits(result.err), "Working on a.itm\n");
    expect_listing(read_file(path("ears_dir.txt")),
                   listing_line(1, "a.itm", BRAKK), result);
    ASSERT_GE(went_on_after, 0) << "the holder saw no lease break, or no line after it";
    EXPECT_LT(went_on_after, 5000) << "the run did not go on after the release (ms)";
}

// An output swapped for a FIFO that has a reader, while the run waits for
// an item: the FIFO opens, but is seen for what it is and closed unwritten.
TEST_F(lease_posix_test, output_swapped_for_a_fifo_with_a_reader_is_never_written) {
    const lease_break_time_as_set break_time;
    lease_holder holder;
    if (!hold_a_itm(holder, lease_plan::swap_output_for_fifo))
        EARS_SKIP("this file system takes no leases");
    const run_result result = run(program::earlist, dir);
    EXPECT_EQ(holder.finish(), 0) << "the reader received bytes";
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(without_waits(result.err), "Working on a.itm\n\n unable to create ears file: ears_dir.txt\n");
    struct stat st {};
    EXPECT_EQ(::lstat(path("ears_dir.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the swap did not happen";
}

// The wait for a lease has an end: the lease-break time (shortened to 2 s
// here) and a second. A holder that takes its lease again at every break,
// or a file system that answers "busy" forever, keeps the run out no
// longer, and the wait costs next to no processor time. The exact bound is
// shown against the memory system's clock; the upper limits here only tell
// the shortened break time from the default 45 s, with room for a loaded
// machine.
TEST_F(lease_posix_test, wait_for_a_lease_ends_within_the_break_time) {
    EARS_REQUIRE_ROOT("the lease-break time is the machine's own setting");
    const shortened_lease_break_time shortened(2);
    const bool measured = std::getenv("EARS_TEST_RUNNER") == nullptr;
    const std::string line = listing_line(1, "a.itm", BRAKK);
    const auto timed = [&](program which, const run_options& options, double& cpu, long& took) {
        const double cpu_before = children_cpu_seconds();
        const long start = monotonic_ms();
        const run_result result = run(which, dir, options);
        took = monotonic_ms() - start;
        cpu = children_cpu_seconds() - cpu_before;
        return result;
    };
    {
        SCOPED_TRACE("the holder takes its lease again at once");
        lease_holder holder;
        if (!hold_a_itm(holder, lease_plan::retake_at_once))
            EARS_SKIP("this file system takes no leases");
        double cpu = 0;
        long took = 0;
        const run_result result = timed(program::earlist, {}, cpu, took);
        const long breaks = holder.finish();
        EXPECT_GT(breaks, 0) << "the holder saw no lease break";
        EXPECT_LT(took, 30000);
        if (result.status == 0) {
            EXPECT_EQ(without_waits(result.err), "Working on a.itm\n");
            expect_listing(read_file(path("ears_dir.txt")), line, result);
        } else {
            EXPECT_EQ(result.status, 1);
            EXPECT_EQ(without_waits(result.err), "Working on a.itm\n\na.itm could not be read\n");
            expect_listing(read_file(path("ears_dir.txt")), "", result);
        }
    }
    struct busy_case {
        const char* what;
        program which;
        const char* name;
        std::string err;
    };
    const busy_case cases[] = {
        {"an item whose open is busy forever", program::earlist, "a.itm",
         "Working on a.itm\nWaiting for another program to let go of a.itm\n\na.itm could not be "
         "read\n"},
        {"a listing whose open is busy forever", program::earlist, "ears_dir.txt",
         "Waiting for another program to let go of ears_dir.txt\n\n unable to create ears file: "
         "ears_dir.txt\n"},
        {"a page whose open is busy forever", program::earpages, "ears_zek1.htm",
         PAGES_START + "Opening ears_zek1.htm\nWaiting for another program to let go of "
                       "ears_zek1.htm\n\n unable to create ears file: ears_zek1.htm\n"},
    };
    for (const busy_case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path("ears_dir.txt").c_str());
        run_options options;
        options.env = fault_env("busy", c.name);
        double cpu = 0;
        long took = 0;
        const run_result result = timed(c.which, options, cpu, took);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, c.err);
        EXPECT_GE(took, 2900) << "the run did not wait for the lease";
        EXPECT_LT(took, 30000) << "the run waited past the bound";
        if (measured) {
            EXPECT_LT(cpu, 0.5) << "the wait spun the processor";
        }
    }
}

// ears site reads its items ahead in a second thread, yet says what one
// thread would: each item's trouble in its turn, in the run's order, the
// wait for a lease included (made and said by the run itself when the
// item's turn comes). Among 300 items, more than the run reads ahead, a
// FIFO, a link to nothing, a folder, and one item whose read fails or
// whose open is busy forever (the lease-break time shortened to 1 s).
TEST_F(lease_posix_test, items_read_ahead_are_said_in_their_turn) {
    EARS_REQUIRE_ROOT("the lease-break time is the machine's own setting");
    const shortened_lease_break_time shortened(1);
    const std::string folder = root + "/many";
    std::filesystem::create_directories(folder + "/site");
    for (int i = 0; i < 300; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ear%05d.itm", i);
        if (i == 50) ASSERT_EQ(::mkfifo((folder + "/" + name).c_str(), 0644), 0);
        else if (i == 120) ASSERT_EQ(::symlink("nowhere", (folder + "/" + name).c_str()), 0);
        else if (i == 200) ASSERT_EQ(::mkdir((folder + "/" + name).c_str(), 0755), 0);
        else write_file(folder + "/" + name, generated_ear(i).bytes());
    }
    const std::map<std::string, std::string> said = {
        {"ear00050.itm", "\near00050.itm is not there\n"},
        {"ear00120.itm", "\near00120.itm could not be found\n"},
        {"ear00200.itm", "\near00200.itm is not there\n"},
    };
    struct read_ahead_case {
        const char* fault;
        const char* order;
        std::string faulty_said;  // of ear00250.itm
    };
    const read_ahead_case cases[] = {
        {"read_error", "name", "\near00250.itm could not be read\n"},
        {"read_error", "directory", "\near00250.itm could not be read\n"},
        {"busy", "directory",
         "Waiting for another program to let go of ear00250.itm\n\near00250.itm could not be read\n"},
    };
    for (const read_ahead_case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + ", items by " + c.order);
        write_file(folder + "/ears.ini", std::string("owner = Vexa\noutput = site\norder = ") + c.order + "\n");
        std::vector<std::string> names = item_order(folder);
        if (std::string(c.order) == "name") std::sort(names.begin(), names.end());
        std::string expected;
        for (const std::string& name : names) {
            if (name == "ear00250.itm") expected += c.faulty_said;
            else if (said.count(name) != 0) expected += said.at(name);
        }
        expected += "Nothing published: the run failed; the site in site is as it was\n";
        run_options options;
        options.args = {"site"};
        options.env = fault_env(c.fault, "ear00250.itm");
        const run_result result = run(program::ears, folder, options);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, expected);
        EXPECT_TRUE(std::filesystem::is_empty(folder + "/site"));
    }
}

// A link is read only when it and its file have one owner: a neighbour's
// link to a file that is not theirs is not there, never read; the user's
// own link to their own file is read as before.
TEST_F(faults_posix_test, item_link_is_read_only_within_one_owner) {
    EARS_REQUIRE_ROOT("a link owned by another user is made with lchown");
    write_file(root + "/secret", item_bytes({"Secret", 19, 1, true}));
    ::chmod((root + "/secret").c_str(), 0644);
    ASSERT_EQ(::unlink(path("a.itm").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/secret").c_str(), path("a.itm").c_str()), 0);
    ASSERT_EQ(::lchown(path("a.itm").c_str(), 65534, 65534), 0);
    write_file(root + "/mine", item_bytes({"Mine", 20, 7, true}));
    ::unlink(path("b.itm").c_str());
    ASSERT_EQ(::symlink((root + "/mine").c_str(), path("b.itm").c_str()), 0);
    for (const bool unclassified : {false, true}) {
        SCOPED_TRACE(unclassified ? "listed unclassified" : "listed as links");
        ::unlink(path("ears_dir.txt").c_str());
        const run_result result = run_listing_with("none", "", unclassified);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, visits_with("\na.itm is not there\n"));
        expect_listing(read_file(path("ears_dir.txt")),
                       listing_line(1, "b.itm", "Mine", "Warrior", 7), result);
    }
}

}  // namespace
}  // namespace ears_test
