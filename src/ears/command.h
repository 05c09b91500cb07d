// The command line of `ears`: its commands and switches, read the way GNU
// programs read theirs.
#pragma once

#include "core/system.h"
#include "ears/preview_server.h"

namespace ears {

// Runs the command that `argv` names; returns the exit status: 0 for the
// help and the version, 2 for a command line that is wrong (said, with a
// hint), the command's own otherwise. `make_preview` makes the server of
// `ears serve`: the program's own, handed in by its main (null: none).
int run_ears(system_interface& sys, int argc, const char* const* argv, preview_maker make_preview = nullptr);

}  // namespace ears
