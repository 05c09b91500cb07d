// A file system, console and clock in memory, behind the same interface as
// the real system: a plain store of entries with the facts a system gives
// (kind, owner, names, identity, permission bits, bytes), listed in a fixed
// order, with faults injected at a chosen call and hooks that act between
// calls as another process would. It decides nothing: it opens and
// describes as a POSIX system does, with its error numbers, and the rules
// of what may be opened are the core's, as on every system. The contract
// test holds it to the real systems.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/system.h"

namespace ears_test {

// Error numbers the memory system answers with: the system's own, as the
// real systems report them, so that one rule reads them all
// (item_status_of_error). Those printed in "errno = %d" lines (2, 5, 13,
// 28) are the same on Linux and Windows.
constexpr int ERROR_NO_ENTRY = ENOENT;
constexpr int ERROR_EXISTS = EEXIST;
constexpr int ERROR_ACCESS = EACCES;
constexpr int ERROR_IS_DIRECTORY = EISDIR;
constexpr int ERROR_NO_SPACE = ENOSPC;
constexpr int ERROR_IO = EIO;
constexpr int ERROR_NO_READER = ENXIO;
constexpr int ERROR_LOOP = ELOOP;
constexpr int ERROR_TOO_MANY_OPEN = EMFILE;
constexpr int ERROR_LEASED = EWOULDBLOCK;
constexpr std::int64_t LEASED_FOREVER = INT64_MAX;

// The date stamp of the memory system's clock.
inline const std::string CLOCK_STAMP = "Sat Dec 05 09:07:03 2026\n";

enum class node_kind { file, directory, fifo, device, socket, link };

struct node {
    node_kind kind = node_kind::file;
    std::string content;       // a file's bytes
    std::string target;        // a link's target: a path from the link's own folder, or from the root
    unsigned mode = 0644;      // permission bits: without 0400 it cannot be read, without 0200 written
    unsigned owner = 0;        // the owner's user id
    int opens = 0;             // how often it was opened, in any mode
    int links = 1;             // its names (add_hard_link gives it more)
    std::uint64_t number = 0;  // its identity, given when it is added
    // When the entry itself was last modified; entries added one after
    // another get later times, a second apart, unless a test sets one.
    ears::file_time modified;
};

// Every kind of call of the file system (not the console or the clocks).
enum class call_kind {
    look_up,        // the description of a name (and of what a link leads to)
    remove_file,    // the removal of a name
    rename,         // a name moved to another
    open_for_reading,      // an open for reading
    open_output,    // an open for writing
    describe,       // the description of an open descriptor
    read,           // a read of an item
    write,          // a write to an output
    empty,          // an output cut to nothing
    close_item,     // the close of a descriptor opened for reading
    close_output,   // the close of a descriptor opened for writing
    open_listing,   // the start of the directory's listing
    list,           // the listing's step to its next entry
    time,           // the lookup of an entry's modification time
    link,           // a second name given to an entry
    lock,           // the lock of a folder taken
    sync,           // what a descriptor wrote flushed to the disk
};

// A call that fails: the `nth` call (1-based) of kind `call`, counted over
// every name or over `name` alone when one is given, or of any kind when
// `call` is empty (as the sweep places them); every such call when `nth`
// is 0. It answers `error`; a write stores `stored` bytes first (or half of
// what it was asked, with `stores_half`) and answers their count, or the
// error when it stores none.
struct fault {
    std::optional<call_kind> call;
    std::string name;
    int nth = 0;
    int error = EIO;
    std::size_t stored = 0;
    bool stores_half = false;
    int fired = 0;  // how often it made a call fail
};

// The console: what the run wrote to each stream, and a standard input
// whose lines the prompt's waits take.
class memory_console : public ears::console_interface {
public:
    std::string out, err;
    std::string input;        // standard input; each wait takes one line
    int waits = 0;
    std::function<void()> on_wait;  // runs while the prompt waits, as another process might
    bool terminal = false;          // standard error is a terminal

    void write_console(ears::console_stream stream, std::string_view text) override;
    void wait_for_enter() override;
    bool is_terminal(ears::console_stream stream) override {
        return terminal && stream == ears::console_stream::error;
    }
};

// The clock: the date of the headers, and a clock of waits in
// milliseconds which only pauses move on.
class memory_clock : public ears::clock_interface {
public:
    ears::local_time local_now{126, 11, 5, 6, 9, 7, 3};  // CLOCK_STAMP
    std::int64_t clock_ms = 0;
    int pauses = 0;
    // What a pause does besides (as if the run were stopped meanwhile, say).
    std::function<void(int ms)> on_pause;

