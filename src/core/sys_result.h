// What a system call answers.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

#include "core/error_meaning.h"
#include "core/result.h"

namespace ears {

// A count or a descriptor, or the failure with the system's error number.
using sys_result = result<long>;

// What a call of the C library or the system answered: a value, or, where
// it is negative, the failure errno then holds. Read at once, before any
// other call may change errno.
inline sys_result answer(long value) { return value >= 0 ? sys_result(value) : failure(errno); }

// The line that gives a failure's error number, "errno = N" and LF: the
// one way every message of the programs says it. `in_words` (a run with
// settings) adds the system's own words for it: "errno = 28 (No space left
// on device)". Said by the run's own thread alone.
inline std::string errno_line(int error, bool in_words = false) {
    std::string line = "errno = " + std::to_string(error);
    if (in_words) line += std::string(" (") + std::strerror(error) + ")";
    return line + "\n";
}

}  // namespace ears
