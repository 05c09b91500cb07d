#include "core/opening.h"

#include <cerrno>
#include <utility>
#include <vector>

namespace ears {

item_status item_status_of_error(int error_number) {
    if (error_number == REFUSED_BY_RULES) return item_status::refused;
    switch (meaning_of(error_number)) {
        // The name leads nowhere: gone since it was listed, a dangling or
        // looping link.
        case error_meaning::gone:
        case error_meaning::unreachable: return item_status::missing;
        // The entry is there, but is no regular file that may be read: its
        // own permissions, a directory, a device without a driver, a FIFO
        // without a writer.
        case error_meaning::not_permitted:
        case error_meaning::not_a_file: return item_status::refused;
        // Anything else is a failure of the system: no descriptors or memory
        // left, an I/O error, a file held by another process.
        default: return item_status::system_failed;
    }
}

namespace {

// The one rule for links: one leads only to what its own owner owns, so
// that a neighbour's link never has someone else's file read or folder
// written. An entry that is no link leads to itself.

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
result<name_facts> look_up(file_system& files, folder_id folder, const std::string& name) {
    result<name_facts> looked = files.describe_name(folder, name);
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
    const result<name_facts> looked = look_up(sys.files, folder, name);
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

}  // namespace

item_open open_for_reading(system_interface& sys, const directory_entry& entry, folder_id folder,
                    lease_budget* leases) {
    if (entry.kind == entry_kind::not_regular) return no_file();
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

}  // namespace ears
