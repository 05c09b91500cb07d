#include "core/opening.h"

#include <cerrno>
#include <utility>
#include <vector>

namespace ears {

item_status item_status_of_error(int error_number) {
    switch (error_number) {
        // The name leads nowhere: gone since it was listed, a dangling or
        // looping link.
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return item_status::missing;
        // The entry is there, but is no regular file that may be read: its
        // own permissions, a directory, a device without a driver, a FIFO
        // without a writer.
        case EACCES:
        case EPERM:
        case ENXIO:
        case ENODEV:
        case EISDIR:
        case REFUSED_BY_RULES: return item_status::not_a_file;
        // Anything else is a failure of the system: no descriptors or memory
        // left, an I/O error, a file held by another process.
        default: return item_status::unreadable;
    }
}

namespace {

// The one rule for links: one leads only to what its own owner owns, so
// that a neighbour's link never has someone else's file read or folder
// written. An entry that is no link leads to itself.
bool owned_by_links_owner(const file_facts& link, const file_facts& found) { return found.owner == link.owner; }

using item_open = result<file_handle>;

item_open failed_item(int error) { return failure(error); }
item_open no_file() { return failure(REFUSED_BY_RULES); }

// What was opened is what counts, not what was listed or looked at: the
// entry may have been swapped for a FIFO, a directory or another file
// since. Through a link, the file must still belong to the link's owner;
// `looked_at` is the file the lookup found, when there was one.
item_open checked_item(file_handle file, const file_facts* link, const file_facts* looked_at,
                       std::uint64_t listed_number = 0) {
    const result<file_facts> described = file.describe();
    if (!described.ok()) return failed_item(described.error());
    const file_facts& facts = described.value();
    if (facts.kind != file_kind::regular) return no_file();
    if (link != nullptr && !owned_by_links_owner(*link, facts)) return no_file();
    if (looked_at != nullptr && facts.identity != looked_at->identity) return no_file();
    if (listed_number != 0 && facts.identity.number != listed_number) return no_file();
    return file;
}

// What a name leads to: the entry itself, or the file a link leads to
// (which counts only when it has the link's owner).
const file_facts& found_by(const name_facts& facts) {
    return facts.entry.kind == file_kind::link ? facts.target : facts.entry;
}

// Looks a name up: its facts; a link that leads nowhere fails as its
// target's lookup.
result<name_facts> look_up(system_interface& sys, folder_id folder, const std::string& name) {
    result<name_facts> looked = sys.files.describe_name(folder, name);
    if (looked.ok() && looked->entry.kind == file_kind::link && looked->target_error != 0)
        return failure(looked->target_error);
    return looked;
}

// An entry the listing did not call a regular file, or one swapped for a
// link since: looked at first, and opened only when it is a regular file
// or a link to one of the link's owner, as careful web servers do. After
// the open, the name must still be that same link.
item_open open_looked_up(system_interface& sys, folder_id folder, const std::string& name,
                          lease_budget* leases) {
    const result<name_facts> looked = look_up(sys, folder, name);
    if (!looked.ok()) return failed_item(looked.error());
    const name_facts& facts = looked.value();
    const file_facts& found = found_by(facts);
    const bool link = facts.entry.kind == file_kind::link;
    if (found.kind != file_kind::regular || !owned_by_links_owner(facts.entry, found)) return no_file();
    result<file_handle> file =
        file_handle::open(sys, folder, name, link ? open_mode::read_through_link : open_mode::read, leases);
    if (!file.ok()) return failed_item(file.error());
    item_open opened = checked_item(file.take(), link ? &facts.entry : nullptr, &found);
    if (!link || !opened.ok()) return opened;
    const result<name_facts> again = sys.files.describe_name(folder, name);
    if (!again.ok() || again->entry.kind != file_kind::link || again->entry.identity != facts.entry.identity)
        return no_file();
    return opened;
}

// Later units know the run's file by its number, and a file system may
// give the number of a removed file to the next file made: without a hold,
// a neighbour who removes the output and makes another file under its name
// would have the rest of the run written there. Held only when it can be
// (a file kept from an old run may not be readable); without it, only that
// reuse goes unseen.
file_handle hold_output(system_interface& sys, const output_target& output, lease_budget* leases) {
    result<file_handle> held = file_handle::open(sys, output.folder, output.name, open_mode::hold, leases,
                                                 output.shown());
    if (!held.ok()) return {};
    const result<file_facts> facts = held->describe();
    if (!facts.ok() || facts->identity != output.identity) return {};
    return held.take();
}

}  // namespace

item_open open_for_reading(system_interface& sys, const directory_entry& entry, folder_id folder,
                    lease_budget* leases) {
    if (entry.kind == entry_kind::other) return no_file();
    if (entry.kind == entry_kind::regular) {
        // Not through a link: the listing's word is its look at the entry,
        // and a link, or a regular file, swapped in since is not the item
        // that was listed.
        result<file_handle> file = file_handle::open(sys, folder, entry.name, open_mode::read, leases);
        if (file.ok()) return checked_item(file.take(), nullptr, nullptr, entry.number);
        return file.error() == ELOOP ? no_file() : failed_item(file.error());
    }
    return open_looked_up(sys, folder, entry.name, leases);
}

std::vector<std::string> path_names(std::string_view path, std::string_view separators) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < path.size()) {
        while (at < path.size() && separators.find(path[at]) != std::string_view::npos) ++at;
        std::size_t end = at;
        while (end < path.size() && separators.find(path[end]) == std::string_view::npos) ++end;
        if (end > at) names.emplace_back(path.substr(at, end - at));
        at = end;
    }
    return names;
}