    ears::local_time now() override { return local_now; }
    std::int64_t monotonic_ms() override { return clock_ms; }
    void pause_ms(int ms) override;
};

// The file system, beside the console and the clock: the run's
// system_interface, whose three parts are its own. The files read the
// clock (a lease ends by it); nothing else ties the parts.
class memory_system final : public memory_console,
                            public memory_clock,
                            public ears::file_system,
                            public ears::system_interface {
public:
    memory_system() : ears::system_interface{*this, *this, *this} {}
    memory_system(const memory_system&) = delete;
    memory_system& operator=(const memory_system&) = delete;

    // The directory, in listing order. Adding a name that is there replaces
    // its entry in place.
    memory_system& add_file(const std::string& name, const std::string& content,
                            unsigned mode = 0644);
    memory_system& add(const std::string& name, node_kind kind);
    memory_system& add_link(const std::string& name, const std::string& target, unsigned owner = 0);
    // A second name for the entry `existing`: one file, two names.
    memory_system& add_hard_link(const std::string& name, const std::string& existing);
    // Takes the read permission away from a file (the mode's 0400 bit).
    memory_system& unreadable(const std::string& name);
    memory_system& add_node(const std::string& name, const node& n);

    bool has(const std::string& name) const;
    const node& at(const std::string& name) const;
    node& at(const std::string& name);
    // The names of the current directory in listing order.
    std::vector<std::string> names() const;
    // The current directory as its names with their kinds and contents.
    std::map<std::string, std::string> contents() const;

    // How the directory behaves as a whole.
    bool writable_directory = true;  // false: nothing can be created or removed
    bool listable_directory = true;  // false: the directory may be entered, not listed
    bool listing_says_kind = true;   // false: every entry is listed unclassified
    // Names the listing shows otherwise than it names them, as Windows shows
    // a name that is no valid UTF-16 (name -> as shown).
    std::map<std::string, std::string> shown_names;
    unsigned creation_mask = 022;

    // The system's lease-break time.
    int lease_break_seconds = 45;
    // Another process holds a lease on the file of this name until the
    // clock reads the value: its opens are turned away until then, however
    // often the name is removed and made again.
    std::map<std::string, std::int64_t> leased_until_ms;
    bool leased(const std::string& name) const {
        const auto it = leased_until_ms.find(name);
        return it != leased_until_ms.end() && clock_ms < it->second;
    }

    // A close that fails loses what its descriptor wrote, as on a network
    // file system that writes back only at the close.
    bool failed_close_loses_writes = false;

    // The disk takes this many more bytes: a write stores what fits, and one
    // that finds no room at all fails with ENOSPC.
    std::size_t space_left = static_cast<std::size_t>(-1);

    // The one way to make a call fail, whether a test places it or the
    // sweep does: see `fault`.
    std::vector<fault> faults;
    memory_system& fail(const fault& f) {
        faults.push_back(f);
        return *this;
    }

    // Run with the name just before every open (a folder's too), and just
    // after it, as if another process changed the directory in between.
    std::function<void(const std::string&)> before_open;
    std::function<void(const std::string&)> after_open;

    // Runs before every call of the system, as a visitor who looks at the
    // folder between any two calls of a run.
    std::function<void()> between_calls;

    // Counts a call of `kind` on `name` (every call of the system does, its
    // listing's steps too); the fault placed on it, if any.
    fault* count_call(call_kind kind, const std::string& name);
    // The calls made so far: of a kind (and of one name), and in order.
    int calls_of(call_kind call, const std::string& name = "") const;
    const std::vector<call_kind>& call_log() const { return call_log_; }
    std::vector<std::size_t> write_sizes;  // what each write was asked to store
    int open_descriptors() const { return static_cast<int>(open_.size()); }

    // Folders: a directory entry holds names of its own, which the store
    // keeps as "<its number>/<name>" (the key `inside` gives, for the
    // calls above); a folder_id is the directory's number. A name with a
    // slash is never listed in the current directory, so a test may add a
    // folder under any path, "/programs/pictures" say.
    std::string inside(const std::string& folder, const std::string& name) const;

    // The files and folders.
    ears::sys_result open(ears::folder_id folder, const std::string& name, ears::open_mode mode) override;
    ears::result<ears::file_facts> describe(int fd) override;
    ears::result<ears::name_facts> describe_name(ears::folder_id folder, const std::string& name) override;
    ears::sys_result remove_file(ears::folder_id folder, const std::string& name) override;
    // A file system that cannot rename without replacing in one step
    // answers ENOTSUP, and so does one that cannot exchange two names.
    bool has_rename_no_replace = true;
    bool has_exchange = true;
    ears::sys_result rename_no_replace(ears::folder_id folder, const std::string& from,
                                       const std::string& to) override;
    ears::sys_result exchange_names(ears::folder_id folder, const std::string& a, const std::string& b) override;
    ears::sys_result rename_replacing(ears::folder_id folder, const std::string& from,
                                      const std::string& to) override {
        return rename(folder, from, to, /*replace=*/true);
    }
    // A file system without second names answers ENOTSUP.
    bool has_hard_links = true;
    ears::sys_result link_name(ears::folder_id folder, const std::string& existing, const std::string& to) override;
    // A folder's lock: its lock file, made where it is not (mode 0600, the
    // run user's), locked until its descriptor is closed; counted by the
    // lock file's key (".ears-lock" in the current directory).
    ears::sys_result lock_folder(ears::folder_id folder) override;
    // The lock file removed while it is the one locked, then the lock let
    // go; the removal is counted as one.
    ears::sys_result unlock_folder(ears::folder_id folder, int fd) override;
    bool locked(const std::string& folder) const;
    // The folder's names flushed, counted by the folder's key ("." for the
    // current directory) and kept in `synced`.
    ears::sys_result sync_folder(ears::folder_id folder) override;
    // Every descriptor flushed, by the name it was opened as, in order.
    ears::sys_result sync_file(int fd) override;
    // A system without one call for the whole file system answers ENOTSUP.
    bool has_file_system_sync = true;
    ears::sys_result sync_file_system(int fd) override;
    std::vector<std::string> synced;  // "(file system)" for the whole
    // The current directory and the root are folders of their own, with
    // no entry: names in them are keyed as "name" and "/name".
    ears::result<ears::path_start> open_path_start(const std::string& path) override;
    ears::sys_result open_folder_step(ears::folder_id from, const std::string& name) override;
    ears::result<ears::link_facts> read_link(ears::folder_id from, const std::string& name) override;
    // Runs with a name's key once read_link() has looked at it, as if
    // another process changed it before the next step.
    std::function<void(const std::string&)> after_look;
    ears::result<ears::file_facts> describe_folder(ears::folder_id folder) override;
    // A folder may be used when its mode lets it be read and written.
    ears::sys_result check_folder_use(ears::folder_id folder) override;
    std::string_view path_separators() override { return "/"; }
    void close_folder(ears::folder_id folder) override { open_folders_.erase(folder); }
    // The run's user: the owner of what it makes.
    unsigned user = 0;
    std::optional<std::uint32_t> run_user() override { return user; }
    int open_folders() const { return static_cast<int>(open_folders_.size()); }
    ears::sys_result read(int fd, void* buffer, std::size_t size) override;
    ears::sys_result write(int fd, const void* data, std::size_t size) override;
    ears::sys_result empty_file(int fd) override;
    ears::sys_result close(int fd) override;
    std::optional<std::int64_t> lease_break_ms() override { return lease_break_seconds * 1000LL; }
    ears::result<ears::file_time> modification_time(const ears::directory_entry& entry) override;
    ears::result<std::unique_ptr<ears::folder_entries>> list_folder(ears::folder_id folder) override;

private:
    struct open_file {
        std::string name;          // as opened
        std::uint64_t number = 0;  // the file it reached
        std::size_t offset = 0;
        bool writing = false;
        std::size_t size_at_open = 0;  // what a failed close leaves of a file written through it
    };
    // A name of the directory and the file it names.
    using named = std::pair<std::string, std::uint64_t>;

    std::vector<named>::iterator find(const std::string& name);
    std::vector<named>::const_iterator find(const std::string& name) const;
    // Follows links to the entry they lead to; null when they lead nowhere.
    const node* resolve(const std::string& name, int& error) const;
    // The key of the entry a path of the current directory names: the
    // store's own key when it has one, otherwise the path walked name by
    // name through folders, a link on the way followed, "." skipped, and
    // the last link too when the path ends in "/" or "/.". Empty, with
    // `error`, when it leads nowhere.
    std::string walk(const std::string& path, int& error) const;
    int open_descriptor(const std::string& name, std::uint64_t number, bool writing);
    ears::sys_result rename(ears::folder_id folder, const std::string& from, const std::string& to, bool replace);
    ears::sys_result open_reading(const std::string& name, ears::open_mode mode);
    ears::sys_result open_writing(const std::string& name, ears::open_mode mode);
    static ears::file_facts facts_of(const node& n);

    // Adds an entry at the end of the listing order, naming a new file.
    void append(const std::string& name, node n);
    void erase(std::vector<named>::iterator it);

    std::map<std::pair<call_kind, std::string>, int> call_counts_;  // (kind, name or "") -> calls
    std::vector<call_kind> call_log_;

    std::vector<named> entries_;
    std::unordered_map<std::string, std::size_t> index_;  // name -> place in entries_
    std::map<std::uint64_t, node> nodes_;                 // the files, by number
    std::map<int, open_file> open_;
    std::map<int, std::uint64_t> locks_;  // lock descriptor -> the folder's number
    std::map<ears::folder_id, std::uint64_t> open_folders_;  // folder -> its directory's number
    static constexpr std::uint64_t CURRENT_NUMBER = 1;  // the current directory's number
    static constexpr std::uint64_t ROOT_NUMBER = 2;     // the root's
    ears::folder_id next_folder_ = 10000;
    ears::sys_result hold(std::uint64_t number);
    // The folder that holds a folder; 0 when it cannot be told.
    std::uint64_t parent_of(std::uint64_t number) const;
    ears::file_facts folder_facts(std::uint64_t number) const;
    // The key of a name of `folder` in the store; empty for a folder not held.
    std::string key(ears::folder_id folder, const std::string& name) const;
    int next_fd_ = 3;
    std::uint64_t next_number_ = 100;
    std::int64_t next_time_ = 1'000'000'000;  // seconds, for the next entry added
};

}  // namespace ears_test
