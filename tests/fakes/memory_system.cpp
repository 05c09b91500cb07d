/*
 * Keeps a whole file system in memory and answers the programs' file, folder, lock and sync calls
 * from it, with faults, hooks and counters for the tests. Entries are (name, node number) pairs in
 * listing order; index_ maps a name to its position and nodes_ holds each node by number. Names
 * inside a folder are keyed "<folder's node number>/<name>" and names in the root "/<name>".
 * Folder handles map to node numbers in open_folders_, descriptors to open_file records in open_,
 * and lock descriptors to locked nodes in locks_. Most calls first pass through count_call, which
 * logs them and may hand back a placed fault whose error the call returns instead of acting.
 */
#include "memory_system.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace ears_test {

using ears::entry_kind;
using ears::entry_step;
using ears::result;
using ears::sys_result;
using ears::failure;

// A name already listed keeps its position but is pointed at a fresh node. For example, with
// entries [a→1, b→2], adding "a" again gives [a→3, b→2], and node 1 loses a link.
memory_system& memory_system::add_node(const std::string& name, const node& n) {
    const auto it = find(name);
    if (it == entries_.end()) {
        append(name, n);
        return *this;
    }
    // The name now names a new file, in the same place of the listing.
    node& old = nodes_.at(it->second);
    // The old node stays in nodes_, so a descriptor still open on it keeps reaching its content
    // after the name moves on.
    --old.links;
    node fresh = n;
    // The fresh number and single link override whatever the caller's node carried.
    fresh.number = next_number_++;
    fresh.links = 1;
    it->second = fresh.number;
    nodes_[fresh.number] = fresh;
    return *this;
}

memory_system& memory_system::add_file(const std::string& name, const std::string& content,
                                       unsigned mode) {
    node n;
    n.content = content;
    n.mode = mode;
    return add_node(name, n);
}

memory_system& memory_system::add(const std::string& name, node_kind kind) {
    node n;
    n.kind = kind;
    return add_node(name, n);
}

memory_system& memory_system::add_link(const std::string& name, const std::string& target,
                                       unsigned owner) {
    node n;
    n.kind = node_kind::link;
    n.target = target;
    n.owner = owner;
    return add_node(name, n);
}

// The existing name must already be listed. The new name goes to the end of the listing and shares
// that node, whose link count grows by one.
memory_system& memory_system::add_hard_link(const std::string& name, const std::string& existing) {
    const std::uint64_t number = find(existing)->second;
    ++nodes_.at(number).links;
    index_[name] = entries_.size();
    entries_.emplace_back(name, number);
    return *this;
}

// Nodes are numbered in creation order. A node with no time set gets next_time_ seconds, so files
// added one after another get times one second apart.
void memory_system::append(const std::string& name, node n) {
    n.number = next_number_++;
    n.links = 1;
    if (n.modified.seconds == 0 && n.modified.nanoseconds == 0) n.modified = {next_time_++, 0};
    index_[name] = entries_.size();
    entries_.emplace_back(name, n.number);
    nodes_[n.number] = n;
}

// Removing an entry shifts every later position down by one, so index_ is rebuilt in full. The
// node stays in nodes_ with one link fewer.
void memory_system::erase(std::vector<named>::iterator it) {
    --nodes_.at(it->second).links;
    entries_.erase(it);
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) index_[entries_[i].first] = i;
}

// Positions come from index_ and are turned into vector iterators. Any append or erase can
// invalidate them, so callers find a name again after changing the entries.
std::vector<memory_system::named>::iterator memory_system::find(const std::string& name) {
    const auto at = index_.find(name);
    return at == index_.end() ? entries_.end() : entries_.begin() + static_cast<long>(at->second);
}

std::vector<memory_system::named>::const_iterator memory_system::find(const std::string& name) const {
    const auto at = index_.find(name);
    return at == index_.end() ? entries_.end() : entries_.begin() + static_cast<long>(at->second);
}

// Maps each name in the current folder to "<kind as an integer>:<content>", letting a test compare
// kinds and contents in one go. Entries inside other folders are left out, as names() skips them.
std::map<std::string, std::string> memory_system::contents() const {
    std::map<std::string, std::string> found;
    for (const std::string& name : names()) {
        const node& n = at(name);
        found[name] = std::to_string(static_cast<int>(n.kind)) + ":" + n.content;
    }
    return found;
}

bool memory_system::has(const std::string& name) const { return find(name) != entries_.end(); }

// Goes through the name's entry, so for a hard-linked name it returns the shared node. A name that
// is not listed throws std::out_of_range.
const node& memory_system::at(const std::string& name) const {
    const auto it = find(name);
    if (it == entries_.end()) throw std::out_of_range("no entry " + name);
    return nodes_.at(it->second);
}

