// earlist run for real in fresh directories; files and console compared
// byte for byte.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "support.h"

namespace ears_test {
namespace {

const std::string& PROMPT = LISTING_PROMPT;
const std::string& NO_ITEMS = LISTING_NO_ITEMS;

class earlist_test : public temp_dir_test {};

TEST_F(earlist_test, lists_every_item_file_in_listing_order) {
    struct entry {
        std::string file;
        std::string bytes;
        std::string name, class_name;
        int level;
    };
    std::string shifted = item_bytes({"Shifty", 19, 2, true});
    // Inserting the CR at offset 10 grows the file by one byte, and the byte that moves to 11 is
    // then overwritten by the LF.
    shifted.insert(10, "\r");  // CR LF at 10/11: every field one byte further in
    shifted[11] = '\n';
    const entry entries[] = {
        {"sorc.itm", item_bytes({"Morgana", 19, 40, true}), "Morgana", "Sorcerer", 40},
        {"war.ITM", BRAKK.bytes(), "Brakk", "Warrior", 37},
        {"rogue.Itm", SLY.bytes(), "Sly", "Rogue", 12},
        {"plate.itm", item_bytes({"Tank", 22, 50, true}), "Tank", "Unknown", 50},
        {"odd.itm", item_bytes({"Oddball", 99, 0x80, true}), "Oddball", "Unknown", -128},
        {"sword.itm", item_bytes({"Longsword", 20, 0xFF, false}), "Longsword", "Warrior", -1},
        {"long.itm", item_bytes({"ExactlyEighteenChr", 20, 1, true}), "ExactlyEighteenChr",
         "Warrior", 1},
        {"noname.itm", item_bytes({"", 21, 3, true}), "", "Rogue", 3},
        {"short.itm", std::string("abc"), "", "Unknown", 0},
        {"shifted.itm", shifted, "Shifty", "Sorcerer", 2},
        {".itm", item_bytes({"Dotty", 19, 9, true}), "Dotty", "Sorcerer", 9},
    };
    // Maps each file name to its entry, so that the lines can be built in whatever order the
    // program reports rather than in table order; the pointers point into entries, which outlives
    // the map.
    std::map<std::string, const entry*> by_file;
    for (const entry& e : entries) {
        put(e.file, e.bytes);
        by_file[e.file] = &e;
    }
    // The files from here on get no line: empty.itm and eof.itm are still visited, while the names
    // whose extension is not exactly .itm (any letter case, as war.ITM and rogue.Itm show) are not
    // visited at all.
    put("empty.itm", "");
    put("eof.itm", "\x1A" + item_bytes({}));
    put("decoy.itmx", item_bytes({}));
    put("decoy.itm.bak", item_bytes({}));
    put("notes.txt", "x");

    // The program is run in dir with no arguments and no input.
    const run_result result = run(program::earlist, dir);
    EXPECT_EQ(result.status, 0);
    // Standard output stays empty when at least one item is found; compare NO_ITEMS in the
    // header-only test.
    EXPECT_EQ(result.out, "");

    // The visit order is read back from standard error, so the test does not depend on how the
    // directory happens to be sorted on disk.
    const std::vector<std::string> order = reported_order(result.err, dir);
    // The eleven table files plus empty.itm and eof.itm make 13 visits; the two decoys and
    // notes.txt must not be among them.
    ASSERT_EQ(order.size(), std::size(entries) + 2);
    std::string expected;
    int number = 1;
    for (const std::string& file : order) {
        const auto e = by_file.find(file);
        if (e == by_file.end()) continue;  // empty: no line, no number
        // Numbers run on without gaps, so a file skipped at 72 does not use up a number; for
        // example the third listed file gets 3 even if empty.itm came before it.
        expected += listing_line(number++, file, e->second->name, e->second->class_name, e->second->level);
    }
    expect_listing(read_file(path("ears_dir.txt")), expected, result);
    // Every visit is reported with no message, so the empty file, the file starting with 0x1A and
    // the short "abc" file are read without complaint.
    EXPECT_EQ(result.err, visits(order, {}));
}

TEST_F(earlist_test, entries_that_are_not_files_get_no_line_and_never_hang) {
    put("good.itm", item_bytes({"Good", 19, 1, true}));
    ASSERT_EQ(::mkdir(path("folder.itm").c_str(), 0755), 0);
    std::map<std::string, std::string> messages = {{"folder.itm", "\nfolder.itm is not there\n"}};
    // Under Wine, only the directory is left as a non-file entry, so folder.itm alone carries a
    // message.
    if (under_wine()) {
        // FIFOs, sockets and symbolic links do not exist on Windows.
        const run_result result = run(program::earlist, dir);
        EXPECT_EQ(result.status, 0);
        // The order is taken from err and then checked against err again, so this checks only the
        // form of each visit line and the folder message.
        EXPECT_EQ(result.err, visits(reported_order(result.err, dir), messages));
        expect_listing(read_file(path("ears_dir.txt")),
                       listing_line(1, "good.itm", "Good", "Sorcerer", 1), result);
        return;
    }
    ASSERT_EQ(::mkfifo(path("pipe.itm").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("nowhere", path("dangling.itm").c_str()), 0);
    ASSERT_EQ(::symlink("loop.itm", path("loop.itm").c_str()), 0);
    // A link to a directory is treated like the directory itself, while alias.itm, a link to a
    // regular file, is listed as an item of its own.
    ASSERT_EQ(::symlink("folder.itm", path("todir.itm").c_str()), 0);
    ASSERT_EQ(::symlink("good.itm", path("alias.itm").c_str()), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = path("sock.itm");
    // sun_path must hold the path and its terminating NUL, so a temporary directory deep enough to
    // fill it stops the test here instead of binding a truncated name.
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    // bind creates sock.itm as a socket entry in the directory; the socket stays bound until after
    // the run.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const run_result result = run(program::earlist, dir);
    ::close(sock);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> order = reported_order(result.err, dir);
    messages.insert({
        {"pipe.itm", "\npipe.itm is not there\n"},
        {"sock.itm", "\nsock.itm is not there\n"},
        {"todir.itm", "\ntodir.itm is not there\n"},
        {"dangling.itm", "Problem locating file!\n"},
        {"loop.itm", "Problem locating file!\n"},
    });
    // Each non-file entry gets exactly its own message after its visit line, and every other entry
    // gets none.
    EXPECT_EQ(result.err, visits(order, messages));
    std::string expected;
    int number = 1;
    for (const std::string& file : order) {
        // good.itm and alias.itm each get a numbered line with the same fields, in the order they
        // were visited.
        if (file == "good.itm" || file == "alias.itm")
            expected += listing_line(number++, file, "Good", "Sorcerer", 1);
    }
    expect_listing(read_file(path("ears_dir.txt")), expected, result);
}

// Names outside any one code page, and a look-alike pair: every item is
// read from its own file, and its name is written as UTF-8, the same bytes
// on Linux and on Windows (in the listing and in console messages).
TEST_F(earlist_test, names_of_any_letters_are_listed_once_each_from_their_own_file) {
    const std::map<std::string, std::string> ears = {
        {"\xCE\xA9mega.itm", "Alice"},            // Greek capital omega
        {"Omega.itm", "Bob"},                        // its look-alike
        {"\xC5\x81ukasz.itm", "Carol"},            // Polish L with stroke
        {"caf\xC3\xA9.itm", "Dave"},               // accented Latin
        {"\xE6\x97\xA5\xE6\x9C\xAC.itm", "Eve"},  // CJK
    };
    for (const auto& [file, name] : ears) put(file, item_bytes({name, 20, 7, true}));
    // A directory with a non-ASCII name checks that the "is not there" message repeats those bytes
    // unchanged.
    const std::string not_a_file = "\xD0\x94ir.itm";  // Cyrillic De
    ASSERT_EQ(::mkdir(path(not_a_file).c_str(), 0755), 0);
    const run_result result = run(program::earlist, dir);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> order = reported_order(result.err, dir);
    EXPECT_EQ(result.err, visits(order, {{not_a_file, "\n" + not_a_file + " is not there\n"}}));
    std::string expected;
    int number = 1;
    for (const std::string& file : order) {
        if (file != not_a_file) expected += listing_line(number++, file, ears.at(file), "Warrior", 7);
    }
    // The count ends at 6 only if exactly the five files were listed, each once.
    EXPECT_EQ(number, 6);
    expect_listing(read_file(path("ears_dir.txt")), expected, result);
}

// Names that Windows takes for devices, and a name past 260 characters
// with its directory, are only ever the files of those names: seven ears.
// (On Linux they are plain names anyway; under Wine they test the Windows
// programs.)
TEST_F(earlist_test, names_of_devices_and_long_names_are_files) {
    const std::vector<std::string> files = {"aux.itm",  "con.itm",  "nul.itm",  "prn.itm",
                                            "lpt1.itm", "com1.itm", "plain.itm"};
    // Item i holds player "P" followed by i, so every line can be traced back to the file it was
    // read from.
    for (std::size_t i = 0; i < files.size(); ++i)
        put(files[i], item_bytes({"P" + std::to_string(i), 20, 7, true}));
    const run_result result = run(program::earlist, dir);
    EXPECT_EQ(result.status, 0);
    const std::vector<std::string> order = reported_order(result.err, dir);
    EXPECT_EQ(result.err, visits(order));
    std::string expected;
    int number = 1;
    for (const std::string& file : order) {
        // The position in files gives the expected player number; a reported name that is not in
        // files yields files.size() here and so a player that cannot match.
        const auto at = std::find(files.begin(), files.end(), file) - files.begin();
        expected += listing_line(number++, file, "P" + std::to_string(at), "Warrior", 7);
    }
    // Seven lines, one for each device-like or plain name.
    EXPECT_EQ(number, 8);
    expect_listing(read_file(path("ears_dir.txt")), expected, result);
}

// A name that makes the full path longer than 260 characters (Windows'
// old limit) is read like any other.
TEST_F(earlist_test, item_whose_full_path_is_past_260_characters_is_read) {
    // 240 x's plus ".itm" make a 244-character name, so any directory prefix takes the full path
    // past 260.
    const std::string name = std::string(240, 'x') + ".itm";
    put(name, item_bytes({"Deep", 21, 3, true}));
    const run_result result = run(program::earlist, dir);
    EXPECT_EQ(result.status, 0);
    // The only output on standard error is the single visit line, with no message about the path.
    EXPECT_EQ(result.err, "Working on " + name + "\n");
    expect_listing(read_file(path("ears_dir.txt")), listing_line(1, name, "Deep", "Rogue", 3),
                   result);
}

// Left out under a wrapper (Wine, valgrind), which keeps the console
// streams for itself (e2e_main.cpp).
TEST_F(earlist_test, closed_console_streams_never_leak_into_the_listing) {
    put("a.itm", BRAKK.bytes());
    put("b.itm", "");
    ASSERT_EQ(::mkdir(path("c.itm").c_str(), 0755), 0);  // a message on each visit
    run_options options;
    // Standard input and both console streams are closed before the program starts, so any
    // descriptor the program opens may take one of their numbers.
    options.closed_input = true;
    options.closed_console = true;
    const run_result result = run(program::earlist, dir, options);
    EXPECT_EQ(result.status, 0);
    // Only a.itm gives a line, even though b.itm and c.itm each make the program try to write a
    // message to the closed console.
    expect_listing(read_file(path("ears_dir.txt")),
                   listing_line(1, "a.itm", BRAKK), result);
}

// The only file does not end in .itm, so no visit is reported.
TEST_F(earlist_test, no_item_file_leaves_the_header_only) {
    put("readme.txt", "not an item");
    const run_result result = run(program::earlist, dir);
    EXPECT_EQ(result.status, 0);
    // Standard output gets the no-items text while standard error stays empty, and the listing is
    // written anyway with no item lines.
    EXPECT_EQ(result.out, NO_ITEMS);
    EXPECT_EQ(result.err, "");
    expect_listing(read_file(path("ears_dir.txt")), "", result);
}

TEST_F(earlist_test, existing_listing_is_announced_waited_for_and_replaced) {
    struct prompt_case {
        const char* what;
        std::string input;
        bool closed;
    };
    // The prompt must not block in any of these cases: a blank line, any other line, end of input,
    // or no input stream at all.
    const prompt_case cases[] = {
        {"answered with Enter", "\n", false},
        {"answered with a line", "yes please\n", false},
        {"input at end of file", "", false},
        {"input closed", "", true},
    };
    for (const prompt_case& c : cases) {
        SCOPED_TRACE(c.what);
        // The old listing is rewritten on every pass, so each case again starts with an existing
        // listing that makes the prompt appear.
        put("ears_dir.txt", "OLD LINE THAT MUST GO\r\n");
        ::chmod(path("ears_dir.txt").c_str(), 0600);
        put("a.itm", BRAKK.bytes());
        run_options options;
        options.input = c.input;
        options.closed_input = c.closed;
        const run_result result = run(program::earlist, dir, options);
        if (!under_wine()) {
            // Removed and created again: the creation mode, not the old one.
            struct stat st {};
            ASSERT_EQ(::stat(path("ears_dir.txt").c_str(), &st), 0);
            // The umask can be read only by setting it, so it is set to 0 and then restored to its
            // old value on the next line.
            const mode_t mask = ::umask(0);
            ::umask(mask);
            // The mode is 0664 minus the umask, not the 0600 given to the old file; for example,
            // with umask 022 the mode is 0644.
            EXPECT_EQ(st.st_mode & 0777, 0664 & ~mask);
        }
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        // The prompt is written before the first visit line, and input that is left unread adds
        // nothing to either stream.
        EXPECT_EQ(result.err, PROMPT + "Working on a.itm\n");
        expect_listing(read_file(path("ears_dir.txt")),
                       listing_line(1, "a.itm", BRAKK), result);
    }
}

// With no items at all, the prompt still appears, so the old listing is dealt with before any
// search for items.
TEST_F(earlist_test, prompt_comes_before_the_search) {
    put("ears_dir.txt", "old\r\n");
    run_options options;
    options.input = "\n";
    const run_result result = run(program::earlist, dir, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, NO_ITEMS);
    EXPECT_EQ(result.err, PROMPT);
    // The old listing is replaced by a header-only one, even though no item was found.
    expect_listing(read_file(path("ears_dir.txt")), "", result);
}

TEST_F(earlist_test, other_arguments_run_normally) {
    put("a.itm", BRAKK.bytes());
    // None of these arguments is a recognised option: every run lists a.itm just as a run without
    // arguments does.
    for (std::vector<std::string> args : {std::vector<std::string>{"-R"}, {"//?"}, {"/h"},
                                          {"help"}, {"-R", "-h"}, {"x", "-?"}}) {
        SCOPED_TRACE(args[0]);
        ::unlink(path("ears_dir.txt").c_str());
        run_options options;
        // A new listing is expected each time, because the old one is unlinked before each run.
        options.args = args;
        const run_result result = run(program::earlist, dir, options);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Working on a.itm\n");
        expect_listing(read_file(path("ears_dir.txt")),
                       listing_line(1, "a.itm", BRAKK), result);
    }
}

// These run as an unprivileged user, so that file modes bind.
using earlist_permissions_posix_test = posix_modes_test<>;

TEST_F(earlist_permissions_posix_test, listing_that_can_be_neither_removed_nor_opened) {
    put("a.itm", item_bytes({}));
    // Mode 0444 on an old listing that cannot be removed leaves the program no way to write it.
    const run_result result =
        run(program::earlist, dir, locked_old_output(dir, "ears_dir.txt", "OLD\r\n", 0444));
    // The run fails with status 1 after the prompt, and no visit line is written before the
    // failure.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, PROMPT + "\n unable to create ears file: ears_dir.txt\n");
    // The old bytes stay exactly as they were.
    EXPECT_EQ(read_file(path("ears_dir.txt")), "OLD\r\n");
}

TEST_F(earlist_permissions_posix_test, listing_that_cannot_be_removed_starts_empty_all_the_same) {
    put("a.itm", BRAKK.bytes());
    // Mode 0666 means the old file that cannot be removed can still be opened, and it must end up
    // holding only the new listing.
    const run_result result = run(
        program::earlist, dir,
        locked_old_output(dir, "ears_dir.txt", "OLD LINES THAT MUST NOT STAY\r\n", 0666));
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, PROMPT + "Working on a.itm\n");
    expect_listing(read_file(path("ears_dir.txt")),
                   listing_line(1, "a.itm", BRAKK), result);
}

// A listing that is a second name (a hard link) of a file outside the
// collection, which the user may write but not remove from the directory:
// it is opened, seen for what it is, and closed unwritten.
TEST_F(earlist_permissions_posix_test, listing_with_a_second_name_is_never_written) {
    put("a.itm", BRAKK.bytes());
    const std::string outside = root + "/outside.txt";
    write_file(outside, "NOT THE LISTING\r\n");
    ::chmod(outside.c_str(), 0666);
    // The helper sets up the locked directory first; its listing is then swapped for a hard link
    // to a file outside, so the name has a link count of 2.
    const run_options options = locked_old_output(dir, "ears_dir.txt", "", 0666);
    ASSERT_EQ(::unlink(path("ears_dir.txt").c_str()), 0);
    ASSERT_EQ(::link(outside.c_str(), path("ears_dir.txt").c_str()), 0);
    const run_result result = run(program::earlist, dir, options);
    // Finding a second name fails the run in the same way as a listing that cannot be opened.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, PROMPT + "\n unable to create ears file: ears_dir.txt\n");
    // The outside file keeps its bytes, so the program did not truncate it on open.
    EXPECT_EQ(read_file(outside), "NOT THE LISTING\r\n");
}

TEST_F(earlist_permissions_posix_test, unreadable_item_is_not_there_and_created_listing_is_0664) {
    // Mode 0 makes a.itm unreadable, and running unprivileged makes that mode apply.
    put("a.itm", item_bytes({}));
    ::chmod(path("a.itm").c_str(), 0);
    run_options options;
    options.unprivileged = true;
    const run_result result = run(program::earlist, dir, options);
    EXPECT_EQ(result.status, 0);
    // An unreadable item is visited and then reported as "is not there", like a directory.
    EXPECT_EQ(result.err, "Working on a.itm\n\na.itm is not there\n");
    expect_listing(read_file(path("ears_dir.txt")), "", result);
    struct stat st {};
    ASSERT_EQ(::stat(path("ears_dir.txt").c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0664 & ~mask);
}

// Links, FIFOs and consoles that only POSIX systems have.
using earlist_posix_test = posix_only_test<>;

// The listing name is a symbolic link into an existing directory, but its target file does not
// exist.
TEST_F(earlist_posix_test, dangling_listing_link_is_announced_and_replaced_by_a_file) {
    ASSERT_EQ(::mkdir((root + "/elsewhere").c_str(), 0777), 0);
    ASSERT_EQ(::symlink("../elsewhere/file", path("ears_dir.txt").c_str()), 0);
    put("a.itm", BRAKK.bytes());
    run_options options;
    options.input = "\n";
    const run_result result = run(program::earlist, dir, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, PROMPT + "Working on a.itm\n");
    struct stat st {};
    // lstat examines the name itself, so a remaining link would fail the S_ISREG check.
    ASSERT_EQ(::lstat(path("ears_dir.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    expect_listing(read_file(path("ears_dir.txt")),
                   listing_line(1, "a.itm", BRAKK), result);
    // The link was not followed: no file was created at its target.
    EXPECT_FALSE(file_exists(root + "/elsewhere/file"));
}

TEST_F(earlist_posix_test, console_that_cannot_be_written_never_changes_the_run) {
    struct sink_case {
        const char* what;
        // With full_device set the sink is /dev/full, where every write fails for lack of space;
        // otherwise it is a pipe whose read end is already closed.
        bool full_device;  // else a pipe whose reader has gone
        bool output, error;
    };
    const sink_case cases[] = {
        {"standard error a pipe without a reader", false, false, true},
        {"both streams a pipe without a reader", false, true, true},
        {"both streams a full device", true, true, true},
    };
    // Thirty items give many visit lines, so the program keeps writing to the failing stream
    // throughout the run; item i holds player "P" followed by i and level i.
    for (int i = 0; i < 30; ++i)
        put("e" + std::to_string(i) + ".itm", item_bytes({"P" + std::to_string(i), 20,
                                                          static_cast<unsigned char>(i), true}));
    for (const sink_case& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(path("ears_dir.txt").c_str());
        int sink = -1;
        if (c.full_device) {
            // /dev/full opens normally, so the failure shows up only when the program writes.
            sink = ::open("/dev/full", O_WRONLY);
        } else {
            int ends[2];
            ASSERT_EQ(::pipe(ends), 0);
            ::close(ends[0]);
            sink = ends[1];
        }
        ASSERT_GE(sink, 0);
        run_result result;
        // run() is not used, so the run's start and finish times are recorded here for
        // expect_listing.
        result.started = std::time(nullptr);
        // The three streams are standard input, output and error; an empty child_stream leaves
        // that stream at its default.
        const int pid = start_program(
            program::earlist, dir,
            {{}, c.output ? child_stream::of(sink) : child_stream{},
             c.error ? child_stream::of(sink) : child_stream{}});
        ::close(sink);
        result.status = wait_program(pid);
        result.finished = std::time(nullptr);
        EXPECT_EQ(result.status, 0);
        std::string expected;
        int number = 1;
        // Standard error is not captured here, so the expected order comes from item_order(dir)
        // and not from a visit report.
        for (const std::string& file : item_order(dir)) {
            // "e12.itm" without its first character reads as 12, because stoi stops at the dot.
            const int n = std::stoi(file.substr(1));
            expected += listing_line(number++, file, "P" + std::to_string(n), "Warrior", n);
        }
        expect_listing(read_file(path("ears_dir.txt")), expected, result);
    }
}

}  // namespace
}  // namespace ears_test
