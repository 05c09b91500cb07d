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
        case EISDIR: return item_status::not_a_file;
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

item_open failed_item(int error) { return {item_status_of_error(error), error, {}}; }
item_open no_file() { return {item_status::not_a_file, 0, {}}; }

// What was opened is what counts, not what was listed or looked at: the
// entry may have been swapped for a FIFO, a directory or another file
// since. Through a link, the file must still belong to the link's owner;
// `looked_at` is the file the lookup found, when there was one.
item_open checked_item(file_handle file, const file_facts* link, const file_facts* looked_at,
                       std::uint64_t listed_number = 0) {
    file_facts facts;
    const sys_result described = file.describe(facts);
    if (!described.ok()) return {item_status::unreadable, described.error, {}};
    if (facts.kind != file_kind::regular) return no_file();
    if (link != nullptr && !owned_by_links_owner(*link, facts)) return no_file();
    if (looked_at != nullptr && facts.identity != looked_at->identity) return no_file();
    if (listed_number != 0 && facts.identity.number != listed_number) return no_file();
    return {item_status::opened, 0, std::move(file)};
}

// Looks a name up: its facts, and `found`, what it leads to (the entry
// itself, or the file a link leads to, which counts only when it has the
// link's owner). A link that leads nowhere fails as its target's lookup.
sys_result look_up(system_interface& sys, folder_id folder, const std::string& name,
                   name_facts& facts, const file_facts*& found) {
    const sys_result looked = sys.describe_name(folder, name, facts);
    if (!looked.ok()) return looked;
    const bool link = facts.entry.kind == file_kind::link;
    if (link && facts.target_error != 0) return sys_result::failure(facts.target_error);
    found = link ? &facts.target : &facts.entry;
    return {};
}

// An entry the listing did not call a regular file, or one swapped for a
// link since: looked at first, and opened only when it is a regular file
// or a link to one of the link's owner, as careful web servers do. After
// the open, the name must still be that same link.
item_open open_looked_up(system_interface& sys, folder_id folder, const std::string& name,
                          lease_budget* leases) {
    name_facts facts;
    const file_facts* found = nullptr;
    const sys_result looked = look_up(sys, folder, name, facts, found);
    if (!looked.ok()) return failed_item(looked.error);
    const bool link = facts.entry.kind == file_kind::link;
    if (found->kind != file_kind::regular || !owned_by_links_owner(facts.entry, *found)) return no_file();
    sys_result how;
    file_handle file =
        file_handle::open(sys, folder, name, link ? open_mode::read_through_link : open_mode::read, how,
                          leases);
    if (!file.is_open()) return failed_item(how.error);
    item_open opened = checked_item(std::move(file), link ? &facts.entry : nullptr, found);
    if (!link || opened.status != item_status::opened) return opened;
    name_facts again;
    if (!sys.describe_name(folder, name, again).ok() || again.entry.kind != file_kind::link ||
        again.entry.identity != facts.entry.identity)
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
    sys_result how;
    file_handle held = file_handle::open(sys, output.folder, output.name, open_mode::hold, how, leases,
                                         output.shown());
    file_facts facts;
    if (!held.is_open() || !held.describe(facts).ok() || facts.identity != output.identity) return {};
    return held;
}

}  // namespace

