// What a system call answers.
#pragma once

#include <cerrno>
#include <string>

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

// Whether a failed lookup, open or removal says only that the name is not
// there: nothing of that name, or a name on its way that is no folder. No
// failure then, for a name a run looks for or means to remove.
constexpr bool name_is_gone(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace ears
