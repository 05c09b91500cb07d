// The run of earlist: it fills the text listing ears_dir.txt, one line
// per item file.
#pragma once

#include "core/run_record.h"
#include "core/system.h"

namespace ears {

extern const char* const EARLIST_USAGE_HEAD;

// Returns the exit status (RUN_DONE, RUN_FAILED, RUN_BAD_SETTINGS).
int run_listing(system_interface& sys);

}  // namespace ears
