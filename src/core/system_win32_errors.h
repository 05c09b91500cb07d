// How the Windows system's errors are read, in the programs' own terms:
// the error number a run keeps for each, from which the core's one rule
// (item_status_of_error) tells what it says about an item. Declared here,
// without the system's headers, so that the unit tests built for Windows
// can check the mapping.
#pragma once

#include "core/system.h"

namespace ears {

// The error number (ENOENT, EACCES, EEXIST, EMFILE, ENOMEM, ENOSPC, EBUSY,
// EIO) that stands for a Windows error: not found as ENOENT, access denied
// or not a file as EACCES, a name that is taken as EEXIST, a sharing or
// lock violation by another process as EBUSY, and so on.
int error_number_of(unsigned long windows_error);

}  // namespace ears