node& memory_system::at(const std::string& name) {
    const auto it = find(name);
    if (it == entries_.end()) throw std::out_of_range("no entry " + name);
    return nodes_.at(it->second);
}

// Only entries without a slash, that is, those in the current folder, in listing order. Root
// entries ("/x") are left out as well.
std::vector<std::string> memory_system::names() const {
    std::vector<std::string> result;
    for (const auto& e : entries_) {
        if (e.first.find('/') == std::string::npos) result.push_back(e.first);
    }
    return result;
}

// Follows links by their whole target text, with no path walking, for at most 8 lookups. A file
// behind a chain of 7 links is found; a chain of 8, or a loop such as a→b→a, ends with ERROR_LOOP.
// A missing name anywhere along the chain gives ERROR_NO_ENTRY.
const node* memory_system::resolve(const std::string& name, int& error) const {
    std::string current = name;
    for (int hops = 0; hops < 8; ++hops) {
        const auto it = find(current);
        if (it == entries_.end()) {
            error = ERROR_NO_ENTRY;
            return nullptr;
        }
        const node& n = nodes_.at(it->second);
        if (n.kind != node_kind::link) return &n;
        current = n.target;
    }
    error = ERROR_LOOP;
    return nullptr;
}

// The record keeps the content size at open, which close uses to roll back writes when a close
// fails. The offset starts at 0.
int memory_system::open_descriptor(const std::string& name, std::uint64_t number, bool writing) {
    ++nodes_.at(number).opens;
    const int fd = next_fd_++;
    open_[fd] = {name, number, 0, writing, nodes_.at(number).content.size()};
    return fd;
}

// Clears the read bits for owner, group and others, so open_reading of this file then fails with
// ERROR_ACCESS.
memory_system& memory_system::unreadable(const std::string& name) {
    at(name).mode &= ~0444u;
    return *this;
}

// Keeps three counts for each call: overall, per kind (keyed with an empty name), and per kind and
// name. A fault without a call kind is matched against the overall count. One with a kind but no
// name is matched against that kind's count, and one with a name against that name's count. nth 0
// fires on every match. Faults are checked in order and only the first match fires. For example,
// {call=read, nth=2} fails the second read, whatever file it reads.
fault* memory_system::count_call(call_kind kind, const std::string& name) {
    if (between_calls) between_calls();
    call_log_.push_back(kind);
    const int overall = static_cast<int>(call_log_.size());
    const int of_kind = ++call_counts_[{kind, ""}];
    // A call without a name is counted once, under its kind's total.
    const int of_name = name.empty() ? of_kind : ++call_counts_[{kind, name}];
    for (fault& f : faults) {
        int counted = overall;
        if (f.call) {
            if (*f.call != kind) continue;
            if (f.name.empty()) counted = of_kind;
            else if (f.name == name) counted = of_name;
            else continue;
        }
        if (f.nth == 0 || f.nth == counted) {
            ++f.fired;
            return &f;
        }
    }
    return nullptr;
}

// With an empty name this gives the total for that kind; a call never made gives 0.
int memory_system::calls_of(call_kind call, const std::string& name) const {
    const auto it = call_counts_.find({call, name});
    return it == call_counts_.end() ? 0 : it->second;
}

// FIFOs, sockets and devices all report the other kind. The identity is the fixed device 1 plus
// the node number, so hard links share it. Sticky is set only for directories with the 01000 bit.
ears::file_facts memory_system::facts_of(const node& n) {
    ears::file_facts facts;
    switch (n.kind) {
        case node_kind::file: facts.kind = ears::file_kind::regular; break;
        case node_kind::directory: facts.kind = ears::file_kind::directory; break;
        case node_kind::link: facts.kind = ears::file_kind::link; break;
        default: facts.kind = ears::file_kind::other;
    }
    facts.owner = n.owner;
    facts.hard_links = static_cast<std::uint64_t>(n.links);
    facts.identity = {1, n.number};
    facts.sticky = n.kind == node_kind::directory && (n.mode & 01000) != 0;
    facts.modified_since_1970 = n.modified.seconds;
    facts.modified_nanoseconds = static_cast<std::int32_t>(n.modified.nanoseconds);
    return facts;
}

// Builds the key under which tests add entries inside a folder, e.g. "4/x" for a folder on node 4.
// Throws if the folder is not listed.
std::string memory_system::inside(const std::string& folder, const std::string& name) const {
    return std::to_string(at(folder).number) + "/" + name;
}

