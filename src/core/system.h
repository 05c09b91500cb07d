// The operating system underneath both programs, as one interface with no
// behaviour of its own: the current directory's files, as descriptors, the
// console and the clock. Each system implements it beside its own platform code
// (system_posix.cpp, system_win32.cpp, chosen by the build); the tests put a
// file system in memory in its place. No system header shows through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/sys_result.h"

namespace ears {

// What the directory listing says of an entry, before anything is opened.
enum class entry_kind {
    regular,  // a regular file
    other,    // a directory, FIFO, socket or device
    unknown,  // a symbolic link, or the listing does not say
};

struct directory_entry {
    // The name as the system gives it, in a form that opens the same entry
    // again (on Windows, WTF-8, which also carries names that are not valid
    // UTF-16).
    std::string name;
    entry_kind kind = entry_kind::unknown;
    // The name as it is written into outputs and messages, when that
    // differs from `name` (on Windows, an unpaired surrogate shown as
    // U+FFFD); empty otherwise, which spares a copy per item.
    std::string shown_name;

    const std::string& shown() const { return shown_name.empty() ? name : shown_name; }
};

enum class listing_step { entry, end, failed };

// The entries of the current directory, one at a time, in the order the
// system lists them; memory use does not depend on their number.
class directory_listing {
public:
    virtual ~directory_listing() = default;
    // `failed` when the directory could not be listed (any further).
    virtual listing_step next(directory_entry& entry) = 0;
};

// How the open of an item file went. The item's own state (a name that
// leads nowhere; something that is not a regular file, or that its
// permissions keep from being read) is told apart from a failure of the
// system (no descriptors or memory left, an I/O error), which loses an ear
// and so fails the run.
enum class item_status { opened, missing, not_a_file, unreadable };

// The one rule from a failed lookup or open (its error number, as <cerrno>
// names them) to the item's state, shared by every system: the real ones
// and the one in memory that the tests use. Windows reads its own errors
// into these numbers first.
item_status item_status_of_error(int error_number);

// An item file opened for reading, or why it was not.
struct item_open {
    item_status status = item_status::missing;
    int error = 0;  // the error number of a failed lookup or open
    int fd = -1;    // the descriptor, when `status` is opened
};

// When an entry was last modified, to the full resolution the system
// keeps: seconds and nanoseconds since the system's own epoch. Only ever
// compared with another time of the same system.
struct file_time {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;

    bool operator<(const file_time& other) const {
        return seconds != other.seconds ? seconds < other.seconds : nanoseconds < other.nanoseconds;
    }
};

enum class console_stream { output, error };

struct local_time {
    int years_since_1900;
    int month;    // 0-11
    int day;      // 1-31
    int weekday;  // 0-6, Sunday first
    int hour;
    int minute;
    int second;
};

class system_interface {
public:
    virtual ~system_interface() = default;

    // The existence test of an output name: a success when the name is
    // taken, the failed lookup otherwise. A symbolic link counts as there,
    // whether or not it leads anywhere.
    virtual sys_result output_exists(const std::string& path) = 0;
    // Removes the name itself: a link is removed, never what it points to.
    virtual sys_result remove_file(const std::string& path) = 0;

    // The existence test and the read-only open of an item file in one
    // step. An entry that is not a regular file is never read, since a
    // FIFO or a device can have effects of its own; the open never blocks
    // on one, nor on a lease another process holds: that is answered at
    // once as EWOULDBLOCK (see lease_wait.h). The listing's word is used
    // to spare work: one listed as something else is turned away unopened,
    // and a link or an unclassified entry is looked up and opened only when
    // it leads to a regular file. A link is followed only to a file of the link's own
    // owner: a neighbour's link to someone else's file is not there.
    // Whatever was opened is checked again on the open descriptor, since
    // the entry may have been swapped since it was listed.
    virtual item_open open_item(const directory_entry& entry) = 0;

    // Opens for writing at the end of the file, creating it with mode 0664
    // less the creation mask; `truncate` empties an existing file first. A
    // name that is a symbolic link is never opened (the open fails), so no
    // run writes through a link to a file outside the current directory.
    // Anything but a regular file (a FIFO, with or without a reader; a
    // device) is closed unwritten and the open fails, and so is a file with
    // a second name (a hard link), which may lie outside the directory. A
    // lease that another process holds fails the open with EWOULDBLOCK.
    virtual sys_result open_output(const std::string& path, bool truncate) = 0;

    // Raw byte transfers, no translation.
    virtual sys_result read(int fd, void* buffer, std::size_t size) = 0;
    virtual sys_result write(int fd, const void* data, std::size_t size) = 0;
    virtual sys_result close(int fd) = 0;

    // The modification time of the entry itself (a link's own, not its
    // file's), into `time`; the failed lookup otherwise.
    virtual sys_result modification_time(const directory_entry& entry, file_time& time) = 0;

    // Opens the current directory for listing; null when it cannot be
    // listed at all (a directory one may enter but not read).
    virtual std::unique_ptr<directory_listing> list_directory() = 0;

    // Writes a whole message to the console. A console that cannot take it
    // (a pipe without a reader, a full device) loses it; the run goes on.
    virtual void write_console(console_stream stream, std::string_view text) = 0;
    // Waits for one line of standard input, or its end or a read error.
    // Input that is non-blocking and has nothing yet is waited for.
    virtual void wait_for_enter() = 0;

    virtual local_time now() = 0;

    // For waits on another process's lease: a clock that only goes
    // forward, in milliseconds; a pause; and how long an open may wait,
    // the system's lease-break time and a second.
    virtual std::int64_t monotonic_ms() = 0;
    virtual void pause_ms(int ms) = 0;
    virtual std::int64_t lease_wait_limit_ms() = 0;
};

// The system the process runs on. On first use it makes sure standard
// input, output and error are open (on the null device where they were
// closed, or on some other descriptor that is not an output when even that
// cannot be opened), so that no output file can take their place and
// receive console messages, and that a console whose reader has gone away
// turns writes into failures instead of ending the process.
system_interface& real_system();

}  // namespace ears
