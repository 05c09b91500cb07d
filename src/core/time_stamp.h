// The date stamp of the outputs' headers.
#pragma once

#include <string>

#include "core/clock.h"

namespace ears {

// A number from 0 to 99 as its tens and its units digit, always both:
// every two-digit field of a date.
void add_two_digits(std::string& out, int value);

// "Www Mmm dd hh:mm:ss yyyy\n": 25 characters describing `when`.
std::string time_stamp_text(const local_time& when);

}  // namespace ears
