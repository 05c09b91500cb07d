#include <cstring>

#include "core/program_handover.h"
#include "ears/command.h"

int main(int argc, char** argv) {
    // The preview serves; where it cannot be started, `ears serve` says so.
    if (argc >= 2 && argv[1] != nullptr && std::strcmp(argv[1], "serve") == 0)
        (void)ears::hand_over_to(ears::PREVIEW_PROGRAM, argc, argv);
    return ears::run_ears(ears::real_system(), argc, argv);
}
