// How the Windows system's errors are read, in the programs' own terms:
// what a failed lookup or open says about an item, and the error number a
// run keeps for it. Declared here, without the system's headers, so that
// the unit tests built for Windows can check the mapping.
#pragma once

#include "core/system.h"

namespace ears {

// Not found: the item is missing. Access denied by its permissions, or not
// a file: it is not there. Anything else (no handles left, a sharing or
// lock violation by another process, an I/O error) is a failure of the
// system: the item could not be read.
item_status status_of_error(unsigned long windows_error);

// The error number (ENOENT, EACCES, EMFILE, ENOMEM, ENOSPC, EIO) that a run
// keeps for a Windows error.
int error_number_of(unsigned long windows_error);

}  // namespace ears
