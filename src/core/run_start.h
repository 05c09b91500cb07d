// The start of every run: the collection's directory opened for listing,
// the owner's settings read and their folder held, the items put in the
// owner's order, what an earlier run cut short left removed, and, without
// settings, the prompt before an output is overwritten.
#pragma once

#include <memory>

#include "core/run_state.h"
#include "core/system.h"

namespace ears {

// Opens the current directory for listing. A run does this before
// anything else, so that a directory it cannot list leaves every output as
// it was: then ". could not be read" is said, the run is marked failed,
// and the answer is null.
std::unique_ptr<directory_listing> open_item_listing(run_record& run);

// What every run does first: opens the directory for listing, then reads
// the owner's settings, opens the folder they name for the outputs, and,
// for an order of the owner's choosing, reads the whole listing. The
// listing of the items; or the run's exit status when it must end there,
// having touched nothing.
result<std::unique_ptr<directory_listing>, early_exit> start_run(run_state& run);

// Announces an existing output file and waits for Enter (or end of input).
// Returns whether the file existed.
bool confirm_overwrite(run_record& run, const output_target& output);

}  // namespace ears
