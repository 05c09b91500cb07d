// What may be opened, decided once for every system: the systems open and
// describe as they are told, and these rules say what an item, an output
// and the settings file may be.
//
// An item is read only when it is a regular file, reached through a link
// only when the link and its file have one owner, and still the entry that
// was looked at once it is open. An output is written only when it is a
// regular file with one name and, after its first unit, the very file that
// the first unit made: a name swapped in between, a hard link to a file
// outside the directory, is closed unwritten.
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
enum class item_status { opened, missing, not_a_file, unreadable };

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

// What an open for reading came to, as the item's state.
inline item_status item_status_of(const result<file_handle>& opened) {
    return opened.ok() ? item_status::opened : item_status_of_error(opened.error());
}

// The names of a path, in order, its separators and empty names left out
// ("../a/./b/" gives "..", "a", "." and "b").
std::vector<std::string> path_names(std::string_view path, std::string_view separators);

// Whether a path starts from a root rather than from the current
// directory: "/x", or on Windows "\\x", "C:" or "C:\\x".
bool starts_at_root(system_interface& sys, std::string_view path);

// Opens the folder at `path` and holds it, walking it one name at a time,
// each opened in the folder the step before holds, with the care given to
// an item: every link on the way, and the last name, counts only when it
// leads to a folder of the link's own owner. The folder reached must be
// one the run may list and make and remove names in. The failed step or
// check otherwise (ENOTDIR for anything but a folder, EACCES for another
// owner's folder through a link or for the folder's permissions, EROFS
// for a read-only file system).
result<folder_handle> open_folder_checked(system_interface& sys, const std::string& path);

// How many links one walk follows before it gives up (ELOOP), as the
// system's own lookups do.
constexpr int MAX_LINKS_FOLLOWED = 40;

// An output of the run (the listing, a page) and what the run knows of it.
struct output_target {
    std::string name;                  // its name in `folder`
    folder_id folder = CURRENT_FOLDER;
    // With settings an output is published whole: written under `name`, a
    // part of the run's own that no page shows, through one descriptor
    // from its first unit to its last, and given this name only when the
    // run has done its whole job. Empty: written under its own name, a
    // unit at a time.
    std::string published_name;
    // That descriptor, while the part is being written, and what is yet
    // to go through it: a part is seen by no one until the commit, so its
    // units are gathered and written in large pieces.
    file_handle writer;
    std::string pending;
    // Its path as messages show it, with the folder the owner named in
    // front; empty shows `name`.
    std::string shown_path;
    // The old file could not be removed (a directory the run may not
    // write, where no one but its owner can change names): the first unit
    // then opens and empties it instead of making the file anew.
    bool old_file_unremovable = false;
    // Such an old file is rewritten only when it is the run user's own (a
    // run with settings): its owner could give another owner's file a name
    // outside the folder at any time.
    bool only_runs_own_old_file = false;
    bool begun = false;       // the first unit has opened it
    file_identity identity;   // the file the first unit opened
    // That file, held open while the output is written, so that its
    // number cannot pass to a file made after a neighbour removes it.
    file_handle held;

    const std::string& shown() const { return shown_path.empty() ? name : shown_path; }
    // The name a visitor knows it by.
    const std::string& final_name() const { return published_name.empty() ? name : published_name; }
    bool publishing() const { return !published_name.empty(); }
};

// Removes an old output before its first unit, and remembers whether it
// could not be removed.
sys_result remove_old_output(system_interface& sys, output_target& output);

// Opens the output for one unit of writing at its end. The first unit
// makes the file (or opens and empties the old file that could not be
// removed); every later unit must land on that same file. Anything else,
// or a name taken between the removal and the making, fails the open, and
// nothing is written.
result<file_handle> open_output_checked(system_interface& sys, output_target& output,
                                        lease_budget* leases = nullptr);

}  // namespace ears
