/*
 * Helpers for the end-to-end tests: reading and writing files, starting the built programs as
 * child processes with chosen streams, environment and user, waiting for them within a hang bound,
 * and checking outputs whose date stamp must be a second of the run. Everything runs through
 * spawn_program; run and start_program shape its options, and wait_program or still_running follow
 * each start. temp_dir_test gives each test a root and a collection folder beneath it, and run
 * keeps the child's stdin, stdout and stderr files in that root, beside the items rather than
 * among them. The stamp checks take the stamp from the stored output, test it against the run's
 * started and finished times, then compare the rest byte for byte.
 */
#include "support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ears_test {

// A file that cannot be opened reads as empty, which wait_for_file_text relies on while the file
// is not yet written.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary and truncating: the bytes land exactly as given, with no line-end translation and nothing
// left of an earlier content.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// lstat, not stat: a link counts as present even when it dangles, and its target is never looked
// at.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The suffix is compared without case, so "A.ITM" counts; a name shorter than four characters
// never does.
static bool is_item_name(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".itm";
}

// Names come in readdir's order, unsorted; a folder that cannot be opened gives an empty list.
std::vector<std::string> item_order(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return names;
    while (const dirent* e = ::readdir(d)) {
        if (is_item_name(e->d_name)) names.emplace_back(e->d_name);
    }
    ::closedir(d);
    return names;
}

// Only the first visit carries the "Working on " prefix; later visits are lines that equal an item
// name exactly. For example, "Working on a.itm\nb.itm\n" gives {a.itm, b.itm}.
std::vector<std::string> reported_order(const std::string& err, const std::string& dir) {
    std::vector<std::string> names = item_order(dir);
    std::vector<std::string> order;
    std::size_t start = 0;
    while (start < err.size()) {
        std::size_t end = err.find('\n', start);
        if (end == std::string::npos) end = err.size();
        std::string line = err.substr(start, end - start);
        start = end + 1;
        const std::string working = "Working on ";
        if (order.empty() && line.compare(0, working.size(), working) == 0)
            line = line.substr(working.size());
        if (std::find(names.begin(), names.end(), line) != names.end()) order.push_back(line);
    }
    std::vector<std::string> sorted_order = order, sorted_names = names;
    std::sort(sorted_order.begin(), sorted_order.end());
    std::sort(sorted_names.begin(), sorted_names.end());
    // A non-fatal check that the lines name each item of the folder exactly once; the order is
    // returned either way.
    EXPECT_EQ(sorted_order, sorted_names) << "the run did not visit every item file once";
    return order;
}

// Builds the stderr text reported_order reads: "Working on " before the first name only, then each
// item's message after its line. Order {a, b} with messages {b: "X\n"} gives "Working on
// a\nb\nX\n".
std::string visits(const std::vector<std::string>& order,
                   const std::map<std::string, std::string>& messages) {
    std::string err;
    for (std::size_t i = 0; i < order.size(); ++i) {
        err += (i == 0 ? "Working on " : "") + order[i] + "\n";
        const auto m = messages.find(order[i]);
        if (m != messages.end()) err += m->second;
    }
    return err;
}

// Under Wine the order is learnt from a run of earlist rather than from readdir; Enter is given in
// case it asks before overwriting.
std::vector<std::string> program_order(const std::string& dir) {
    if (!under_wine()) return item_order(dir);
    const bool had_listing = file_exists(dir + "/ears_dir.txt");
    const std::string old = had_listing ? read_file(dir + "/ears_dir.txt") : "";
    run_options options;
    options.input = "\n";
    const run_result result = run(program::earlist, dir, options);
    // Puts back the listing it found, or removes the one the run made, so the caller's folder is
    // as it was.
    if (had_listing) write_file(dir + "/ears_dir.txt", old);
    else ::unlink((dir + "/ears_dir.txt").c_str());
    return reported_order(result.err, dir);
}

bool under_wine() {
    const char* runner = std::getenv("EARS_TEST_RUNNER");
    // Any runner whose text contains "wine" counts.
    return runner != nullptr && std::string(runner).find("wine") != std::string::npos;
}

