// The run of earpages: it fills the web pages ears_zek1.htm,
// ears_zek2.htm, ... 200 ears a page (with settings, as many as the owner
// chose) and, with settings, publishes them whole at its end.
#pragma once

#include "core/run_record.h"
#include "core/system.h"

namespace ears {

extern const char* const EARPAGES_USAGE_HEAD;

// Returns the exit status (RUN_DONE, RUN_FAILED, RUN_BAD_SETTINGS).
int run_pages(system_interface& sys);

}  // namespace ears