// The current folder's handle, or one held on it, gives the bare name. The root gives "/name", and
// a folder on node 7 gives "7/a" for "a". An unknown handle gives an empty key, which callers turn
// into EBADF.
std::string memory_system::key(ears::folder_id folder, const std::string& name) const {
    if (folder == ears::CURRENT_FOLDER) return name;
    const auto it = open_folders_.find(folder);
    if (it == open_folders_.end()) return std::string();
    if (it->second == CURRENT_NUMBER) return name;
    if (it->second == ROOT_NUMBER) return "/" + name;
    return std::to_string(it->second) + "/" + name;
}

// Turns a slash path taken from the current folder into an entry key by walking its components. A
// name already listed, or one without a slash, is returned as it is. On failure it returns an
// empty string, with error left as ERROR_NO_ENTRY or set to ENOTDIR or ERROR_LOOP.
std::string memory_system::walk(const std::string& path, int& error) const {
    error = ERROR_NO_ENTRY;
    if (find(path) != entries_.end() || path.find('/') == std::string::npos) return path;
    std::vector<std::string> names;
    // Empty and "." components are dropped, so "d//./x" walks d then x.
    for (std::size_t at = 0; at <= path.size();) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string name = path.substr(at, end - at);
        if (!name.empty() && name != ".") names.push_back(name);
        at = end + 1;
    }
    // "l/" and "l/." name what the link leads to, as "l/x" does for "l".
    const bool follow_last = path.back() == '/' || (path.size() >= 2 && path.substr(path.size() - 2) == "/.");
    std::string prefix, current;
    for (std::size_t i = 0; i < names.size(); ++i) {
        current = prefix + names[i];
        const bool last = i + 1 == names.size();
        // Links are followed for every component except the last, unless the path ends in "/" or
        // "/.". Each component gets at most 8 hops. For example, with dir d on node 4 and file
        // "4/x", walk("d/x") finds d, sets the prefix to "4/" and returns "4/x".
        for (int hops = 0;; ++hops) {
            const auto it = find(current);
            if (it == entries_.end()) return {};
            const node& n = nodes_.at(it->second);
            if (n.kind != node_kind::link || (last && !follow_last)) break;
            if (hops == 8) {
                error = ERROR_LOOP;
                return {};
            }
            current = n.target;
        }
        const node& n = nodes_.at(find(current)->second);
        // A component walked through, or a last one that was followed, must be a directory.
        if ((!last || follow_last) && n.kind != node_kind::directory) {
            error = ENOTDIR;
            return {};
        }
        prefix = std::to_string(n.number) + "/";
    }
    return current;
}

// The current folder and the root both report the root as their parent. Otherwise the directory's
// own entry decides: a bare name gives the current folder, "/name" the root, and "N/name" node N.
// A deeper root path, or no entry at all, gives 0, which open_folder_step reports as
// ERROR_NO_ENTRY.
std::uint64_t memory_system::parent_of(std::uint64_t number) const {
    if (number == CURRENT_NUMBER || number == ROOT_NUMBER) return ROOT_NUMBER;
    for (const auto& e : entries_) {
        if (e.second != number || nodes_.at(e.second).kind != node_kind::directory) continue;
        const std::size_t slash = e.first.find('/');
        if (slash == std::string::npos) return CURRENT_NUMBER;
        if (slash == 0) return e.first.find('/', 1) == std::string::npos ? ROOT_NUMBER : 0;
        return std::stoull(e.first.substr(0, slash));
    }
    return 0;
}

// Each hold makes a new handle id, even for a node already held.
sys_result memory_system::hold(std::uint64_t number) {
    const ears::folder_id id = next_folder_++;
    open_folders_[id] = number;
    return sys_result(id);
}

result<ears::path_start> memory_system::open_path_start(const std::string& path) {
    // Absolute paths start at the root and all others at the current folder. The whole path is
    // handed back for the caller to walk step by step.
    const sys_result held = hold(!path.empty() && path[0] == '/' ? ROOT_NUMBER : CURRENT_NUMBER);
    return ears::path_start{static_cast<ears::folder_id>(held.value()), path};
}

// One step of a handle-by-handle walk. The handle is checked first, then the look_up count, then
// the before_open hook. Only a listed directory opens, so a link in the path fails with ENOTDIR
// rather than being followed.
sys_result memory_system::open_folder_step(ears::folder_id from, const std::string& name) {
    const auto held = open_folders_.find(from);
    if (held == open_folders_.end()) return failure(EBADF);
    const std::string asked = key(from, name);
    if (const fault* placed = count_call(call_kind::look_up, asked)) return failure(placed->error);
    if (before_open) before_open(asked);
    if (name == ".") return hold(held->second);
    if (name == "..") {
        const std::uint64_t parent = parent_of(held->second);
        return parent == 0 ? failure(ERROR_NO_ENTRY) : hold(parent);
    }
    const auto it = find(asked);
    if (it == entries_.end()) return failure(ERROR_NO_ENTRY);
    if (nodes_.at(it->second).kind != node_kind::directory) return failure(ENOTDIR);
    return hold(it->second);
}

