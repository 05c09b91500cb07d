// The operating system underneath both programs: the current directory's
// files, the console and the clock. One source per system implements it
// (platform_posix.cpp, platform_win32.cpp); nothing else includes a system
// header, so the rest of the code reads the same everywhere.
#pragma once

#include <cstddef>
#include <string>

namespace ears::platform {

// Why an item file could not be opened: a name that is not there at all
// (or a link that leads nowhere) is told apart from one that exists but is
// not a readable regular file.
enum class item_open_result { opened, missing, not_openable };

// What the directory listing says of an entry, before anything is opened.
enum class entry_kind {
    regular,  // a regular file
    other,    // a directory, FIFO, socket or device: never opened
    unknown,  // a symbolic link, or the listing does not say
};

// Opens an existing regular file read-only. An entry that is not a regular
// file is never opened, since opening a FIFO or a device can have effects
// of its own (a FIFO's blocked writer is released); the open never blocks.
// Returns a descriptor, or -1 with `result` saying why. `kind` passes on the
// listing's word: a listed regular file is opened at once, one listed as
// something else is turned away unopened, and a link or an unclassified
// entry is looked up first and opened only when it leads to a regular file.
int open_item(const char* name, entry_kind kind, item_open_result& result);

// Opens for writing at the end of the file, creating it with mode 0664 less
// the creation mask; `truncate` empties an existing file first. A name that
// is a symbolic link is never opened: the open fails, so no run ever writes
// through a link to a file outside the current directory.
int open_output(const char* path, bool truncate);

// Whether an output name is taken. A symbolic link counts as there, whether
// or not it leads anywhere.
bool exists(const char* path);
// Removes the name itself; a link is removed, never what it points to.
void remove_file(const char* path);

// Raw byte transfers, no translation. -1 on failure with errno set.
long read_file(int fd, void* buffer, std::size_t size);
long write_file(int fd, const void* data, std::size_t size);
// Called after a read or write on `fd` failed. When it failed only because
// the descriptor is non-blocking and not ready yet, waits until it is and
// returns true, so the caller tries again; otherwise returns false.
bool await_ready(int fd, bool writing);
// 0 on success, -1 when the system reports an error for the close.
int close_file(int fd);

// Enumerates the current directory's entry names, one at a time, in the
// order the system lists them; memory use does not depend on their number.
// A directory that cannot be listed gives a listing whose first step fails.
struct directory_listing;
directory_listing* open_listing();
enum class listing_step { entry, end, failed };
// The next entry's name and what the listing says it is; `end` when there
// is none, `failed` when the system could not go on with the listing.
listing_step next_entry(directory_listing* listing, std::string& name, entry_kind& kind);
void close_listing(directory_listing* listing);

struct local_time {
    int years_since_1900;
    int month;    // 0-11
    int day;      // 1-31
    int weekday;  // 0-6, Sunday first
    int hour;
    int minute;
    int second;
};
local_time local_now();

// Called once before anything else. Makes sure standard input, output and
// error are open (on /dev/null where they were closed), so that no output
// file can take their place and receive console messages, and that a
// console whose reader has gone away turns writes into failures instead of
// ending the process; on Windows it puts the console streams in binary mode.
void prepare_console();

// The console streams are these descriptors on every system; read_file and
// write_file serve them too.
constexpr int STANDARD_INPUT = 0;
constexpr int STANDARD_OUTPUT = 1;
constexpr int STANDARD_ERROR = 2;
enum class console_stream { output, error };

}  // namespace ears::platform
