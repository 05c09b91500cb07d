// The files and folders underneath both programs, as an interface that
// does and describes but never decides: the files of the current directory
// and of the folders it opens, as descriptors and as names. Each system
// implements it beside its own platform code (system_posix.cpp,
// system_win32.cpp, chosen by the build); the tests put a file system in
// memory in its place. No system header shows through.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/sys_result.h"

namespace ears {

// What the directory listing says of an entry, before anything is opened.
enum class entry_kind {
    regular,  // a regular file
    not_regular,  // a directory, FIFO, socket or device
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
    // The file's number on its device as the listing gives it, so that the
    // open can tell the entry that was listed from one swapped in since; 0
    // where the listing does not say.
    std::uint64_t number = 0;

    const std::string& shown() const { return shown_name.empty() ? name : shown_name; }
};

enum class entry_step { entry, end, failed };

// The entries of the current directory, one at a time, in the order the
// system lists them; memory use does not depend on their number.
class folder_entries {
public:
    virtual ~folder_entries() = default;
    // `failed` when the directory could not be listed (any further).
    virtual entry_step next(directory_entry& entry) = 0;
};

// What a system can tell of a file.
enum class file_kind {
    regular,    // a regular file on a disk
    directory,
    link,       // a symbolic link (on Windows, any reparse point)
    other,      // a FIFO, socket or device
};

// Which file it is: the device and the file's number there (on Windows,
// the volume's serial number and the file index). Two names or
// descriptors with one identity are one file.
struct file_identity {
    std::uint64_t device = 0;
    std::uint64_t number = 0;

    bool operator==(const file_identity& other) const {
        return device == other.device && number == other.number;
    }
    bool operator!=(const file_identity& other) const { return !(*this == other); }
};

// The facts of one file, as an open descriptor or a name shows them.
struct file_facts {
    file_kind kind = file_kind::other;
    // Its owner's user id; none on a system whose files have no owners.
    std::optional<std::uint32_t> owner;
    std::uint64_t hard_links = 1;
    file_identity identity;
    // A folder in which only a name's owner (or the folder's) may remove or
    // replace it: POSIX's sticky bit.
    bool sticky = false;
    // When the file was last modified, in seconds since 1970 (UTC), on
    // every system alike, and the nanoseconds past that second where the
    // system keeps them.
    std::int64_t modified_since_1970 = 0;
    std::int32_t modified_nanoseconds = 0;
};

// What a listing says of an entry of this kind: a link is the one kind a
// listing leaves unclassified, since what it leads to is not its own.
constexpr entry_kind listing_kind_of(file_kind kind) {
    switch (kind) {
        case file_kind::regular: return entry_kind::regular;
        case file_kind::link: return entry_kind::unknown;
        case file_kind::directory:
        case file_kind::other: return entry_kind::not_regular;
    }
    return entry_kind::unknown;
}

// What a name is: the entry itself and, when it is a link, what it leads
// to, or why it leads nowhere.
struct name_facts {
    file_facts entry;
    int target_error = 0;  // a link's failed lookup; 0 when `target` holds its facts
    file_facts target;
};

// How a name is opened. No open ever blocks: a FIFO without a writer
// opens at once, one without a reader fails with ENXIO, and a lease that
// another process holds fails the open with EWOULDBLOCK (see lease_wait.h).
enum class open_mode {
    read,               // for reading; a link fails the open with ELOOP
    read_through_link,  // for reading; a link is followed
    append,             // for writing at the end, an entry that is there; a link fails with ELOOP
    append_or_create,   // the same, created with mode 0664 less the mask when not there
    create_new,         // created by this open, for writing; a name that is taken fails with EEXIST
    // Kept open while the run writes the file, so that the file keeps its
    // number (POSIX: for reading) and, on Windows, its name: no one may
    // remove or rename it while held. A link fails with ELOOP.
    hold,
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


// The lock file a run holds in the folder it publishes into.
constexpr std::string_view LOCK_FILE_NAME = ".ears-lock";

// A folder whose names are opened: the current directory, or a folder
// that open_path_start() or open_folder_step() opened and holds until
// close_folder(), so that its
// names stay its own even when the path that led to it is changed.
using folder_id = int;
constexpr folder_id CURRENT_FOLDER = -1;

// Where the walk to a folder's path begins: a held folder, and the names
// of the path to walk from it.
struct path_start {
    folder_id folder = CURRENT_FOLDER;
    std::string rest;
};

// A name looked at through one descriptor of the entry itself: its facts
// and, for a link, its target as written.
struct link_facts {
    file_facts facts;
    std::string target;
};

// The files and folders: they do what they are told and describe what
// they have. What may be read is opening's to say, what may be written
// output_target's.
class file_system {
public:
    virtual ~file_system() = default;