result<ears::link_facts> memory_system::read_link(ears::folder_id from, const std::string& name) {
    const std::string asked = key(from, name);
    if (asked.empty()) return failure(EBADF);
    if (const fault* placed = count_call(call_kind::look_up, asked)) return failure(placed->error);
    const auto it = find(asked);
    if (it == entries_.end()) return failure(ERROR_NO_ENTRY);
    const node& n = nodes_.at(it->second);
    // Facts describe the entry itself, never the target; the target text is empty for anything
    // that is not a link.
    ears::link_facts link{facts_of(n), n.kind == node_kind::link ? n.target : std::string()};
    // Another process acts between this look and the next step.
    if (after_look) after_look(asked);
    return link;
}

// The current folder and the root have no nodes. They get directory facts made up here: the
// current folder owned by user, the root by 0, and neither sticky.
ears::file_facts memory_system::folder_facts(std::uint64_t number) const {
    if (number != CURRENT_NUMBER && number != ROOT_NUMBER) return facts_of(nodes_.at(number));
    ears::file_facts facts;
    facts.kind = ears::file_kind::directory;
    facts.owner = number == CURRENT_NUMBER ? user : 0;
    facts.identity = {1, number};
    return facts;
}

// Writing in the current folder depends on writable_directory alone. The root is always allowed.
// Any other folder needs both owner read and write bits (0600) in its node's mode.
sys_result memory_system::check_folder_use(ears::folder_id folder) {
    if (folder == ears::CURRENT_FOLDER)
        return writable_directory ? sys_result(0L) : failure(ERROR_ACCESS);
    const auto it = open_folders_.find(folder);
    if (it == open_folders_.end()) return failure(EBADF);
    if (it->second == CURRENT_NUMBER)
        return writable_directory ? sys_result(0L) : failure(ERROR_ACCESS);
    if (it->second == ROOT_NUMBER) return ears::sys_result(0L);
    const unsigned mode = nodes_.at(it->second).mode;
    return (mode & 0600) == 0600 ? sys_result(0L) : failure(ERROR_ACCESS);
}

result<ears::file_facts> memory_system::describe_folder(ears::folder_id folder) {
    if (folder == ears::CURRENT_FOLDER) return folder_facts(CURRENT_NUMBER);
    const auto it = open_folders_.find(folder);
    if (it == open_folders_.end()) return failure(EBADF);
    return folder_facts(it->second);
}

result<ears::name_facts> memory_system::describe_name(ears::folder_id folder, const std::string& plain) {
    const std::string asked = key(folder, plain);
    if (const fault* placed = count_call(call_kind::look_up, asked)) return failure(placed->error);
    // Only a lookup from the current folder walks slashes. From another handle the key is looked
    // up as it is, so a failure there is always ERROR_NO_ENTRY, while a walked path can also
    // report ENOTDIR or ERROR_LOOP.
    int walk_error = ERROR_NO_ENTRY;
    const std::string name = folder == ears::CURRENT_FOLDER ? walk(asked, walk_error) : asked;
    const auto it = find(name);
    if (it == entries_.end()) return failure(walk_error);
    ears::name_facts facts;
    const node& n = nodes_.at(it->second);
    facts.entry = facts_of(n);
    // For a link, the target's facts or its resolve error come with the entry's own facts.
    if (n.kind == node_kind::link) {
        int error = 0;
        const node* target = resolve(name, error);
        if (target != nullptr) facts.target = facts_of(*target);
        else facts.target_error = error;
    }
    return facts;
}

result<ears::file_facts> memory_system::describe(int fd) {
    const auto it = open_.find(fd);
    if (it == open_.end()) return failure(EBADF);
    // Counted under the name the descriptor was opened with.
    if (const fault* placed = count_call(call_kind::describe, it->second.name))
        return failure(placed->error);
    return facts_of(nodes_.at(it->second.number));
}

sys_result memory_system::remove_file(ears::folder_id folder, const std::string& plain) {
    const std::string name = key(folder, plain);
    if (const fault* placed = count_call(call_kind::remove_file, name))
        return failure(placed->error);
    // Checks run in this order: placed fault, missing name, write permission, directory.
    // Descriptors open on the file keep its node after the name goes.
    const auto it = find(name);
    if (it == entries_.end()) return failure(ERROR_NO_ENTRY);
    if (!writable_directory) return failure(ERROR_ACCESS);
    if (nodes_.at(it->second).kind == node_kind::directory) return failure(ERROR_IS_DIRECTORY);
    erase(it);
    return ears::sys_result(0L);
}

