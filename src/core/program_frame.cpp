#include "core/program_frame.h"

#include <string>

namespace ears {

namespace {

// The version of both programs, as the build gives it.
constexpr std::string_view EARS_VERSION_TEXT = EARS_VERSION;

}  // namespace

std::string_view ears_version() { return EARS_VERSION_TEXT; }

int run_program(system_interface& sys, int argc, const char* const* argv,
                std::string_view program_name, std::string_view usage_head, program_run run) {
    const std::string_view first = argc >= 2 && argv[1] != nullptr ? argv[1] : "";
    // A user asking for help or the version must never start a run, which
    // would write an output file wherever they happen to be.
    if (first == "--version") {
        std::string line(program_name);
        line += " ";
        line += ears_version();
        line += "\n";
        sys.console.write_console(console_stream::output, line);
        return 0;
    }
    // "/?" is how a Windows user asks.
    if (first == "--help" || first == "/?" ||
        (first.size() >= 2 && first[0] == '-' &&
         (first[1] == '?' || first[1] == 'h' || first[1] == 'H'))) {
        const std::string program = argc >= 1 && argv[0] != nullptr ? argv[0] : "";
        std::string usage(usage_head);
        usage += "\nusage: " + program + "\n   or: " + program +
                 " -R (recursively works on subdirectories)\n\n";
        sys.console.write_console(console_stream::output, usage);
        return 0;
    }
    return run(sys);
}

}  // namespace ears
