// How the Windows system's errors are read, in the programs' own terms:
// what a failed lookup or open says about an item, and the error number a
// run keeps for it. Declared here, without the system's headers, so that
// the unit tests built for Windows can check the mapping.
#pragma once

#include "core/system.h"

namespace ears {

// The error number (ENOENT, EACCES, EMFILE, ENOMEM, ENOSPC, EBUSY, EIO)
// that stands for a Windows error: not found as ENOENT, access denied or
// not a file as EACCES, a sharing or lock violation by another process as
// EBUSY, and so on.
int error_number_of(unsigned long windows_error);

// The item's state for a Windows error: item_status_of_error of its error
// number, the rule every system shares.
item_status status_of_error(unsigned long windows_error);

}  // namespace ears