    // Opens a name of `folder` as `mode` says; the descriptor, or the failed
    // open with its error number.
    virtual sys_result open(folder_id folder, const std::string& name,
                                          open_mode mode) = 0;
    // The facts of an open descriptor.
    virtual result<file_facts> describe(int fd) = 0;
    // The facts of a name of `folder` itself, and of what a link leads to;
    // the failed lookup when the name is not there. In the current folder
    // the name may also be a path, relative or absolute.
    virtual result<name_facts> describe_name(folder_id folder, const std::string& name) = 0;
    // Removes the name itself: a link is removed, never what it points to.
    virtual sys_result remove_file(folder_id folder, const std::string& name) = 0;
    // Moves the name `from` of `folder` to `to` where nothing has that name
    // yet, in one step; a name that is taken fails with EEXIST and stays as
    // it was; ENOTSUP where the file system cannot (never two steps of
    // which one may fail).
    virtual sys_result rename_no_replace(folder_id folder, const std::string& from,
                                                       const std::string& to) = 0;
    // Gives the names `a` and `b` of `folder` each the other's file (a link
    // itself, never what it leads to), in one step; ENOTSUP where the file
    // system cannot.
    virtual sys_result exchange_names(folder_id folder, const std::string& a, const std::string& b) = 0;

    // Moves the name `from` of `folder` to `to`, in one step, replacing
    // whatever has that name (a link itself, never what it leads to).
    virtual sys_result rename_replacing(folder_id folder, const std::string& from,
                                                      const std::string& to) = 0;
    // Gives the entry `existing` of `folder` (a link itself, never what it
    // leads to) the second name `to`, which must be free; EEXIST when it is
    // taken, and ENOTSUP where the file system has no second names.
    virtual sys_result link_name(folder_id folder, const std::string& existing,
                                 const std::string& to) = 0;
    // Takes the lock of a held folder (or of the current directory) that
    // one run at a time may hold, without waiting: its lock file
    // (LOCK_FILE_NAME), of the run user's own and made where it is not,
    // which only a user who may write in the folder can make or open, so
    // that a neighbour who may only read cannot hold it. A descriptor that
    // holds it until unlock_folder(); EWOULDBLOCK while another process
    // holds it; EPERM when the lock file there is another user's, or no
    // regular file with one name. The lock goes with the process, however
    // it ends; the file it leaves is taken by the next run.
    virtual sys_result lock_folder(folder_id folder) = 0;
    // Lets go of the lock `fd` holds (lock_folder), its lock file removed
    // first while it is still the one the lock is on; the failed removal
    // or close otherwise.
    virtual sys_result unlock_folder(folder_id folder, int fd) = 0;
    // Has the names of a held folder (or of the current directory) reach
    // the disk.
    virtual sys_result sync_folder(folder_id folder) = 0;
    // Has what was written through the descriptor reach the disk.
    virtual sys_result sync_file(int fd) = 0;
    // Has everything written on the file system that holds the descriptor's
    // file reach the disk, in one call; ENOTSUP where the system has none.
    virtual sys_result sync_file_system(int fd) = 0;

    // Where the walk to the folder at `path` begins, held: the current
    // directory for a relative path, the root for an absolute one (on
    // Windows, the drive or share of the path made whole the way Windows
    // makes it whole, its "." and ".." taken out by their text), with the
    // names to walk from there.
    virtual result<path_start> open_path_start(const std::string& path) = 0;
    // Opens the folder `name` (one name, "." and ".." included) of the held
    // folder `from`, and holds it. A link is never followed here: it fails
    // with ENOTDIR, as anything else that is no folder does.
    virtual sys_result open_folder_step(folder_id from, const std::string& name) = 0;
    // What the name of `from` is, looked at through one descriptor of the
    // entry itself: its facts, and for a link its target as written.
    virtual result<link_facts> read_link(folder_id from, const std::string& name) = 0;
    // The facts of a held folder, or of the current directory.
    virtual result<file_facts> describe_folder(folder_id folder) = 0;
    // Whether the run's user may list a held folder,
    // and make and remove names in it: the failed check otherwise (EACCES,
    // or EROFS on a file system mounted read-only). A system that cannot
    // tell before trying answers yes.
    virtual sys_result check_folder_use(folder_id folder) = 0;
    // The characters that separate the names of a path: "/", or on
    // Windows both slashes.
    virtual std::string_view path_separators() = 0;
    virtual void close_folder(folder_id folder) = 0;

    // The user the run's files are made for (its effective user id), or
    // none on a system whose files have no owners.
    virtual std::optional<std::uint32_t> run_user() = 0;

    // Raw byte transfers, no translation.
    virtual sys_result read(int fd, void* buffer, std::size_t size) = 0;
    virtual sys_result write(int fd, const void* data, std::size_t size) = 0;
    // Cuts an open file to nothing.
    virtual sys_result empty_file(int fd) = 0;
    virtual sys_result close(int fd) = 0;

    // How long the file system lets another process's lease turn an open
    // away before it breaks the lease itself; none where there are no
    // leases (whose opens are never turned away by one).
    virtual std::optional<std::int64_t> lease_break_ms() = 0;

    // The modification time of the entry itself (a link's own, not its
    // file's); the failed lookup otherwise.
    virtual result<file_time> modification_time(const directory_entry& entry) = 0;

    // Opens a folder for listing; the failure when it cannot be listed at
    // all (a directory one may enter but not read: EACCES).
    virtual result<std::unique_ptr<folder_entries>> list_folder(folder_id folder) = 0;

    // Whether two threads may call it at once (one reading the items ahead
    // while the other writes): a real system may, one in memory need not.
    virtual bool takes_calls_from_two_threads() const { return false; }
};

}  // namespace ears