// As renameat(2), or renameat2(2) with RENAME_NOREPLACE: the new name
// comes last in the listing order. Replacing, a name that is taken is
// replaced, a link itself, but a folder is not, and in a sticky folder only
// the owner of the name replaced, or of the folder, may replace it.
// Counted on the new name.
sys_result memory_system::rename(ears::folder_id folder, const std::string& from_plain,
                                 const std::string& to_plain, bool replace) {
    const std::string from = key(folder, from_plain);
    const std::string to = key(folder, to_plain);
    // The fault is counted before any check, so a placed fault is returned even when the old name
    // is missing.
    if (const fault* placed = count_call(call_kind::rename, to)) return failure(placed->error);
    if (find(from) == entries_.end()) return failure(ERROR_NO_ENTRY);
    if (!writable_directory) return failure(ERROR_ACCESS);
    const auto taken = find(to);
    if (taken != entries_.end()) {
        if (!replace) return failure(ERROR_EXISTS);
        const node& old = nodes_.at(taken->second);
        if (old.kind == node_kind::directory) return failure(ERROR_IS_DIRECTORY);
        const auto held = open_folders_.find(folder);
        // A handle not in open_folders_, like the current folder's own, is judged as the current
        // folder.
        const ears::file_facts in = folder_facts(held == open_folders_.end() ? CURRENT_NUMBER : held->second);
        if (in.sticky && old.owner != user && in.owner != user) return failure(EPERM);
        erase(taken);
    }
    // Looked up again because erasing the replaced entry shifted the vector and rebuilt the index.
    const auto it = find(from);
    const std::uint64_t number = it->second;
    erase(it);
    // erase took a link away and this puts it back, so a rename leaves the link count as it was,
    // e.g. 1 → 0 → 1.
    ++nodes_.at(number).links;
    index_[to] = entries_.size();
    entries_.emplace_back(to, number);
    return ears::sys_result(0L);
}

sys_result memory_system::rename_no_replace(ears::folder_id folder, const std::string& from,
                                            const std::string& to) {
    if (!has_rename_no_replace) {
        // Without support the call is still counted on the new name, so call counts match those of
        // a system that has it.
        if (const fault* placed = count_call(call_kind::rename, key(folder, to))) return failure(placed->error);
        return failure(ENOTSUP);
    }
    return rename(folder, from, to, /*replace=*/false);
}

// As renameat2(2) with RENAME_EXCHANGE: each name keeps its place in the
// listing order and takes the other's file. Counted on the second name.
sys_result memory_system::exchange_names(ears::folder_id folder, const std::string& a_plain,
                                         const std::string& b_plain) {
    const std::string a = key(folder, a_plain);
    const std::string b = key(folder, b_plain);
    // Counted before the support check, so a placed fault wins even where exchange is unsupported.
    if (const fault* placed = count_call(call_kind::rename, b)) return failure(placed->error);
    if (!has_exchange) return failure(ENOTSUP);
    const auto first = find(a);
    const auto second = find(b);
    if (first == entries_.end() || second == entries_.end()) return failure(ERROR_NO_ENTRY);
    if (!writable_directory) return failure(ERROR_ACCESS);
    // Only node numbers swap. Positions, index_ and link counts all stay as they were.
    std::swap(first->second, second->second);
    return ears::sys_result(0L);
}

sys_result memory_system::link_name(ears::folder_id folder, const std::string& existing_plain,
                                    const std::string& to_plain) {
    const std::string from = key(folder, existing_plain);
    const std::string to = key(folder, to_plain);
    // Checks run in this order: fault, support, missing source, write permission, name taken,
    // directory (EPERM). The new name is appended at the end of the listing.
    if (const fault* placed = count_call(call_kind::link, to)) return failure(placed->error);
    if (!has_hard_links) return failure(ENOTSUP);
    const auto it = find(from);
    if (it == entries_.end()) return failure(ERROR_NO_ENTRY);
    if (!writable_directory) return failure(ERROR_ACCESS);
    if (find(to) != entries_.end()) return failure(ERROR_EXISTS);
    if (nodes_.at(it->second).kind == node_kind::directory) return failure(EPERM);
    add_hard_link(to, from);
    return ears::sys_result(0L);
}

