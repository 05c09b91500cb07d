// The memory system and the real system agree: one table of operations on
// small directories, each run against the file system in memory and
// against the real one in a temporary directory, with the one answer each
// row states. A fake that drifts from the system it stands in for would
// only test itself; this keeps it honest. On Windows (under Wine) the rows
// that need POSIX links, FIFOs or file modes are left out, since Windows
// has none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/folder_walk.h"
#include "core/opening.h"
#include "core/output_target.h"
#include "core/system.h"
#include "memory_system.h"
#include "test_environment.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace ears {
namespace {

using ears_test::memory_system;
using ears_test::node;
using ears_test::node_kind;

constexpr unsigned USER = 65534;   // who runs the programs in the real runs
constexpr unsigned OTHER = 0;      // someone else

// One entry of a row's directory.
struct world_entry {
    std::string name;
    node_kind kind = node_kind::file;
    std::string content;  // a file's bytes, a link's target
    unsigned mode = 0644;
    unsigned owner = USER;
    long long modified = 0;  // seconds since 1970 when set: the entry's own time
    std::string second_name;  // a file's hard link of this name, when set
};

// The same file, with a second name (a hard link).
world_entry with_second_name(world_entry e, const std::string& name) {
    e.second_name = name;
    return e;
}

// The same entry, last modified at `seconds` since 1970.
world_entry at_time(world_entry e, long long seconds) {
    e.modified = seconds;
    return e;
}

world_entry make_entry(const std::string& name, node_kind kind, const std::string& content,
                unsigned mode, unsigned owner) {
    world_entry e;
    e.name = name;
    e.kind = kind;
    e.content = content;
    e.mode = mode;
    e.owner = owner;
    return e;
}
world_entry file(const std::string& name, const std::string& content, unsigned mode = 0644,
                unsigned owner = USER) {
    return make_entry(name, node_kind::file, content, mode, owner);
}
world_entry folder(const std::string& name) { return make_entry(name, node_kind::directory, "", 0755, USER); }
world_entry fifo(const std::string& name) { return make_entry(name, node_kind::fifo, "", 0644, USER); }
world_entry link(const std::string& name, const std::string& target, unsigned owner = USER) {
    return make_entry(name, node_kind::link, target, 0777, owner);
}

// What an item's open came to, and the first bytes it reads.
std::string open_item_outcome(system_interface& sys, const std::string& name, entry_kind kind) {
    result<file_handle> opened = open_for_reading(sys, {name, kind, {}});
    switch (item_status_of(opened)) {
        case item_status::missing: return "missing";
        case item_status::refused: return "refused";
        case item_status::system_failed: return "system_failed";
        case item_status::opened: break;
    }
    char bytes[16];
    const sys_result n = opened->read(bytes, sizeof bytes);
    return "opened:" + std::string(bytes, n.ok() ? static_cast<std::size_t>(n.value()) : 0);
}

// The name of an error number the rows meet.
std::string error_name(int error) {
    switch (error) {
        case ENOENT: return "ENOENT";
        case EEXIST: return "EEXIST";
        case ELOOP: return "ELOOP";
        case ENXIO: return "ENXIO";
        case EISDIR: return "EISDIR";
        case ENOTDIR: return "ENOTDIR";
        case EACCES: return "EACCES";
        case ENOSPC: return "ENOSPC";
        case EWOULDBLOCK: return "EWOULDBLOCK";
        case ENOTSUP: return "ENOTSUP";
        case EPERM: return "EPERM";
        default: return "error " + std::to_string(error);
    }
}

// Opens an output for one unit, stores "new" and closes it; then what the
// file holds.
std::string unit_outcome(system_interface& sys, output_target& output) {
    result<file_handle> file = output.open_checked(sys);
    if (!file.ok()) return "refused";
    const sys_result n = file->write("new", 3);
    const sys_result closed = file->close();
    if (!n.ok() || n.value() != 3 || !closed.ok()) return "short";
    return "written:" + open_item_outcome(sys, output.written_name(), entry_kind::regular).substr(7);
}

const char* kind_name(file_kind kind) {
    switch (kind) {
        case file_kind::regular: return "regular";
        case file_kind::directory: return "directory";
        case file_kind::link: return "link";
        case file_kind::other: return "other";
    }
    return "?";
}

std::string listing_outcome(system_interface& sys) {
    result<std::unique_ptr<folder_entries>> opened = sys.files.list_folder(CURRENT_FOLDER);
    if (!opened.ok()) return "unlistable: " + error_name(opened.error());
    const std::unique_ptr<folder_entries> listing = opened.take();
    std::vector<std::string> seen;
    directory_entry entry;
    while (listing->next(entry) == entry_step::entry) {
        if (entry.name == "." || entry.name == "..") continue;
        const char* kind = entry.kind == entry_kind::regular ? "regular"
                           : entry.kind == entry_kind::not_regular ? "other"
                                                             : "unknown";
        seen.push_back(entry.name + ":" + kind);
    }
    std::sort(seen.begin(), seen.end());
    std::string out;
    for (const std::string& s : seen) out += (out.empty() ? "" : " ") + s;
    return out;
}

struct contract_row {
    const char* what;
    std::vector<world_entry> world;
    std::function<std::string(system_interface&)> operation;
    const char* expected;
    bool posix_only;
    bool full_disk = false;  // the directory's disk has no room left after the world
    const char* on_windows = nullptr;  // what Windows answers, where it differs
};

// What fills a small disk (one page of 4 KiB) to the last byte.
const std::string DISK_FILLER(4096, 'x');

std::function<std::string(system_interface&)> open_item_op(std::string name, entry_kind kind) {
    return [=](system_interface& sys) { return open_item_outcome(sys, name, kind); };
}
std::function<std::string(system_interface&)> exists_op(std::string name) {
    return [=](system_interface& sys) {
        return sys.files.describe_name(CURRENT_FOLDER, name).ok() ? "yes" : "no";
    };
}
std::function<std::string(system_interface&)> remove_op(std::string name) {
    return [=](system_interface& sys) {
        const bool removed = sys.files.remove_file(CURRENT_FOLDER, name).ok();
        return std::string(removed ? "removed" : "refused") + ", then " +
               (sys.files.describe_name(CURRENT_FOLDER, name).ok() ? "there" : "gone");
    };
}
// The first unit of an output; `kept`: its old file could not be removed.
std::function<std::string(system_interface&)> first_unit_op(std::string name, bool kept) {
    return [=](system_interface& sys) {
        output_target output(name, CURRENT_FOLDER, "", false);
        if (kept) output.keep_old_file();
        return unit_outcome(sys, output);
    };
}
// The first unit, then what `between` does, then a later unit.
std::function<std::string(system_interface&)> later_unit_op(
    std::string name, std::function<void(system_interface&)> between) {
    return [=](system_interface& sys) {
        output_target output(name, CURRENT_FOLDER, "", false);
        const std::string first = unit_outcome(sys, output);
        between(sys);
        return first + ", then " + unit_outcome(sys, output);
    };
}
// An open as the system is told, and nothing more.
std::function<std::string(system_interface&)> open_op(std::string name, open_mode mode) {
    return [=](system_interface& sys) {
        const result<file_handle> file = file_handle::open(sys, CURRENT_FOLDER, name, mode);
        return file.ok() ? std::string("opened") : error_name(file.error());
    };
}
// What the system says of a name.
std::function<std::string(system_interface&)> facts_op(std::string name) {
    return [=](system_interface& sys) -> std::string {
        const result<name_facts> looked = sys.files.describe_name(CURRENT_FOLDER, name);
        if (!looked.ok()) return error_name(looked.error());
        const name_facts& facts = looked.value();
        std::string out = kind_name(facts.entry.kind);
        // A directory's names are its own business (its "." among them).
        if (facts.entry.kind != file_kind::directory)
            out += ", " + std::to_string(facts.entry.hard_links) + (facts.entry.hard_links == 1 ? " name" : " names");
        if (facts.entry.kind != file_kind::link) return out;
        if (facts.target_error != 0) return out + ", to nowhere: " + error_name(facts.target_error);
        out += std::string(", to ") + kind_name(facts.target.kind);
        return out + (facts.target.owner == facts.entry.owner ? " of its owner" : " of another owner");
    };
}
// Whether two names, the first also as an open descriptor, are one file.
std::function<std::string(system_interface&)> same_file_op(std::string a, std::string b) {
    return [=](system_interface& sys) -> std::string {
        result<file_handle> file = file_handle::open(sys, CURRENT_FOLDER, a, open_mode::read);
        const result<file_facts> opened = file.ok() ? file->describe() : failure(file.error());
        if (!opened.ok()) return "not opened";
        const result<name_facts> fa = sys.files.describe_name(CURRENT_FOLDER, a);
        const result<name_facts> fb = sys.files.describe_name(CURRENT_FOLDER, b);
        if (!fa.ok() || !fb.ok()) return "not there";
        if (opened->identity != fa->entry.identity) return "the descriptor is another file";
        return fa->entry.identity == fb->entry.identity ? "one file" : "two files";
    };
}
std::function<std::string(system_interface&)> list_op() { return listing_outcome; }
// A folder opened as the outputs' folder is: a file made in it is there
// and not here, listed there, and removed there.
std::function<std::string(system_interface&)> folder_op(std::string path) {
    return [=](system_interface& sys) -> std::string {
        const result<folder_handle> opened = open_folder_checked(sys.files, path);
        if (!opened.ok()) return error_name(opened.error());
        const folder_handle& folder = opened.value();
        result<file_handle> made = file_handle::open(sys, folder.id(), "o.txt", open_mode::create_new);
        if (!made.ok()) return "not made: " + error_name(made.error());
        if (!made->close().ok()) return "not made";
        std::string out = sys.files.describe_name(folder.id(), "o.txt").ok() ? "there" : "not there";
        out += sys.files.describe_name(CURRENT_FOLDER, "o.txt").ok() ? ", and here" : ", not here";
        result<std::unique_ptr<folder_entries>> listed = sys.files.list_folder(folder.id());
        if (!listed.ok()) return out + ", unlistable";
        const std::unique_ptr<folder_entries> listing = listed.take();
        out += ", listed:";
        directory_entry entry;
        while (listing->next(entry) == entry_step::entry) {
            if (entry.name != "." && entry.name != "..") out += " " + entry.name;
        }
        return out + (sys.files.remove_file(folder.id(), "o.txt").ok() ? ", removed" : ", kept");
    };
}
// Which of two entries was modified first, by their own times.
std::function<std::string(system_interface&)> older_op(std::string a, std::string b) {
    return [=](system_interface& sys) -> std::string {
        const result<file_time> ta = sys.files.modification_time({a, entry_kind::unknown, {}});
        if (!ta.ok()) return "no time: " + a;
        const result<file_time> tb = sys.files.modification_time({b, entry_kind::unknown, {}});
        if (!tb.ok()) return "no time: " + b;
        if (ta.value() < tb.value()) return a + " first";
        if (tb.value() < ta.value()) return b + " first";
        return "same time";
    };
}

// What a name holds now: its file's first bytes, what it is, or "gone".
std::string holds(system_interface& sys, const std::string& name) {
    const result<name_facts> looked = sys.files.describe_name(CURRENT_FOLDER, name);
    if (!looked.ok()) return name + " gone";
    if (looked->entry.kind == file_kind::link) return name + " a link";
    return name + " " + open_item_outcome(sys, name, entry_kind::regular).substr(7);
}
// A rename, replacing or not, and what both names hold then.
std::function<std::string(system_interface&)> rename_op(std::string from, std::string to, bool replace) {
    return [=](system_interface& sys) -> std::string {
        const sys_result renamed = replace ? sys.files.rename_replacing(CURRENT_FOLDER, from, to)
                                           : sys.files.rename_no_replace(CURRENT_FOLDER, from, to);
        return (renamed.ok() ? std::string("renamed") : error_name(renamed.error())) + "; " + holds(sys, from) +
               ", " + holds(sys, to);
    };
}
// A second name, and whether the two names are one file then.
std::function<std::string(system_interface&)> link_name_op(std::string from, std::string to) {
    return [=](system_interface& sys) -> std::string {
        const sys_result linked = sys.files.link_name(CURRENT_FOLDER, from, to);
        if (!linked.ok()) return error_name(linked.error()) + "; " + holds(sys, to);
        const result<name_facts> a = sys.files.describe_name(CURRENT_FOLDER, from);
        const result<name_facts> b = sys.files.describe_name(CURRENT_FOLDER, to);
        const bool one = a.ok() && b.ok() && a->entry.identity == b->entry.identity;
        return std::string("linked; ") + (one ? "one " : "two ") + kind_name(b->entry.kind);
    };
}
// The folder's lock taken, taken again meanwhile, and again once let go.
std::function<std::string(system_interface&)> lock_op() {
    return [](system_interface& sys) -> std::string {
        result<file_handle> first = file_handle::lock_folder(sys.files, CURRENT_FOLDER);
        if (!first.ok()) return error_name(first.error());
        const result<file_handle> second = file_handle::lock_folder(sys.files, CURRENT_FOLDER);
        std::string out = "locked, then " + (second.ok() ? std::string("locked") : error_name(second.error()));
        if (!first->close().ok()) return out + ", not let go";
        const result<file_handle> third = file_handle::lock_folder(sys.files, CURRENT_FOLDER);
        return out + ", then " + (third.ok() ? std::string("locked") : error_name(third.error()));
    };
}
// A file made in a held folder and given a second name there, and
// whether the two names are one file then.
std::function<std::string(system_interface&)> held_link_op(std::string path) {
    return [=](system_interface& sys) -> std::string {
        const result<folder_handle> opened = open_folder_checked(sys.files, path);
        if (!opened.ok()) return error_name(opened.error());
        const folder_id folder = opened->id();
        result<file_handle> made = file_handle::open(sys, folder, "a", open_mode::create_new);
        if (!made.ok() || !made->close().ok()) return "not made";
        const sys_result linked = sys.files.link_name(folder, "a", "b");
        if (!linked.ok()) return error_name(linked.error());
        const result<name_facts> a = sys.files.describe_name(folder, "a");
        const result<name_facts> b = sys.files.describe_name(folder, "b");
        const bool one = a.ok() && b.ok() && a->entry.identity == b->entry.identity;
        const bool removed = sys.files.remove_file(folder, "a").ok() && sys.files.remove_file(folder, "b").ok();
        return std::string(one ? "linked; one file" : "linked; two files") + (removed ? ", removed" : ", kept");
    };
}
// Two names exchanging their files, and what each holds then.
std::function<std::string(system_interface&)> exchange_op(std::string a, std::string b) {
    return [=](system_interface& sys) -> std::string {
        const sys_result exchanged = sys.files.exchange_names(CURRENT_FOLDER, a, b);
        return (exchanged.ok() ? std::string("exchanged") : error_name(exchanged.error())) + "; " + holds(sys, a) +
               ", " + holds(sys, b);
    };
}
// The folder's lock taken once, and let go.
std::function<std::string(system_interface&)> lock_once_op() {
    return [](system_interface& sys) -> std::string {
        result<file_handle> lock = file_handle::lock_folder(sys.files, CURRENT_FOLDER);
        if (!lock.ok()) return error_name(lock.error());
        return lock->unlock_folder(CURRENT_FOLDER).ok() ? "locked" : "locked, not let go";
    };
}
// The folder's lock taken, its lock file there meanwhile, and gone once
// the lock is let go.
std::function<std::string(system_interface&)> lock_file_op() {
    return [](system_interface& sys) -> std::string {
        const std::string lock_file(LOCK_FILE_NAME);
        result<file_handle> lock = file_handle::lock_folder(sys.files, CURRENT_FOLDER);
        if (!lock.ok()) return error_name(lock.error());
        std::string out = std::string("locked, ") + (sys.files.describe_name(CURRENT_FOLDER, lock_file).ok() ? "there" : "not there");
        if (!lock->unlock_folder(CURRENT_FOLDER).ok()) return out + ", not let go";
        return out + ", then " + (sys.files.describe_name(CURRENT_FOLDER, lock_file).ok() ? "there" : "gone");
    };
}
// The folder's names flushed to the disk.
std::function<std::string(system_interface&)> sync_folder_op() {
    return [](system_interface& sys) -> std::string {
        const sys_result synced = sys.files.sync_folder(CURRENT_FOLDER);
        return synced.ok() ? "synced" : error_name(synced.error());
    };
}
// A file written and flushed to the disk, by itself or with its whole
// file system.
std::function<std::string(system_interface&)> sync_op(std::string name, bool whole_file_system = false) {
    return [=](system_interface& sys) -> std::string {
        result<file_handle> file = file_handle::open(sys, CURRENT_FOLDER, name, open_mode::create_new);
        if (!file.ok()) return error_name(file.error());
        if (!file->write("new", 3).ok()) return "not written";
        const sys_result synced = whole_file_system ? file->sync_file_system() : file->sync();
        if (!synced.ok()) return error_name(synced.error());
        return file->close().ok() ? "synced" : "not closed";
    };
}

const std::vector<contract_row>& rows() {
    static const std::vector<contract_row> table = {
        // Opening items, entry by entry kind, as listed and as swapped.
        {"a regular file opens and reads", {file("a.itm", "EAR")},
         open_item_op("a.itm", entry_kind::regular), "opened:EAR", false},
        {"a name that is gone", {}, open_item_op("a.itm", entry_kind::regular), "missing", false},
        {"a directory as listed", {folder("d.itm")}, open_item_op("d.itm", entry_kind::not_regular),
         "refused", false},
        {"a directory, unclassified", {folder("d.itm")},
         open_item_op("d.itm", entry_kind::unknown), "refused", false},
        {"a FIFO, unclassified: never waited on", {fifo("f.itm")},
         open_item_op("f.itm", entry_kind::unknown), "refused", true},
        {"a FIFO swapped in after the listing", {fifo("f.itm")},
         open_item_op("f.itm", entry_kind::regular), "refused", true},
        {"a file its permissions keep from being read", {file("a.itm", "EAR", 0200)},
         open_item_op("a.itm", entry_kind::regular), "refused", true},
        // Links, both ways.
        {"a link that leads nowhere", {link("l.itm", "gone")},
         open_item_op("l.itm", entry_kind::unknown), "missing", true},
        {"the user's link to the user's file", {file("t", "EAR"), link("l.itm", "t")},
         open_item_op("l.itm", entry_kind::unknown), "opened:EAR", true},
        {"the user's link to another owner's file",
         {file("t", "EAR", 0644, OTHER), link("l.itm", "t")},
         open_item_op("l.itm", entry_kind::unknown), "refused", true},
        {"another owner's link to the user's file", {file("t", "EAR"), link("l.itm", "t", OTHER)},
         open_item_op("l.itm", entry_kind::unknown), "refused", true},
        {"a link swapped in for a listed file", {file("t", "EAR"), link("l.itm", "t")},
         open_item_op("l.itm", entry_kind::regular), "refused", true},
        {"a link to a directory", {folder("d"), link("l.itm", "d")},
         open_item_op("l.itm", entry_kind::unknown), "refused", true},
        {"a link to another owner's file swapped in for a listed file",
         {file("t", "EAR", 0644, OTHER), link("l.itm", "t")},
         open_item_op("l.itm", entry_kind::regular), "refused", true},
        // Modification times: the entry's own, to the second and beyond.
        {"times: the older file first",
         {at_time(file("b.itm", "B"), 1700000002), at_time(file("a.itm", "A"), 1700000001)},
         older_op("a.itm", "b.itm"), "a.itm first", false},
        {"times: a link's own time, not its file's",
         {at_time(file("t", "T"), 1700000009), at_time(link("l.itm", "t"), 1700000001),
          at_time(file("b.itm", "B"), 1700000005)},
         older_op("b.itm", "l.itm"), "l.itm first", true},
        {"times: an entry that is gone", {file("b.itm", "B")}, older_op("a.itm", "b.itm"),
         "no time: a.itm", false},
        // The existence test and removal of outputs.
        {"exists: a file", {file("o.txt", "old")}, exists_op("o.txt"), "yes", false},
        {"exists: nothing", {}, exists_op("o.txt"), "no", false},
        {"exists: a link that leads nowhere", {link("o.txt", "gone")}, exists_op("o.txt"), "yes",
         true},
        {"remove: a file", {file("o.txt", "old")}, remove_op("o.txt"), "removed, then gone",
         false},
        {"remove: nothing", {}, remove_op("o.txt"), "refused, then gone", false},
        {"remove: a link, not its file", {file("t", "T"), link("o.txt", "t")},
         remove_op("o.txt"), "removed, then gone", true},
        // What the system tells of names and descriptors.
        {"facts: a file", {file("o.txt", "old")}, facts_op("o.txt"), "regular, 1 name", false},
        {"facts: a file with a second name", {with_second_name(file("o.txt", "old"), "x")},
         facts_op("o.txt"), "regular, 2 names", false},
        {"facts: a directory", {folder("d")}, facts_op("d"), "directory", false},
        {"facts: a FIFO", {fifo("f")}, facts_op("f"), "other, 1 name", true},
        {"facts: nothing", {}, facts_op("o.txt"), "ENOENT", false},
        {"facts: the user's link to the user's file", {file("t", "T"), link("l", "t")},
         facts_op("l"), "link, 1 name, to regular of its owner", true},
        {"facts: a link to another owner's file", {file("t", "T", 0644, OTHER), link("l", "t")},
         facts_op("l"), "link, 1 name, to regular of another owner", true},
        {"facts: a link that leads nowhere", {link("l", "gone")}, facts_op("l"),
         "link, 1 name, to nowhere: ENOENT", true},
        {"facts: the current directory, its use", {file("o.txt", "old")},
         [](system_interface& sys) {
             const result<file_facts> facts = sys.files.describe_folder(CURRENT_FOLDER);
             const sys_result use = sys.files.check_folder_use(CURRENT_FOLDER);
             return std::string(facts.ok() ? kind_name(facts->kind) : error_name(facts.error())) + ", " +
                    (use.ok() ? "usable" : error_name(use.error()));
         },
         "directory, usable", false},
        {"identity: two names of one file", {with_second_name(file("a", "A"), "b")},
         same_file_op("a", "b"), "one file", false},
        {"identity: two files", {file("a", "A"), file("b", "A")}, same_file_op("a", "b"),
         "two files", false},
        // Opens as the system is told.
        {"open: made new on a taken name", {file("o.txt", "old")},
         open_op("o.txt", open_mode::create_new), "EEXIST", false},
        {"open: made new", {}, open_op("o.txt", open_mode::create_new), "opened", false},
        {"open: appended to nothing", {}, open_op("o.txt", open_mode::append), "ENOENT", false},
        {"open: a link, read", {file("t", "T"), link("l", "t")}, open_op("l", open_mode::read),
         "ELOOP", true},
        {"open: a link, read through", {file("t", "T"), link("l", "t")},
         open_op("l", open_mode::read_through_link), "opened", true},
        {"open: a link, appended to", {file("t", "T"), link("l", "t")},
         open_op("l", open_mode::append_or_create), "ELOOP", true},
        {"open: a FIFO, read: never waited on", {fifo("f")}, open_op("f", open_mode::read),
         "opened", true},
        {"open: a FIFO without a reader, written", {fifo("f")}, open_op("f", open_mode::append),
         "ENXIO", true},
        {"open: a directory, written", {folder("d")}, open_op("d", open_mode::append_or_create),
         "EISDIR", true},
        // An output's units: the first makes the file, or opens and empties
        // the old one that could not be removed; later ones find that file.
        {"output: made", {}, first_unit_op("o.txt", false), "written:new", false},
        {"output: a name taken is never written", {file("o.txt", "old")},
         first_unit_op("o.txt", false), "refused", false},
        {"output: an old file kept is emptied", {file("o.txt", "old")},
         first_unit_op("o.txt", true), "written:new", false},
        {"output: a directory", {folder("o.txt")}, first_unit_op("o.txt", true), "refused", false},
        {"output: a link is never written through", {file("t", "T"), link("o.txt", "t")},
         first_unit_op("o.txt", true), "refused", true},
        {"output: a FIFO without a reader", {fifo("o.txt")}, first_unit_op("o.txt", true),
         "refused", true},
        {"output: a read-only file", {file("o.txt", "old", 0444)}, first_unit_op("o.txt", true),
         "refused", true},
        {"output: a file with a second name is never written",
         {with_second_name(file("o.txt", "old"), "elsewhere")}, first_unit_op("o.txt", true),
         "refused", false},
        {"output: a later unit lands on the run's file", {},
         later_unit_op("o.txt", [](system_interface&) {}), "written:new, then written:newnew",
         false},
        {"output: a later unit finds another file under the name", {},
         later_unit_op("o.txt",
                       [](system_interface& sys) {
                           // A file system may give the removed file's number
                           // to the next one made: the run's hold prevents it.
                           (void)sys.files.remove_file(CURRENT_FOLDER, "o.txt");
                           const result<file_handle> made =
                               file_handle::open(sys, CURRENT_FOLDER, "o.txt", open_mode::create_new);
                       }),
         // Windows lets no one remove a held file: the run's stays and
         // takes the unit.
         "written:new, then refused", false, false, "written:new, then written:newnew"},
        {"output: a full disk", {file("filler", DISK_FILLER)}, first_unit_op("o.txt", false),
         "short", true, true},
        // The outputs' folder, held open: its names are its own.
        {"folder: a file is no folder", {file("d", "x")}, folder_op("d"), "ENOTDIR",
         false},
        {"folder: nothing", {}, folder_op("d"), "ENOENT", false},
        {"folder: names of its own", {folder("d")}, folder_op("d"),
         "there, not here, listed: o.txt, removed", false},
        {"folder: the user's link to the user's folder", {folder("d"), link("l", "d")}, folder_op("l"),
         "there, not here, listed: o.txt, removed", true},
        {"folder: a link to another owner's folder",
         {make_entry("d", node_kind::directory, "", 0777, OTHER), link("l", "d")}, folder_op("l"),
         "EACCES", true},
        // Every spelling of one folder gets one answer: a slash or a dot
        // after a link follows it, and a link on the way is judged too.
        {"folder: the user's link to the user's folder, with a slash", {folder("d"), link("l", "d")},
         folder_op("l/"), "there, not here, listed: o.txt, removed", true},
        {"folder: a link to another owner's folder, with a slash",
         {make_entry("d", node_kind::directory, "", 0777, OTHER), link("l", "d")}, folder_op("l/"),
         "EACCES", true},
        {"folder: a link to another owner's folder, with a dot",
         {make_entry("d", node_kind::directory, "", 0777, OTHER), link("l", "d")}, folder_op("l/."),
         "EACCES", true},
        {"folder: a folder inside, through a link to another owner's folder",
         {make_entry("d", node_kind::directory, "", 0777, OTHER),
          make_entry("d/sub", node_kind::directory, "", 0777, OTHER), link("l", "d")},
         folder_op("l/sub/"), "EACCES", true},
        {"folder: a folder inside the user's folder", {folder("d"), folder("d/sub")}, folder_op("d/sub"),
         "there, not here, listed: o.txt, removed", false},
        // The path is walked a name at a time: ".." is a step like any
        // other, and a link's target is walked from the link's own folder.
        {"folder: a path through ..", {folder("d"), folder("d/sub")}, folder_op("d/sub/../sub"),
         "there, not here, listed: o.txt, removed", true},
        {"folder: a link inside a folder, to a name beside it", {folder("d"), folder("d/t"), link("d/l", "t")},
         folder_op("d/l"), "there, not here, listed: o.txt, removed", true},
        {"folder: a link inside a folder, up and over", {folder("d"), folder("e"), link("d/l", "../e")},
         folder_op("d/l/"), "there, not here, listed: o.txt, removed", true},
        {"folder: a link inside a folder, to another owner's folder beside it",
         {folder("d"), make_entry("d/t", node_kind::directory, "", 0777, OTHER), link("d/l", "t")},
         folder_op("d/l"), "EACCES", true},
        // A folder the run could not make its files in, or list, is refused
        // at once.
        {"folder: one the user may not write", {make_entry("d", node_kind::directory, "", 0555, USER)},
         folder_op("d"), "EACCES", true},
        {"folder: one the user may write but not list", {make_entry("d", node_kind::directory, "", 0333, USER)},
         folder_op("d"), "EACCES", true},
        // The listing says what it can of each entry.
        {"the listing", {file("a.itm", "A"), folder("d.itm")}, list_op(),
         "a.itm:regular d.itm:other", false},
        {"the listing of links and FIFOs", {fifo("f.itm"), link("l.itm", "a")}, list_op(),
         "f.itm:other l.itm:unknown", true},
        // What publishing rests on: names moved, kept and locked.
        {"a rename over a taken name replaces it", {file("a", "A"), file("b", "B")}, rename_op("a", "b", true),
         "renamed; a gone, b A", false},
        {"a rename to a free name", {file("a", "A")}, rename_op("a", "b", true), "renamed; a gone, b A", false},
        {"a rename over a link replaces the link itself", {file("a", "A"), file("t", "T"), link("b", "t")},
         rename_op("a", "b", true), "renamed; a gone, b A", true},
        {"a rename without replacing, to a taken name", {file("a", "A"), file("b", "B")},
         rename_op("a", "b", false), "EEXIST; a A, b B", false},
        {"a rename without replacing, to a free name", {file("a", "A")}, rename_op("a", "b", false),
         "renamed; a gone, b A", false},
        {"a second name of a file", {file("a", "A")}, link_name_op("a", "b"), "linked; one regular", false},
        {"a second name where the name is taken", {file("a", "A"), file("b", "B")}, link_name_op("a", "b"),
         "EEXIST; b B", false},
        {"a second name in a held folder", {folder("d")}, held_link_op("d"), "linked; one file, removed", false},
        {"two names exchange their files", {file("a", "A"), file("b", "B")}, exchange_op("a", "b"),
         "exchanged; a B, b A", false, false, "ENOTSUP; a A, b B"},
        {"a second name of a link is the link's own", {file("t", "T"), link("a", "t")}, link_name_op("a", "b"),
         "linked; one link", true},
        {"the folder's lock, one holder at a time", {}, lock_op(), "locked, then EWOULDBLOCK, then locked", false},
        {"the folder's lock is a file, gone once let go", {}, lock_file_op(), "locked, there, then gone", false},
        {"the lock file another run left is taken", {file(".ears-lock", "")}, lock_once_op(), "locked", false},
        {"another owner's lock file, theirs alone", {file(".ears-lock", "", 0644, OTHER)}, lock_once_op(), "EACCES",
         true},
        {"another owner's lock file that anyone may write", {file(".ears-lock", "", 0666, OTHER)}, lock_once_op(),
         "EPERM", true},
        {"a lock file with a second name", {with_second_name(file(".ears-lock", ""), "x")}, lock_once_op(), "EPERM",
         true},
        {"a link under the lock file's name", {file("t", "T"), link(".ears-lock", "t")}, lock_once_op(), "ELOOP",
         true},
        {"a folder's names flushed to the disk", {}, sync_folder_op(), "synced", false},
        {"a file flushed to the disk", {}, sync_op("n"), "synced", false},
        {"a file system flushed to the disk in one call", {}, sync_op("n", true), "synced", false, false,
         "ENOTSUP"},
    };
    return table;
}

void build_in_memory(memory_system& sys, const std::vector<world_entry>& world) {
    for (const world_entry& e : world) {
        node n;
        n.kind = e.kind;
        n.mode = e.mode;
        n.owner = e.owner;
        if (e.kind == node_kind::file) n.content = e.content;
        if (e.kind == node_kind::link) n.target = e.content;
        if (e.modified != 0) n.modified = {e.modified, 0};
        // "d/sub" is the name "sub" of the folder "d".
        const std::size_t slash = e.name.rfind('/');
        sys.add_node(slash == std::string::npos ? e.name
                                                : sys.inside(e.name.substr(0, slash), e.name.substr(slash + 1)),
                     n);
        if (!e.second_name.empty()) sys.add_hard_link(e.second_name, e.name);
    }
}

std::string run_in_memory(const contract_row& row) {
    memory_system sys;
    sys.user = USER;
    build_in_memory(sys, row.world);
    if (row.full_disk) sys.space_left = 0;
    return row.operation(sys);
}

#ifndef _WIN32

// Makes the row's directory in the current directory, as root: the user's
// entries handed to the user, the other owner's kept.
bool build_for_real(const std::vector<world_entry>& world) {
    for (const world_entry& e : world) {
        const char* name = e.name.c_str();
        switch (e.kind) {
            case node_kind::file: {
                std::ofstream(e.name, std::ios::binary) << e.content;
                if (::chmod(name, e.mode) != 0) return false;
                break;
            }
            case node_kind::directory:
                if (::mkdir(name, e.mode) != 0) return false;
                break;
            case node_kind::fifo:
                if (::mkfifo(name, e.mode) != 0) return false;
                break;
            case node_kind::link:
                if (::symlink(e.content.c_str(), name) != 0) return false;
                break;
            default: return false;
        }
        // Run by a normal user, every entry is that user's own.
        if (ears_test::running_as_root() && ::lchown(name, e.owner, e.owner) != 0) return false;
        if (!e.second_name.empty() && ::link(name, e.second_name.c_str()) != 0) return false;
        if (e.modified != 0) {
            const timespec times[2] = {{static_cast<time_t>(e.modified), 0},
                                       {static_cast<time_t>(e.modified), 0}};
            if (::utimensat(AT_FDCWD, name, times, AT_SYMLINK_NOFOLLOW) != 0) return false;
        }
    }
    return true;
}

// The row against the real system, in a child process that works in a
// fresh directory as the unprivileged user (or as the normal user who runs
// the tests), so that modes bind.
std::string run_for_real(const contract_row& row, const std::string& dir) {
    int answer[2];
    if (::pipe(answer) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        std::string outcome = "the world could not be made";
        // A full disk is a tmpfs of one page, mounted on the row's directory.
        const bool disk_ready =
            !row.full_disk || ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4096") == 0;
        const bool root = ears_test::running_as_root();
        if (disk_ready && ::chdir(dir.c_str()) == 0 && build_for_real(row.world) &&
            (!root || (::chown(".", USER, USER) == 0 && ::setgid(USER) == 0 && ::setuid(USER) == 0))) {
            outcome = row.operation(real_system());
        }
        (void)!::write(answer[1], outcome.data(), outcome.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string outcome;
    char buffer[256];
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
        outcome.append(buffer, static_cast<std::size_t>(n));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    if (row.full_disk) ::umount2(dir.c_str(), MNT_DETACH);
    return outcome;
}

#else

bool build_for_real(const std::vector<world_entry>& world) {
    for (const world_entry& e : world) {
        if (e.kind == node_kind::file) std::ofstream(e.name, std::ios::binary) << e.content;
        else if (e.kind == node_kind::directory) std::filesystem::create_directory(e.name);
        else return false;
        if (!e.second_name.empty()) std::filesystem::create_hard_link(e.name, e.second_name);
        if (e.modified != 0) {
            // Only the order of times is compared, so any epoch will do.
            std::filesystem::last_write_time(
                e.name, std::filesystem::file_time_type(std::chrono::seconds(e.modified)));
        }
    }
    return true;
}

// The row against the Windows system, in this process. The system takes
// the current directory once (the programs never change it), so every row
// works in the same directory, emptied between rows.
std::string run_for_real(const contract_row& row, const std::string&) {
    static const std::filesystem::path dir =
        ears_test::real_system_folder();
    std::filesystem::create_directories(dir);
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) ears_test::remove_tree(entry.path());
    const std::string outcome =
        build_for_real(row.world) ? row.operation(real_system()) : "the world could not be made";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) ears_test::remove_tree(entry.path());
    std::filesystem::current_path(was);
    return outcome;
}

#endif

#ifdef _WIN32
constexpr bool ON_WINDOWS = true;
#else
constexpr bool ON_WINDOWS = false;
#endif

TEST(contract, the_memory_system_answers_as_the_real_one) {
    for (const contract_row& row : rows()) {
        SCOPED_TRACE(std::string(row.what) + " (in memory)");
        EXPECT_EQ(run_in_memory(row), row.expected);
    }
}

// Rows with another owner's entries, or a disk of their own, can be made
// by root alone.
bool needs_root(const contract_row& row) {
    if (row.full_disk) return true;
    for (const world_entry& e : row.world) {
        if (e.owner != USER) return true;
    }
    return false;
}

void run_real_rows(bool with_root) {
    for (const contract_row& row : rows()) {
        if (ON_WINDOWS && row.posix_only) continue;  // Windows has no such entries
        if (ON_WINDOWS && row.full_disk) continue;
        if (!ON_WINDOWS && needs_root(row) != with_root) continue;
        SCOPED_TRACE(std::string(row.what) + " (real)");
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() /
            ("ears-contract-" + std::to_string(reinterpret_cast<std::uintptr_t>(&row)));
        ears_test::remove_tree(dir);
        std::filesystem::create_directory(dir);
        EXPECT_EQ(run_for_real(row, dir.string()),
                  ON_WINDOWS && row.on_windows != nullptr ? row.on_windows : row.expected);
        ears_test::remove_tree(dir);
    }
    if (ON_WINDOWS) ears_test::remove_tree(ears_test::real_system_folder());
}

TEST(contract, the_real_system_answers_as_stated) { run_real_rows(false); }

// The clock part, a row for each of its calls, each run against both
// clocks. Bounds from below only, which a busy machine cannot break: a
// pause of 100 ms moves the clock of waits on by most of that (Windows'
// clock moves in ticks of about 16 ms, so each reading may lag one).
struct clock_row {
    const char* what;
    std::string (*outcome)(clock_interface& clock);
    const char* expected;
};

const clock_row CLOCK_ROWS[] = {
    {"the clock of waits never goes back",
     [](clock_interface& clock) {
         const std::int64_t before = clock.monotonic_ms();
         return std::string(clock.monotonic_ms() >= before ? "forward" : "back");
     },
     "forward"},
    {"a pause is waited",
     [](clock_interface& clock) {
         constexpr int PAUSE_MS = 100;
         constexpr int CLOCK_TICKS_MS = 2 * 16;
         const std::int64_t before = clock.monotonic_ms();
         clock.pause_ms(PAUSE_MS);
         const std::int64_t after = clock.monotonic_ms();
         return after >= before + PAUSE_MS - CLOCK_TICKS_MS ? std::string("waited")
                                                            : "not waited: " + std::to_string(after - before) + " ms";
     },
     "waited"},
    {"the local time is a date",
     [](clock_interface& clock) {
         const local_time t = clock.now();
         const bool a_date = t.month >= 0 && t.month <= 11 && t.day >= 1 && t.day <= 31 && t.weekday >= 0 &&
                             t.weekday <= 6 && t.hour >= 0 && t.hour <= 23 && t.years_since_1900 >= 100;
         return std::string(a_date ? "a date" : "no date");
     },
     "a date"},
};

TEST(contract, both_clocks_answer_as_stated) {
    for (const clock_row& row : CLOCK_ROWS) {
        SCOPED_TRACE(row.what);
        memory_system in_memory;
        EXPECT_EQ(row.outcome(in_memory.clock), row.expected) << "in memory";
        EXPECT_EQ(row.outcome(real_system().clock), row.expected) << "real";
    }
}

// The console part: each stream gets the bytes it is given, as they are
// (CR LF and UTF-8 too), and a stream that is no terminal says so. The
// real console is read through its standard streams, captured.
struct console_row {
    const char* what;
    console_stream stream;
    std::string text;
};

const console_row CONSOLE_ROWS[] = {
    {"a line on standard output", console_stream::output, "Listed 3 items\r\n"},
    {"a message on standard error", console_stream::error, "\nears.ini:2: unknown key \"ower\"\n"},
    {"a name in UTF-8", console_stream::error, "Working on \xe3\x83\xa9.itm\n"},
};

TEST(contract, both_consoles_write_what_they_are_given) {
    for (const console_row& row : CONSOLE_ROWS) {
        SCOPED_TRACE(row.what);
        memory_system in_memory;
        in_memory.write_console(row.stream, row.text);
        EXPECT_EQ(row.stream == console_stream::output ? in_memory.out : in_memory.err, row.text);
        EXPECT_FALSE(in_memory.is_terminal(row.stream));
        // A Windows console is written in its own encoding; under Wine the
        // captured streams are no console, but the rows are held on Linux.
        if (ON_WINDOWS) continue;
        console_interface& real = real_system().console;
        if (row.stream == console_stream::output) {
            ::testing::internal::CaptureStdout();
            real.write_console(row.stream, row.text);
            EXPECT_FALSE(real.is_terminal(row.stream));
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), row.text);
        } else {
            ::testing::internal::CaptureStderr();
            real.write_console(row.stream, row.text);
            EXPECT_FALSE(real.is_terminal(row.stream));
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.text);
        }
    }
}

TEST(contract, the_real_system_answers_as_stated_for_other_owners) {
    if (ON_WINDOWS) return;  // its files have no owners: every row ran above
    EARS_REQUIRE_ROOT("rows with another owner's entries, and a full disk of their own");
    run_real_rows(true);
}

}  // namespace
}  // namespace ears
