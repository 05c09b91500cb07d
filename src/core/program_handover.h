// A run handed over to another program that came with this one, in the
// same process: `ears serve` is the preview program's, which alone loads
// the HTTP library, so that every other run starts as fast as it can.
#pragma once

#include <string_view>

namespace ears {

// The program that serves the preview of a site.
constexpr std::string_view PREVIEW_PROGRAM = "ears-preview";

// Runs the program `name` that came with this one (beside it, or in the
// libexec/ears folder beside its own folder) with the same arguments, in
// place of this one. Returns only when it could not: its error number.
int hand_over_to(std::string_view name, int argc, char** argv);

}  // namespace ears
