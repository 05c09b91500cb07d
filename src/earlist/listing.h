// The run of earlist: it fills the text listing ears_dir.txt, one line
// per item file.
#pragma once

#include <string>

#include "core/item_file.h"
#include "core/output_file.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/system.h"
#include "earlist/listing_text.h"

namespace ears {

extern const char* const EARLIST_USAGE_HEAD;

// The row writer of earlist: every block is listed, ear or not.
bool write_listing_line(run_state& run, const item_block& block, const std::string& item_name,
                        file_handle& opened);

// Returns the exit status (RUN_DONE, RUN_FAILED, RUN_BAD_SETTINGS).
int run_listing(system_interface& sys);

}  // namespace ears
