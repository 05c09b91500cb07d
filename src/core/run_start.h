// The start of every run: the collection's folder opened for reading, the
// owner's settings read and their folder held, the items put in the
// owner's order, what an earlier run cut short left removed, and, without
// settings, the prompt before an output is overwritten.
#pragma once

#include <memory>

#include "core/item_names.h"
#include "core/run_state.h"
#include "core/system.h"

namespace ears {

// Opens the current directory's entries. A run does this before anything
// else, so that a folder it cannot read leaves every output as it was:
// then ". could not be read" is said, the run is marked failed, and the
// answer is null.
std::unique_ptr<folder_entries> open_item_entries(run_record& run);

// What every run does first: opens the folder's entries, then reads the
// owner's settings, opens the folder they name for the outputs, and, for
// an order of the owner's choosing or when `count_items` asks for their
// number, reads every item entry first. The items (with their number when
// they were read first, 0 otherwise); or the run's exit status when it
// must end there, having touched nothing.
result<items_read, early_exit> start_run(run_state& run, bool count_items = false);

// Announces an existing output file and waits for Enter (or end of input).
// Returns whether the file existed.
bool confirm_overwrite(run_record& run, const output_target& output);

}  // namespace ears