sys_result memory_system::lock_folder(ears::folder_id folder) {
    const std::string name = key(folder, std::string(ears::LOCK_FILE_NAME));
    if (const fault* placed = count_call(call_kind::lock, name)) return failure(placed->error);
    // A missing lock file is created with mode 0600 and owned by user, which needs a writable
    // folder.
    if (find(name) == entries_.end()) {
        if (!writable_directory) return failure(ERROR_ACCESS);
        node made;
        made.mode = 0600;
        made.owner = user;
        append(name, made);
    }
    const node& lock_file = nodes_.at(find(name)->second);
    // The lock file is opened as itself, never through a link.
    if (lock_file.kind == node_kind::link) return failure(ERROR_LOOP);
    // Another user's file opens for writing only where its mode lets others write.
    if (lock_file.owner != user && (lock_file.mode & 0002) == 0) return failure(ERROR_ACCESS);
    // For example, a hard link to the lock file gives it 2 links and the lock fails with EPERM, as
    // does a FIFO or a file owned by another user that others may write.
    if (lock_file.kind != node_kind::file || lock_file.links != 1 || lock_file.owner != user) return failure(EPERM);
    // Any held lock on the same node refuses the lock, even one taken through another descriptor
    // of this run.
    for (const auto& lock : locks_) {
        if (lock.second == lock_file.number) return failure(EWOULDBLOCK);
    }
    const int fd = next_fd_++;
    // The descriptor is marked writing with size 0, so it can be synced; close releases it without
    // counting a call.
    open_[fd] = {name, lock_file.number, 0, true, 0};
    locks_[fd] = lock_file.number;
    return sys_result(fd);
}

sys_result memory_system::unlock_folder(ears::folder_id folder, int fd) {
    const auto lock = locks_.find(fd);
    if (lock == locks_.end()) return failure(EBADF);
    const std::string name = key(folder, std::string(ears::LOCK_FILE_NAME));
    // Unlocking is counted as a remove_file on the lock file's key, so a remove fault can target
    // it.
    const fault* placed = count_call(call_kind::remove_file, name);
    const auto it = find(name);
    // The file is removed only when no fault fired and the name still names the locked node; a
    // file put in its place is left alone.
    if (placed == nullptr && it != entries_.end() && it->second == lock->second) erase(it);
    // The lock and its descriptor are released even when the removal's fault is returned.
    locks_.erase(lock);
    open_.erase(fd);
    return placed != nullptr ? failure(placed->error) : ears::sys_result(0L);
}

// A test's query, by folder path: it walks the path without counting a call and asks whether any
// held lock is on the lock file found there.
bool memory_system::locked(const std::string& folder) const {
    const std::string name = folder == "." ? std::string(ears::LOCK_FILE_NAME)
                                           : folder + "/" + std::string(ears::LOCK_FILE_NAME);
    int error = 0;
    const auto it = find(walk(name, error));
    if (it == entries_.end()) return false;
    for (const auto& lock : locks_) {
        if (lock.second == it->second) return true;
    }
    return false;
}

sys_result memory_system::sync_folder(ears::folder_id folder) {
    // Recorded under the folder's key for ".", e.g. "." for the current folder or "7/." for one
    // held on node 7.
    const std::string name = key(folder, ".");
    if (const fault* placed = count_call(call_kind::sync, name)) return failure(placed->error);
    synced.push_back(name);
    return ears::sys_result(0L);
}

sys_result memory_system::sync_file(int fd) {
    const auto it = open_.find(fd);
    if (it == open_.end()) return failure(EBADF);
    if (const fault* placed = count_call(call_kind::sync, it->second.name)) return failure(placed->error);
    synced.push_back(it->second.name);
    return ears::sys_result(0L);
}

sys_result memory_system::sync_file_system(int fd) {
    const auto it = open_.find(fd);
    if (it == open_.end()) return failure(EBADF);
    // Counted and recorded under the fixed text "(file system)". A placed fault is returned before
    // the support check.
    if (const fault* placed = count_call(call_kind::sync, "(file system)")) return failure(placed->error);
    if (!has_file_system_sync) return failure(ENOTSUP);
    synced.push_back("(file system)");
    return ears::sys_result(0L);
}

// As a non-blocking open(2): a FIFO opens for reading at once, a socket
// never; a link fails with ELOOP unless it is to be followed.
sys_result memory_system::open_reading(const std::string& name, ears::open_mode mode) {
    const auto it = find(name);
    if (it == entries_.end()) return failure(ERROR_NO_ENTRY);
    int error = ERROR_NO_ENTRY;
    // Descriptors keep the name asked for but point at the node reached, so reading through a link
    // reads its target.
    const node* n = &nodes_.at(it->second);
    if (n->kind == node_kind::link) {
        if (mode != ears::open_mode::read_through_link) return failure(ERROR_LOOP);
        n = resolve(name, error);
        if (n == nullptr) return failure(error);
    }
    if (n->kind == node_kind::socket) return failure(ERROR_NO_READER);
    // Only regular files need the owner read bit; FIFOs, devices and directories open regardless.
    if (n->kind == node_kind::file && (n->mode & 0400) == 0) return failure(ERROR_ACCESS);
    return sys_result(open_descriptor(name, n->number, false));
}

