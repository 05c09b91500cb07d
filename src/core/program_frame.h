// What both programs are before any run: the help switch, the version,
// and the run itself with its exit status.
#pragma once

#include <functional>
#include <string_view>

#include "core/system.h"

namespace ears {

// The version of the programs, as the build gives it ("1.0.0").
std::string_view ears_version();

// A program's run, answering its exit status.
using program_run = std::function<int(system_interface& sys)>;

// Prints the usage for a help switch (-?, -h, -H as the first two
// characters of the first argument, --help, or /? as Windows users ask),
// "NAME VERSION" for --version, otherwise calls `run`. Returns the exit
// status: the run's, or 0 for the help and the version.
int run_program(system_interface& sys, int argc, const char* const* argv,
                std::string_view program_name, std::string_view usage_head, program_run run);

}  // namespace ears
