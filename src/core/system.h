// The operating system underneath both programs, in the three parts a
// run uses: its files and folders, its console, and its clock. Each part
// does and describes but never decides. Each system implements the parts
// beside its own platform code (system_posix.cpp, system_win32.cpp,
// chosen by the build); the tests put a system in memory in their place.
#pragma once

#include "core/clock.h"
#include "core/console.h"
#include "core/file_system.h"

namespace ears {

struct system_interface {
    file_system& files;
    console_interface& console;
    clock_interface& clock;
};

// The system the process runs on. On first use it makes sure standard
// input, output and error are open (on the null device where they were
// closed, or on some other descriptor that is not an output when even that
// cannot be opened), so that no output file can take their place and
// receive console messages, and that a console whose reader has gone away
// turns writes into failures instead of ending the process.
system_interface& real_system();

}  // namespace ears
