// An output of a run, and the rules for opening it: written only when it
// is a regular file with one name and, after its first unit, the very
// file that the first unit made. A name swapped in between, a hard link to
// a file outside the directory, is closed unwritten.
#pragma once

#include <string>

#include "core/file_handle.h"
#include "core/lease_wait.h"
#include "core/sys_result.h"
#include "core/system.h"

namespace ears {

// An output of the run (the listing, a page) and what the run knows of it.
struct output_target {
    // The name it is written under in `folder`: its part's, or its own.
    std::string written_name;
    folder_id folder = CURRENT_FOLDER;
    // With settings an output is published whole: written under
    // `written_name`, a part of the run's own that no page shows, through
    // one descriptor from its first unit to its last, and given this name
    // only when the run has done its whole job. Empty: written under its
    // own name, a unit at a time.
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

    const std::string& shown() const { return shown_path.empty() ? written_name : shown_path; }
    // The name a visitor knows it by.
    const std::string& final_name() const { return published_name.empty() ? written_name : published_name; }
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
