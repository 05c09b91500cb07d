#include <cerrno>

#include "core/program_handover.h"

namespace ears {

// The Windows build carries no preview program.
int hand_over_to(std::string_view, int, char**) { return ENOENT; }

}  // namespace ears
