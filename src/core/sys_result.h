// What a system call answers.
#pragma once

namespace ears {

// A count or a descriptor, or the failure with the system's error number.
// Nothing is left in a global error number.
struct sys_result {
    long value = 0;  // the count or descriptor; -1 on failure
    int error = 0;   // the error number of a failure, 0 on success

    bool ok() const { return value >= 0; }
    static sys_result failure(int error_number) { return {-1, error_number}; }
};

}  // namespace ears
