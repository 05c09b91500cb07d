// Helpers of the end-to-end tests: a fresh temporary directory per test,
// programs started by fork and exec (the real ones, under a runner where one
// is set, or any other), and checks of the files and streams they leave.
#pragma once

#include <gtest/gtest.h>

#include "expected_output.h"
#include "test_environment.h"

#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace ears_test {

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

// Names of the entries of `dir` that match *.itm, in the order the system
// lists them to this process.
std::vector<std::string> item_order(const std::string& dir);

// The order in which a run visited the item files, read from its standard
// error, and checked to hold every item name of `dir` once. The listing's
// order is the system's, so expectations follow what the program reports.
std::vector<std::string> reported_order(const std::string& err, const std::string& dir);

// The order the programs will see, learnt from a run of earlist (which
// leaves no file behind) where the programs see another system than the
// tests do.
std::vector<std::string> program_order(const std::string& dir);

struct run_result {
    int status = -1;
    std::string out;
    std::string err;
    std::time_t started = 0;
    std::time_t finished = 0;
};

enum class program { earlist, earpages, ears };

// The settings that preload the fault library into a program (see
// fault_shim.cpp): `fault` happens to the file `name`.
std::vector<std::string> fault_env(const std::string& fault, const std::string& name);

std::string program_path(program which);

// The standard error of a scan that visits `order`: "Working on" the first
// name, then each further name, each followed by its message in `messages`.
std::string visits(const std::vector<std::string>& order,
                   const std::map<std::string, std::string>& messages = {});

// What a standard stream of a started program is: the null device, left
// closed, or a descriptor of ours (a file, a pipe without a reader, input
// that is non-blocking: consoles a redirection cannot make).
struct child_stream {
    enum class kind { null_device, closed, descriptor };
    kind what = kind::null_device;
    int fd = -1;  // when a descriptor

    static child_stream of(int descriptor) { return {kind::descriptor, descriptor}; }
    static child_stream none() { return {kind::closed, -1}; }
};

struct child_streams {
    child_stream in, out, err;
};
int start_program(program which, const std::string& dir, const child_streams& streams);

// How a program is started: by fork and exec, never through a shell, in
// `dir`, through EARS_TEST_RUNNER where it is set.
struct spawn_options {
    std::vector<std::string> args;
    std::vector<std::string> env;  // NAME=value settings added for the program
    bool unprivileged = false;     // as nobody, through setpriv (uid and gid 65534, no groups)
    std::string program_name;      // how the program is typed; default its path
    child_streams streams;
    // Another program altogether (a browser, say), run as these words; the
    // test runner is not put before it.
    std::vector<std::string> command;
};

// How run() starts a program: as spawn_program does, with standard input
// from a file of `input` and the console into files, each or both closed
// instead where asked.
struct run_options : spawn_options {
    std::string input;            // standard input, when `closed_input` is false
    bool closed_input = false;    // standard input closed instead of a file
    bool closed_console = false;  // standard output and error closed
};

// Runs a program with `dir` as its current directory and waits for its end,
// killing it after 60 s.
run_result run(program which, const std::string& dir, const run_options& options = {});

// Chromium, as EARS_CHROMIUM names it or as found on PATH; empty when
// there is none.
std::string chromium();
// The DOM of `page` (a file's path, or an http:// address) after headless
// Chromium has loaded it (and run its scripts for up to a few seconds of
// virtual time), at `window_size` ("W,H") when given; its profile and the
// DOM's file under `work`, run in `dir`.
std::string chromium_dom(const std::string& work, const std::string& dir, const std::string& page,
                         const std::string& window_size = "");

// Starts a program and returns its pid.
int spawn_program(program which, const std::string& dir, const spawn_options& options);
// The exit status of a started program, or -1 when it ended by a signal or
// had to be killed after `timeout_seconds`.
int wait_program(int pid, int timeout_seconds = 60);
bool still_running(int pid);

// The processor time a running process has used so far, in seconds.
double cpu_seconds(int pid);

// Makes `link` a symbolic link to a file outside the collection, writable
// by all and holding "TARGET\r\n"; returns the file's path.
std::string link_to_outside_file(const std::string& root, const std::string& link);

// Runs a program whose standard input is a non-blocking pipe with nothing
// in it yet. Once its standard error holds `prompt`, checks that the run
// keeps waiting, without using the processor, and that `output` (a path in
// `dir`) still holds `old`, then sends Enter and waits for the end of the
// run.
run_result run_answering_late(program which, const std::string& dir, const std::string& prompt,
                              const std::string& output, const std::string& old);

// Waits until the file at `path` holds `text` exactly; false after
// `timeout_seconds`.
bool wait_for_file_text(const std::string& path, const std::string& text,
                        int timeout_seconds = 60);

// Makes a FIFO at `fifo` and starts a writer that blocks in its open until
// some reader opens the FIFO. Returns the writer's pid once it is about to
// block.
int start_blocked_fifo_writer(const std::string& fifo);
// Whether the writer was still blocked (no reader ever opened the FIFO);
// then lets it go and reaps it.
bool release_fifo_writer(int pid, const std::string& fifo);

// The name the program shows for itself when it is typed as `typed`.
std::string shown_program_name(const std::string& typed);

// True when the tests drive Windows executables under Wine.
bool under_wine();

// The date stamp on the "Last updated on" line of a stored listing (LF
// ended), checked to be a second of the run.
std::string listing_stamp_of(const std::string& stored, const run_result& result);

// Checks that `stamp` is a date stamp of a second between the run's start
// and end, in local time (give or take a second under Wine).
void expect_stamp_in_run(const std::string& stamp, const run_result& result);

// Compares a stored listing with its heading (the date stamp checked to be
// a second of the run) followed by `lines_lf` (LF line ends).
// The same for a listing made with settings (the programs' own texts),
// which begins with UTF-8's byte-order mark.
void expect_settings_listing(const std::string& stored, const std::string& lines_lf,
                             const run_result& result);
void expect_listing(const std::string& stored, const std::string& lines_lf,
                    const run_result& result);

// Compares a stored page with its expectation (LF line ends, STAMP for the
// date stamp), after checking that its date stamp is a second of the run.
void expect_page(const std::string& stored, const std::string& expected_lf,
                 const run_result& result);

class temp_dir_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The collection directory the program runs in.
    std::string dir;
    // Where a test may put files that are not part of the collection.
    std::string root;
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void put(const std::string& name, const std::string& bytes) { write_file(path(name), bytes); }
};

// Puts an old output file `name` with `mode` into `dir` and takes from the
// unprivileged user the right to create or remove entries there. Returns the
// options of a run as that user, which answers the overwrite prompt.
run_options locked_old_output(const std::string& dir, const std::string& name,
                              const std::string& old, unsigned mode);

// A fixture whose tests need POSIX features (file modes, links, FIFOs).
// Windows has none of them: a run under Wine leaves out every fixture named
// *_posix_test (e2e_main.cpp), so a fixture of this kind must be named so.
template <class Fixture = temp_dir_test>
class posix_only_test : public Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (under_wine()) GTEST_FAIL() << "a POSIX-only fixture must be named *_posix_test to be left out under Wine";
    }
};

// A fixture whose tests run the program as an unprivileged user through
// setpriv, so that file modes bind; that needs root.
template <class Fixture = temp_dir_test>
class posix_modes_test : public posix_only_test<Fixture> {
protected:
    void SetUp() override {
        posix_only_test<Fixture>::SetUp();
        if (this->IsSkipped() || this->HasFatalFailure()) return;
        EARS_REQUIRE_ROOT("setpriv drops to an unprivileged user");
    }
};

}  // namespace ears_test
