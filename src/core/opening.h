// What may be opened for reading, decided once for every system: the
// systems open and describe as they are told, and these rules say what an
// item and the settings file may be (what an output may be is
// output_target's).
//
// An item is read only when it is a regular file, reached through a link
// only when the link and its file have one owner, and still the entry that
// was looked at once it is open.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/file_handle.h"
#include "core/folder_handle.h"
#include "core/sys_result.h"
#include "core/system.h"

namespace ears {

// How the open of an item file went. The item's own state (a name that
// leads nowhere; something that is not a regular file, or that its
// permissions keep from being read) is told apart from a failure of the
// system (no descriptors or memory left, an I/O error), which loses an ear
// and so fails the run.
enum class item_status {
    opened,
    missing,        // the name leads nowhere
    refused,        // no regular file, or its permissions keep it from being read
    system_failed,  // the system failed: the ear is lost
};

// The one rule from a failed lookup or open (its error number, as <cerrno>
// names them) to the item's state. Windows reads its own errors into these
// numbers first.
item_status item_status_of_error(int error_number);

// The failure of an open that was looked at and turned away (no regular
// file, or a link to another owner's), rather than refused by the system
// or its permissions: no system's error number.
constexpr int REFUSED_BY_RULES = -1;

// Opens an entry for reading (an item as the listing gave it, or the
// settings file as its lookup found it), waiting on a lease as lease_wait.h
// says. The listing's word spares work: an entry listed as something else
// is turned away unopened, and a link or an unclassified entry is looked
// at first and opened only when it is a regular file or a link to one of
// the link's own owner. A neighbour who may write into the directory must
// not have someone else's file read and published through a link. The
// file opened, or the failed lookup, open or description, or
// REFUSED_BY_RULES. An entry listed as a regular file is read only when the
// file opened is that entry: one swapped since for a link, a FIFO, a folder
// or another file is refused.
result<file_handle> open_for_reading(system_interface& sys, const directory_entry& entry,
                                     folder_id folder = CURRENT_FOLDER, lease_budget* leases = nullptr);

// Whether what a link led to may be taken for the link's: only when both
// have one owner. A neighbour who may make links must not have another
// owner's file or folder taken through one.
inline bool owned_by_links_owner(const file_facts& link, const file_facts& found) {
    return found.owner == link.owner;
}

// What an open for reading came to, as the item's state.
inline item_status item_status_of(const result<file_handle>& opened) {
    return opened.ok() ? item_status::opened : item_status_of_error(opened.error());
}

}  // namespace ears
