// The command line of `ears`: its commands and switches, read the way GNU
// programs read theirs.
#pragma once

#include "core/system.h"

namespace ears {

// Runs the command that `argv` names; returns the exit status: 0 for the
// help and the version, 2 for a command line that is wrong (said, with a
// hint), the command's own otherwise.
int run_ears(system_interface& sys, int argc, const char* const* argv);

}  // namespace ears