// As a non-blocking open(2) with O_NOFOLLOW: a FIFO without a reader
// fails with ENXIO, and so does a socket.
sys_result memory_system::open_writing(const std::string& name, ears::open_mode mode) {
    const auto it = find(name);
    if (it == entries_.end()) {
        // Only append needs the file to exist. The other writing modes create it, owned by user
        // with 0664 minus creation_mask, e.g. a mask of 022 gives 0644.
        if (mode == ears::open_mode::append) return failure(ERROR_NO_ENTRY);
        if (!writable_directory) return failure(ERROR_ACCESS);
        node created;
        created.mode = 0664 & ~creation_mask;
        created.owner = user;
        append(name, created);
        return sys_result(open_descriptor(name, find(name)->second, true));
    }
    // An existing file is not emptied here; empty_file does that.
    if (mode == ears::open_mode::create_new) return failure(ERROR_EXISTS);
    const node& n = nodes_.at(it->second);
    switch (n.kind) {
        case node_kind::link: return failure(ERROR_LOOP);
        case node_kind::directory: return failure(ERROR_IS_DIRECTORY);
        case node_kind::fifo:
        case node_kind::socket: return failure(ERROR_NO_READER);
        case node_kind::device:
        case node_kind::file: break;
    }
    if ((n.mode & 0200) == 0) return failure(ERROR_ACCESS);
    return sys_result(open_descriptor(name, n.number, true));
}

sys_result memory_system::open(ears::folder_id folder, const std::string& plain, ears::open_mode mode) {
    const std::string name = key(folder, plain);
    if (name.empty()) return failure(EBADF);
    // Every other mode opens for reading, whether or not links are followed.
    const bool writing = mode == ears::open_mode::append ||
                         mode == ears::open_mode::append_or_create ||
                         mode == ears::open_mode::create_new;
    if (const fault* placed = count_call(writing ? call_kind::open_output : call_kind::open_for_reading, name))
        return failure(placed->error);
    if (before_open) before_open(name);
    // A leased name fails before any open is tried. The after_open hook still runs when the open
    // fails.
    sys_result opened = leased(name) ? failure(ERROR_LEASED)
                        : writing    ? open_writing(name, mode)
                                     : open_reading(name, mode);
    if (after_open) after_open(name);
    return opened;
}

sys_result memory_system::empty_file(int fd) {
    const auto it = open_.find(fd);
    if (it == open_.end() || !it->second.writing) return failure(EBADF);
    if (const fault* placed = count_call(call_kind::empty, it->second.name))
        return failure(placed->error);
    // Emptying does not give back space_left, and descriptor offsets are left as they were.
    nodes_.at(it->second.number).content.clear();
    return ears::sys_result(0L);
}

sys_result memory_system::read(int fd, void* buffer, std::size_t size) {
    const auto it = open_.find(fd);
    if (it == open_.end() || it->second.writing) return failure(EBADF);
    if (const fault* placed = count_call(call_kind::read, it->second.name))
        return failure(placed->error);
    const node& file = nodes_.at(it->second.number);
    const std::string& content = file.content;
    // The offset is clamped to the current size, because the file may have shrunk since the last
    // read. A 600-byte file read for 512 bytes at offset 512 gives 88 bytes, and a read at the end
    // gives 0.
    const std::size_t offset = std::min(it->second.offset, content.size());
    const std::size_t n = std::min(size, content.size() - offset);
    if (n > 0) std::memcpy(buffer, content.data() + offset, n);
    it->second.offset = offset + n;
    return sys_result(static_cast<long>(n));
}

sys_result memory_system::write(int fd, const void* data, std::size_t size) {
    // Each requested size is recorded, even for a bad descriptor or a write that then fails.
    write_sizes.push_back(size);
    const auto it = open_.find(fd);
    if (it == open_.end() || !it->second.writing) return failure(EBADF);
    std::size_t n = size;
    if (const fault* stop = count_call(call_kind::write, it->second.name)) {
        // With a fault, only part of the data is stored: half the size when stores_half, else the
        // fault's stored count. Storing nothing of a non-empty write returns the fault's error
        // instead.
        const std::size_t stored = stop->stores_half ? size / 2 : stop->stored;
        if (stored == 0 && size > 0) return failure(stop->error);
        n = std::min(size, stored);
    }
    // A full device cuts writes short. With space_left 100, a 300-byte write stores 100 and the
    // next one fails with ERROR_NO_SPACE.
    if (n > space_left) n = space_left;
    if (n == 0 && size > 0) return failure(ERROR_NO_SPACE);
    space_left -= n;
    // Data is always appended to the node's content, whatever the descriptor's offset.
    nodes_.at(it->second.number).content.append(static_cast<const char*>(data), n);
    return sys_result(static_cast<long>(n));
}