item_open open_for_reading(system_interface& sys, const directory_entry& entry, folder_id folder,
                    lease_budget* leases) {
    if (entry.kind == entry_kind::other) return no_file();
    if (entry.kind == entry_kind::regular) {
        // Not through a link: an entry swapped for one since it was listed
        // is looked at as a link below, never simply followed.
        sys_result how;
        file_handle file = file_handle::open(sys, folder, entry.name, open_mode::read, how, leases);
        // The listing's number is its look at the entry: a regular file
        // swapped in since is not the item that was listed.
        if (file.is_open()) return checked_item(std::move(file), nullptr, nullptr, entry.number);
        if (how.error != ELOOP) return failed_item(how.error);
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

// How many links one walk follows before it gives up, as the system's own
// lookups do.
constexpr int MAX_LINKS_FOLLOWED = 40;

sys_result walk_names(system_interface& sys, folder_handle start, std::string_view path, int& links_left,
                      folder_handle& reached);

// Follows the link `name` of `from`: judged on the link itself, its
// target read through the same descriptor that told its owner, then
// walked from the folder that holds the link (or from the root). The
// folder it leads to counts only when it is the link's owner's.
sys_result follow_link(system_interface& sys, const folder_handle& from, const std::string& name,
                       int& links_left, folder_handle& reached) {
    file_facts link;
    std::string target;
    const sys_result looked = sys.read_link(from.id(), name, link, target);
    if (!looked.ok()) return looked;
    if (link.kind != file_kind::link || target.empty()) return sys_result::failure(ENOTDIR);
    if (--links_left < 0) return sys_result::failure(ELOOP);
    const bool from_root = starts_at_root(sys, target);
    std::string rest = target;
    const sys_result start =
        from_root ? sys.open_path_start(target, rest) : sys.open_folder_step(from.id(), ".");
    if (!start.ok()) return start;
    folder_handle led_to;
    const sys_result walked =
        walk_names(sys, folder_handle(sys, static_cast<folder_id>(start.value)), rest, links_left, led_to);
    if (!walked.ok()) return walked;
    file_facts found;
    const sys_result described = sys.describe_folder(led_to.id(), found);
    if (!described.ok()) return described;
    if (!owned_by_links_owner(link, found)) return sys_result::failure(EACCES);
    reached = std::move(led_to);
    return {};
}

// Walks `path` name by name from the held `start`, each name opened in the
// folder the step before holds: nothing is looked up again by a path, so a
// link swapped after its step leads nowhere new.
sys_result walk_names(system_interface& sys, folder_handle start, std::string_view path, int& links_left,
                      folder_handle& reached) {
    folder_handle here = std::move(start);
    for (const std::string& name : path_names(path, sys.path_separators())) {
        const sys_result opened = sys.open_folder_step(here.id(), name);
        folder_handle next;
        if (opened.ok()) {
            next = folder_handle(sys, static_cast<folder_id>(opened.value));
        } else if (opened.error == ENOTDIR || opened.error == ELOOP) {
            const sys_result followed = follow_link(sys, here, name, links_left, next);
            if (!followed.ok()) return followed;
        } else {
            return opened;
        }
        here = std::move(next);
    }
    reached = std::move(here);
    return {};
}

}  // namespace

bool starts_at_root(system_interface& sys, std::string_view path) {
    const std::string_view separators = sys.path_separators();
    if (path.empty()) return false;
    if (separators.find(path[0]) != std::string_view::npos) return true;
    // On Windows a drive ("C:") starts from its own root too.
    return separators.size() > 1 && path.size() >= 2 && path[1] == ':';
}

sys_result open_folder_checked(system_interface& sys, const std::string& path, folder_handle& folder) {
    std::string rest;
    const sys_result start = sys.open_path_start(path, rest);
    if (!start.ok()) return start;
    int links_left = MAX_LINKS_FOLLOWED;
    folder_handle reached;
    const sys_result walked =
        walk_names(sys, folder_handle(sys, static_cast<folder_id>(start.value)), rest, links_left, reached);
    if (!walked.ok()) return walked;
    // A folder the run could not make its files in is refused before
    // anything is touched, not at its first output.
    const sys_result usable = sys.check_folder_use(reached.id());
    if (!usable.ok()) return usable;
    folder = std::move(reached);
    return {};
}

sys_result remove_old_output(system_interface& sys, output_target& output) {
    const sys_result removed = sys.remove_file(output.folder, output.name);
    output.old_file_unremovable = !removed.ok() && !name_is_gone(removed.error);
    return removed;
}

file_handle open_output_checked(system_interface& sys, output_target& output, sys_result& how,
                        lease_budget* leases) {
    // Checking the file after an open that may land on any file is not
    // enough: between the open and the check a neighbour can give the file
    // a second name and take it away again. So the first unit makes the
    // file itself, and every later unit must find that file.
    const bool first = !output.begun;
    // A part is always made anew: nothing left under its name is written.
    const open_mode mode = !first ? open_mode::append
                           : output.old_file_unremovable && !output.publishing() ? open_mode::append_or_create
                                                                                 : open_mode::create_new;
    file_handle file =
        file_handle::open(sys, output.folder, output.name, mode, how, leases, output.shown());
    if (!file.is_open()) return {};
    file_facts facts;
    how = file.describe(facts);
    if (!how.ok()) return {};
    // A FIFO with a reader or a device opens, and must not be handed the
    // rows; a file with a second name may lie outside the directory.
    const bool the_runs_own = first || facts.identity == output.identity;
    if (facts.kind != file_kind::regular || facts.names != 1 || !the_runs_own) {
        how = sys_result::failure(EACCES);
        return {};
    }
    // An old file that could not be removed never keeps its old content;
    // it is emptied only once it has been seen to be the run's to write:
    // still, after the open, the one file of its name and that name its
    // only one. A neighbour's file linked under the name (where the run may
    // not remove it) and unlinked from it again around the open is left
    // alone, wherever its other name is.
    if (first && output.old_file_unremovable) {
        name_facts now;
        const bool owners_ok = !output.only_runs_own_old_file || facts.owner == sys.run_user();
        if (!owners_ok || !sys.describe_name(output.folder, output.name, now).ok() ||
            now.entry.identity != facts.identity || now.entry.names != 1) {
            how = sys_result::failure(EACCES);
            return {};
        }
        how = file.empty();
        if (!how.ok()) return {};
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