std::string program_path(program which) {
    const char* var = which == program::earlist    ? "EARS_EARLIST"
                      : which == program::earpages ? "EARS_EARPAGES"
                                                   : "EARS_EARS";
    // The environment variable wins over the path fixed at build time; anything but earlist and
    // earpages is taken as EARS_EARS.
    if (const char* set = std::getenv(var)) return set;
    return which == program::earlist ? EARLIST_PATH : which == program::earpages ? EARPAGES_PATH : EARS_PATH;
}

std::string shown_program_name(const std::string& typed) {
    // Only an absolute path is changed under Wine: "/tmp/x" is shown as "Z:\tmp\x".
    if (!under_wine() || typed.empty() || typed[0] != '/') return typed;
    // Wine hands a Windows program its path as a Windows one, on drive Z:.
    std::string shown = "Z:" + typed;
    for (char& c : shown) {
        if (c == '/') c = '\\';
    }
    return shown;
}

namespace {

// The words of EARS_TEST_RUNNER (a wrapper such as "valgrind -q ..." or
// "wine"), split at spaces.
std::vector<std::string> runner_words() {
    std::vector<std::string> words;
    const char* runner = std::getenv("EARS_TEST_RUNNER");
    // An unset variable gives no words, so the program is run directly.
    std::istringstream in(runner != nullptr ? runner : "");
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The descriptor a standard stream of the child is to be taken from; -1
// leaves it closed.
int stream_source(const child_stream& stream, bool writing) {
    switch (stream.what) {
        case child_stream::kind::descriptor: return stream.fd;
        case child_stream::kind::closed: return -1;
        case child_stream::kind::null_device: break;
    }
    // Only this case opens a descriptor; spawn_program closes it in the parent once the child is
    // forked.
    return ::open("/dev/null", writing ? O_WRONLY : O_RDONLY);
}

}  // namespace

int spawn_program(program which, const std::string& dir, const spawn_options& options) {
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a child of a threaded process.
    std::vector<std::string> words;
    // The command line is built as: the setpriv prefix, then either the runner's words and the
    // program, or options.command in place of both, then options.args.
    if (options.unprivileged) {
        // As nobody, with no supplementary groups, so that file modes bind.
        words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    }
    if (options.command.empty()) {
        for (const std::string& word : runner_words()) words.push_back(word);
        words.push_back(options.program_name.empty() ? program_path(which) : options.program_name);
    } else {
        for (const std::string& word : options.command) words.push_back(word);
    }
    for (const std::string& a : options.args) words.push_back(a);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    std::vector<std::string> settings = options.env;
    std::vector<char*> env_changes;
    // putenv adds these settings to the inherited environment rather than replacing it; the
    // strings are copies the child keeps until exec.
    for (std::string& setting : settings) env_changes.push_back(&setting[0]);
    const int sources[3] = {stream_source(options.streams.in, false),
                            stream_source(options.streams.out, true),
                            stream_source(options.streams.err, true)};

    const pid_t pid = ::fork();
    // A failed fork returns -1 here too, after the null devices are closed.
    if (pid != 0) {
        // The null devices opened here are ours to close; the caller's
        // descriptors stay the caller's.
        const child_stream* streams[3] = {&options.streams.in, &options.streams.out,
                                          &options.streams.err};
        for (int i = 0; i < 3; ++i) {
            if (sources[i] >= 0 && streams[i]->what == child_stream::kind::null_device)
                ::close(sources[i]);
        }
        return pid;
    }
    // In the child. Each source moves above the standard numbers first, so
    // that placing one never closes another.
    int high[3];
    // If stderr's source were descriptor 1, placing stdout there first would overwrite it; copies
    // at 10 or above keep every source intact while the three are placed.
    for (int i = 0; i < 3; ++i) high[i] = sources[i] >= 0 ? ::fcntl(sources[i], F_DUPFD, 10) : -1;
    for (int i = 0; i < 3; ++i) {
        if (high[i] >= 0) ::dup2(high[i], i);
        else ::close(i);
    }
    // This also closes the high copies and any descriptor the test process left open, so the child
    // holds only 0 to 2.
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // 126 tells a failed chdir from a failed exec, which leaves 127.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    for (char* setting : env_changes) ::putenv(setting);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

run_result run(program which, const std::string& dir, const run_options& options) {
    run_result result;
    // Stream files go in the collection's parent, so no run ever lists them among the items.
    const std::string base = dir + "/../";
    const std::string out = base + "stdout", err = base + "stderr", in = base + "stdin";
    write_file(in, options.input);

    spawn_options spawn = options;
    if (options.unprivileged) {
        // The build tree may lie where the unprivileged user cannot reach:
        // run a copy from the test's own directory.
        const std::string copy = base + (which == program::earlist    ? "earlist"
                                         : which == program::earpages ? "earpages"
                                                                      : "ears");
        // A fresh copy on every unprivileged run, beside the collection, which SetUp made 0777.
        write_file(copy, read_file(program_path(which)));
        ::chmod(copy.c_str(), 0755);
        spawn.program_name = copy;
    }
    // With closed_input or closed_console the child gets those streams closed, not the null
    // device.
    const int in_fd = options.closed_input ? -1 : ::open(in.c_str(), O_RDONLY);
    const int out_fd = options.closed_console ? -1 : ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = options.closed_console ? -1 : ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const auto stream = [](int fd) { return fd >= 0 ? child_stream::of(fd) : child_stream::none(); };
    spawn.streams = {stream(in_fd), stream(out_fd), stream(err_fd)};

    // started and finished bracket the run for the date stamp checks; a stamp is allowed any
    // second between them.
    result.started = std::time(nullptr);
    const int pid = spawn_program(which, dir, spawn);
    for (const int fd : {in_fd, out_fd, err_fd}) {
        if (fd >= 0) ::close(fd);
    }
    // A hang or a death by signal gives -1.
    result.status = wait_program(pid, 60);
    result.finished = std::time(nullptr);
    result.out = read_file(out);
    result.err = read_file(err);
    return result;
}

// No runner words, arguments or environment changes are passed, only the three streams.
int start_program(program which, const std::string& dir, const child_streams& streams) {
    spawn_options options;
    options.streams = streams;
    return spawn_program(which, dir, options);
}

namespace {

// A bound that tells a hang, never a speed: a wrapper (valgrind, Wine)
// runs a program many times slower, and a busy machine slower still.
std::chrono::steady_clock::time_point hang_deadline(int timeout_seconds) {
    // Any runner set, valgrind or Wine, stretches the bound tenfold.
    const int factor = std::getenv("EARS_TEST_RUNNER") != nullptr ? 10 : 1;
    return std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds * factor);
}

}  // namespace

int wait_program(int pid, int timeout_seconds) {
    const auto deadline = hang_deadline(timeout_seconds);
    int status = 0;
    // Polls every 5 ms instead of blocking, so that the deadline can be enforced.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end within its bound (" << timeout_seconds << " s, ten times that under a wrapper)";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool still_running(int pid) {
    siginfo_t info {};
    // WNOWAIT leaves the child unreaped, so a later wait_program still gets its status; si_pid
    // stays 0 while the child has not exited.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

std::string link_to_outside_file(const std::string& root, const std::string& link) {
    const std::string target = root + "/outside/target";
    ::mkdir((root + "/outside").c_str(), 0777);
    write_file(target, "TARGET\r\n");
    ::chmod(target.c_str(), 0666);
    // The target is relative, so the link reaches root/outside/target only from a folder directly
    // below root, such as the collection.
    EXPECT_EQ(::symlink("../outside/target", link.c_str()), 0);
    return target;
}

double cpu_seconds(int pid) {
    // Fields 14 and 15 of /proc/PID/stat, after the name in parentheses:
    // user and system time in clock ticks.
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    // The name may hold spaces or parentheses, so fields are counted after the last ')'; +2 skips
    // the ") ". The first field read there is field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) ticks += std::stod(field);
    }
    // For example, 30 user and 10 system ticks at 100 ticks a second give 0.4 s.
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

run_result run_answering_late(program which, const std::string& dir, const std::string& prompt,
                              const std::string& output, const std::string& old) {
    run_result result;
    int input[2];
    // The read end is non-blocking, so a program that keeps polling an empty input would burn
    // processor time and fail the check below.
    if (::pipe(input) != 0 || ::fcntl(input[0], F_SETFL, O_NONBLOCK) != 0) {
        ADD_FAILURE() << "no pipe for standard input";
        return result;
    }
    const std::string err_file = dir + "/../stderr";
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    result.started = std::time(nullptr);
    const int pid = start_program(which, dir,
                                  {child_stream::of(input[0]), {}, child_stream::of(err)});
    ::close(input[0]);
    ::close(err);
    EXPECT_TRUE(wait_for_file_text(err_file, prompt)) << "no prompt came";
    // The wait is a real one: the process sleeps, it does not spin. (A
    // wrapper such as valgrind stands between, so only the program itself
    // is measured.)
    const bool measured = std::getenv("EARS_TEST_RUNNER") == nullptr;
    const double cpu_before = measured ? cpu_seconds(pid) : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(measured ? 1000 : 300));
    if (measured) {
        EXPECT_LT(cpu_seconds(pid) - cpu_before, 0.2) << "the prompt spun the processor";
    }
    EXPECT_TRUE(still_running(pid)) << "the prompt did not wait";
    // The old output must still be there, byte for byte, while the prompt waits.
    EXPECT_EQ(read_file(dir + "/" + output), old) << "the output changed before Enter";
    // Enter alone must end the wait; the input stays open meanwhile.
    EXPECT_EQ(::write(input[1], "\n", 1), 1);
    // The result carries stderr alone; nothing is read from stdout.
    result.status = wait_program(pid, 30);
    ::close(input[1]);
    result.finished = std::time(nullptr);
    result.err = read_file(err_file);
    return result;
}

bool wait_for_file_text(const std::string& path, const std::string& text, int timeout_seconds) {
    const auto deadline = hang_deadline(timeout_seconds);
    // The whole file must equal the text, not begin with it: once more is written, the wait can
    // only end at the deadline.
    while (read_file(path) != text) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int start_blocked_fifo_writer(const std::string& fifo) {
    // Returns -1 if the FIFO or the signalling pipe cannot be made.
    if (::mkfifo(fifo.c_str(), 0666) != 0) return -1;
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    // The child writes a byte before its open, so the parent knows it has reached the open and
    // will block there.
    if (pid == 0) {
        ::close(ready[0]);
        (void)!::write(ready[1], "w", 1);
        ::close(ready[1]);
        const int fd = ::open(fifo.c_str(), O_WRONLY);  // blocks until a reader opens
        ::_exit(fd >= 0 ? 0 : 1);
    }
    ::close(ready[1]);
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    // From the signal to the open is a few instructions; give it time to
    // block there.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return pid;
}

bool release_fifo_writer(int pid, const std::string& fifo) {
    // Checked before a reader exists, since opening one lets the writer's open complete and the
    // child exit.
    const bool blocked = still_running(pid);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    wait_program(pid, 10);
    if (reader >= 0) ::close(reader);
    return blocked;
}

std::vector<std::string> fault_env(const std::string& fault, const std::string& name) {
    // A sanitized program wants its runtime first among the libraries; the
    // fault library only passes calls on to it.
    return {"LD_PRELOAD=" FAULT_SHIM_PATH, "ASAN_OPTIONS=verify_asan_link_order=0",
            "EARS_FAULT=" + fault, "EARS_FAULT_NAME=" + name};
}

run_options locked_old_output(const std::string& dir, const std::string& name,
                              const std::string& old, unsigned mode) {
    // The old file gets the given mode, and the folder 0755 under the test's own user, so the
    // unprivileged run cannot make any file in it.
    write_file(dir + "/" + name, old);
    ::chmod((dir + "/" + name).c_str(), mode);
    ::chmod(dir.c_str(), 0755);
    run_options options;
    options.unprivileged = true;
    // Enter answers the overwrite prompt should one come.
    options.input = "\n";
    return options;
}

std::string listing_stamp_of(const std::string& stored, const run_result& result) {
    const std::string marker = "\r\nLast updated on ";
    const std::size_t at = stored.find(marker);
    // 26 is the 24 stamp characters plus the CRLF that must end them.
    if (at == std::string::npos || stored.size() < at + marker.size() + 26) {
        ADD_FAILURE() << "no date line in the listing";
        return "";
    }
    std::string stamp = stored.substr(at + marker.size(), 24);
    EXPECT_EQ(stored.substr(at + marker.size() + 24, 2), "\r\n");
    // Returned with LF, since the expected text is passed through crlf afterwards.
    stamp += "\n";
    expect_stamp_in_run(stamp, result);
    return stamp;
}

void expect_stamp_in_run(const std::string& stamp, const run_result& result) {
    // 25 is the 24-character stamp and its newline.
    ASSERT_EQ(stamp.size(), 25u) << stamp;
    // Wine keeps its own copy of the system time, which the Windows program
    // reads; it can be a second off the time this process reads.
    const std::time_t slack = under_wine() ? 1 : 0;
    // Each second from started to finished is formatted in local time and compared; under Wine one
    // second is allowed on each side.
    for (std::time_t t = result.started - slack; t <= result.finished + slack; ++t) {
        std::tm tm {};
        ::localtime_r(&t, &tm);
        char text[64];
        std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y\n", &tm);
        if (stamp == text) return;
    }
    ADD_FAILURE() << "date stamp '" << stamp << "' is not a second of the run";
}

// Compares a stored page with its expectation, after checking that its
// date stamp is a second of the run.
void expect_listing(const std::string& stored, const std::string& lines_lf,
                    const run_result& result) {
    // The stored stamp is put into the expected header, so it is checked only against the run's
    // times, not for an exact value.
    EXPECT_EQ(stored, crlf(listing_header(listing_stamp_of(stored, result)) + lines_lf));
}

void expect_settings_listing(const std::string& stored, const std::string& lines_lf,
                             const run_result& result) {
    EXPECT_EQ(stored, BYTE_ORDER_MARK + crlf(listing_header(listing_stamp_of(stored, result)) + lines_lf));
}

void expect_page(const std::string& stored, const std::string& expected_lf,
                 const run_result& result) {
    std::string expected = crlf(expected_lf);
    // The stored page must hold its stamp at the same offset as the placeholder in the
    // expectation, so the text before it must match in length.
    const std::size_t at = expected.find(STAMP);
    ASSERT_NE(at, std::string::npos);
    ASSERT_GE(stored.size(), at + 26);
    const std::string stamp = stored.substr(at, 24) + "\n";
    EXPECT_EQ(stored.substr(at + 24, 2), "\r\n");
    expect_stamp_in_run(stamp, result);
    // crlf turns the stamp's newline into CRLF so it lines up with the stored bytes.
    expected.replace(at, STAMP.size(), crlf(stamp));
    EXPECT_EQ(stored, expected);
}

void temp_dir_test::SetUp() {
    // mkdtemp makes the folder 0700; the chmod below lets an unprivileged run reach and write it.
    char pattern[] = "/tmp/ears-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    ASSERT_NE(made, nullptr);
    root = made;
    ::chmod(root.c_str(), 0777);
    dir = root + "/collection";
    ASSERT_EQ(::mkdir(dir.c_str(), 0777), 0);
    ::chmod(dir.c_str(), 0777);
}

void temp_dir_test::TearDown() {
    // root stays empty when SetUp failed before mkdtemp's result was kept.
    if (!root.empty()) remove_tree(root);
}

std::string chromium() { return find_tool("EARS_CHROMIUM", "chromium"); }

std::string chromium_dom(const std::string& work, const std::string& dir, const std::string& page,
                         const std::string& window_size) {
    const std::string dom_file = work + "/dom.html";
    const int dom = ::open(dom_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    spawn_options options;
    options.command = {chromium(), "--headless", "--no-sandbox", "--disable-gpu",
                       "--no-first-run", "--disable-background-networking",
                       "--disable-component-update", "--disable-sync",
                       "--virtual-time-budget=5000", "--user-data-dir=" + work + "/profile",
                       "--dump-dom", page.rfind("http://", 0) == 0 ? page : "file://" + page};
    // The window size goes right after the executable, before the other flags.
    if (!window_size.empty()) options.command.insert(options.command.begin() + 1, "--window-size=" + window_size);
    options.streams.out = child_stream::of(dom);
    // options.command replaces the program, so earpages is not run; dir only serves as the working
    // folder.
    const int pid = spawn_program(program::earpages, dir, options);
    ::close(dom);
    // Chromium gets a bound of 120 s, ten times that under a runner.
    EXPECT_EQ(wait_program(pid, 120), 0);
    return read_file(dom_file);
}

}  // namespace ears_test