sys_result memory_system::close(int fd) {
    const auto it = open_.find(fd);
    if (it == open_.end()) return failure(EBADF);
    const open_file closing = it->second;
    // The descriptor is gone before any check, so even a failed close releases it.
    open_.erase(it);
    // Lock descriptors close without a counted call, and their lock is dropped; the lock file
    // itself stays.
    if (locks_.erase(fd) != 0) return ears::sys_result(0L);
    const fault* placed =
        count_call(closing.writing ? call_kind::close_output : call_kind::close_item, closing.name);
    if (placed == nullptr) return ears::sys_result(0L);
    // A close that fails on a file written through a cache (a network file
    // system's) loses what the descriptor wrote: the file keeps what it had
    // at the open.
    if (closing.writing && failed_close_loses_writes) {
        std::string& content = nodes_.at(closing.number).content;
        // For example, a file opened with 0 bytes and written to 300 is left empty. A file that is
        // already shorter than at open is not touched.
        if (content.size() > closing.size_at_open) content.resize(closing.size_at_open);
    }
    return failure(placed->error);
}

namespace {

// Lists a snapshot of entries. Each call to next, including the one that reports the end, counts
// as one list call, so a fault can fail the listing at any step: two entries take three calls.
class memory_entries final : public ears::folder_entries {
public:
    memory_entries(memory_system& owner, std::vector<ears::directory_entry> entries)
        : owner_(owner), entries_(std::move(entries)) {}

    entry_step next(ears::directory_entry& entry) override {
        if (owner_.count_call(call_kind::list, "") != nullptr) return entry_step::failed;
        if (at_ == entries_.size()) return entry_step::end;
        entry = entries_[at_++];
        return entry_step::entry;
    }

private:
    memory_system& owner_;
    std::vector<ears::directory_entry> entries_;
    std::size_t at_ = 0;
};


}  // namespace

result<ears::file_time> memory_system::modification_time(const ears::directory_entry& entry) {
    // The entry's name is looked up as a key just as it stands, so only entries of the current
    // folder are found.
    if (const fault* placed = count_call(call_kind::time, entry.name)) return failure(placed->error);
    const auto it = find(entry.name);
    if (it == entries_.end()) return failure(ERROR_NO_ENTRY);
    return nodes_.at(it->second).modified;
}

result<std::unique_ptr<ears::folder_entries>> memory_system::list_folder(ears::folder_id folder) {
    if (const fault* placed = count_call(call_kind::open_listing, "")) return failure(placed->error);
    if (!listable_directory) return failure(ERROR_ACCESS);
    // The prefix is "" for the current folder, "/" for the root or "7/" for a folder on node 7.
    // Entries carrying it and no further slash are listed without it.
    const std::string prefix = key(folder, "");
    if (folder != ears::CURRENT_FOLDER && prefix.empty()) return failure(EBADF);
    // The entries as they are when the listing starts; files the run
    // creates later are not listed.
    std::vector<ears::directory_entry> listed;
    for (const auto& e : entries_) {
        if (e.first.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string name = e.first.substr(prefix.size());
        if (name.find('/') != std::string::npos) continue;
        const auto shown = shown_names.find(name);
        // The kind is given only when listing_says_kind and is unknown otherwise. The third field
        // comes from shown_names for that name, or is empty, and the node number comes last.
        listed.push_back({name, listing_says_kind ? ears::listing_kind_of(facts_of(nodes_.at(e.second)).kind) : entry_kind::unknown,
                          shown == shown_names.end() ? std::string() : shown->second, e.second});
    }
    return std::unique_ptr<ears::folder_entries>(std::make_unique<memory_entries>(*this, std::move(listed)));
}

// Nothing waits: the clock only advances and the pause is counted, then the on_pause hook runs.
void memory_clock::pause_ms(int ms) {
    ++pauses;
    clock_ms += ms;
    if (on_pause) on_pause(ms);
}

// Console text builds up in out or err, in the order written.
void memory_console::write_console(ears::console_stream stream, std::string_view text) {
    (stream == ears::console_stream::output ? out : err) += text;
}

// Takes one line of input, up to and including its LF, or all that is left when there is no LF:
// "a\nb" leaves "b". Empty input stays empty.
void memory_console::wait_for_enter() {
    ++waits;
    if (on_wait) on_wait();
    const std::size_t end = input.find('\n');
    input.erase(0, end == std::string::npos ? input.size() : end + 1);
}

}  // namespace ears_test