namespace {

using folder_result = result<folder_handle>;

folder_result walk_names(system_interface& sys, folder_handle start, std::string_view path, int& links_left);

// Where a walk from `from` to `target` begins: the root for a target
// that starts there, `from` itself otherwise.
result<path_start> start_of(system_interface& sys, const folder_handle& from, const std::string& target) {
    if (starts_at_root(sys, target)) return sys.files.open_path_start(target);
    const sys_result here = sys.files.open_folder_step(from.id(), ".");
    if (!here.ok()) return here.failure();
    return path_start{static_cast<folder_id>(here.value()), target};
}

// Follows the link `name` of `from`: judged on the link itself, its
// target read through the same descriptor that told its owner, then
// walked from the folder that holds the link (or from the root). The
// folder it leads to counts only when it is the link's owner's.
folder_result follow_link(system_interface& sys, const folder_handle& from, const std::string& name,
                          int& links_left) {
    const result<link_facts> looked = sys.files.read_link(from.id(), name);
    if (!looked.ok()) return looked.failure();
    const link_facts& link = looked.value();
    if (link.facts.kind != file_kind::link || link.target.empty()) return failure(ENOTDIR);
    if (--links_left < 0) return failure(ELOOP);
    const result<path_start> start = start_of(sys, from, link.target);
    if (!start.ok()) return start.failure();
    folder_result led_to = walk_names(sys, folder_handle(sys, start->folder), start->rest, links_left);
    if (!led_to.ok()) return led_to;
    const result<file_facts> found = sys.files.describe_folder(led_to->id());
    if (!found.ok()) return found.failure();
    if (!owned_by_links_owner(link.facts, found.value())) return failure(EACCES);
    return led_to;
}

// Walks `path` name by name from the held `start`, each name opened in the
// folder the step before holds: nothing is looked up again by a path, so a
// link swapped after its step leads nowhere new.
folder_result walk_names(system_interface& sys, folder_handle start, std::string_view path, int& links_left) {
    folder_handle here = std::move(start);
    for (const std::string& name : path_names(path, sys.files.path_separators())) {
        const sys_result opened = sys.files.open_folder_step(here.id(), name);
        if (opened.ok()) {
            here = folder_handle(sys, static_cast<folder_id>(opened.value()));
        } else if (opened.error() == ENOTDIR || opened.error() == ELOOP) {
            folder_result followed = follow_link(sys, here, name, links_left);
            if (!followed.ok()) return followed;
            here = followed.take();
        } else {
            return opened.failure();
        }
    }
    return here;
}

}  // namespace

bool starts_at_root(system_interface& sys, std::string_view path) {
    const std::string_view separators = sys.files.path_separators();
    if (path.empty()) return false;
    if (separators.find(path[0]) != std::string_view::npos) return true;
    // On Windows a drive ("C:") starts from its own root too.
    return separators.size() > 1 && path.size() >= 2 && path[1] == ':';
}

result<folder_handle> open_folder_checked(system_interface& sys, const std::string& path) {
    const result<path_start> start = sys.files.open_path_start(path);
    if (!start.ok()) return start.failure();
    int links_left = MAX_LINKS_FOLLOWED;
    folder_result reached = walk_names(sys, folder_handle(sys, start->folder), start->rest, links_left);
    if (!reached.ok()) return reached;
    // A folder the run could not make its files in is refused before
    // anything is touched, not at its first output.
    const sys_result usable = sys.files.check_folder_use(reached->id());
    if (!usable.ok()) return usable.failure();
    return reached;
}

sys_result remove_old_output(system_interface& sys, output_target& output) {
    const sys_result removed = sys.files.remove_file(output.folder, output.name);
    output.old_file_unremovable = !removed.ok() && !name_is_gone(removed.error());
    return removed;
}

result<file_handle> open_output_checked(system_interface& sys, output_target& output, lease_budget* leases) {
    // Checking the file after an open that may land on any file is not
    // enough: between the open and the check a neighbour can give the file
    // a second name and take it away again. So the first unit makes the
    // file itself, and every later unit must find that file.
    const bool first = !output.begun;
    // A part is always made anew: nothing left under its name is written.
    const open_mode mode = !first ? open_mode::append
                           : output.old_file_unremovable && !output.publishing() ? open_mode::append_or_create
                                                                                 : open_mode::create_new;
    using answer = result<file_handle>;
    answer file = file_handle::open(sys, output.folder, output.name, mode, leases, output.shown());
    if (!file.ok()) return file;
    const result<file_facts> described = file->describe();
    if (!described.ok()) return described.failure();
    const file_facts& facts = described.value();
    // A FIFO with a reader or a device opens, and must not be handed the
    // rows; a file with a second name may lie outside the directory.
    const bool the_runs_own = first || facts.identity == output.identity;
    if (facts.kind != file_kind::regular || facts.hard_links != 1 || !the_runs_own) return failure(EACCES);
    // An old file that could not be removed never keeps its old content;
    // it is emptied only once it has been seen to be the run's to write:
    // still, after the open, the one file of its name and that name its
    // only one. A neighbour's file linked under the name (where the run may
    // not remove it) and unlinked from it again around the open is left
    // alone, wherever its other name is.
    if (first && output.old_file_unremovable) {
        const bool owners_ok = !output.only_runs_own_old_file || facts.owner == sys.files.run_user();
        const result<name_facts> now = owners_ok ? sys.files.describe_name(output.folder, output.name)
                                                 : failure(EACCES);
        if (!now.ok() || now->entry.identity != facts.identity || now->entry.hard_links != 1)
            return failure(EACCES);
        const sys_result emptied = file->empty();
        if (!emptied.ok()) return emptied.failure();
    }
    if (first) {
        output.begun = true;
        output.identity = facts.identity;
        // A part is held by its writer.
        if (!output.publishing()) output.held = hold_output(sys, output, leases);
    }
    return file;
}

}  // namespace ears
