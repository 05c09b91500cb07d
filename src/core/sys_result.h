// What a system call answers.
#pragma once

#include <cerrno>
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
// one way every message of the programs says it.
inline std::string errno_line(int error) { return "errno = " + std::to_string(error) + "\n"; }

}  // namespace ears
