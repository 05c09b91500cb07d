// The date stamp of the outputs' headers.
#pragma once

#include <string>

#include "core/clock.h"

namespace ears {

// "Www Mmm dd hh:mm:ss yyyy\n": 25 characters describing `when`.
std::string time_stamp_text(const local_time& when);

}  // namespace ears
