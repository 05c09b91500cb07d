// How the Windows programs read the system's errors (built for Windows
// only, and run under Wine): the item's own state keeps the run's exit
// status, a failure of the system fails it.
#include <gtest/gtest.h>

#include <cerrno>

#include "core/folder_walk.h"
#include "core/opening.h"
#include "core/output_target.h"
#include "core/system_win32_errors.h"

namespace ears {
namespace {

TEST(win32_errors, the_items_own_state_is_told_from_a_failure_of_the_system) {
    struct error_case {
        unsigned long error;  // the Windows error code
        const char* name;
        item_status status;
        int error_number;
    };
    const error_case cases[] = {
        {2, "ERROR_FILE_NOT_FOUND", item_status::missing, ENOENT},
        {3, "ERROR_PATH_NOT_FOUND", item_status::missing, ENOENT},
        {123, "ERROR_INVALID_NAME", item_status::missing, ENOENT},
        {1921, "ERROR_CANT_RESOLVE_FILENAME (a link that loops)", item_status::missing, ENOENT},
        {5, "ERROR_ACCESS_DENIED", item_status::refused, EACCES},
        {267, "ERROR_DIRECTORY", item_status::refused, EACCES},
        {80, "ERROR_FILE_EXISTS", item_status::system_failed, EEXIST},
        {4, "ERROR_TOO_MANY_OPEN_FILES", item_status::system_failed, EMFILE},
        {8, "ERROR_NOT_ENOUGH_MEMORY", item_status::system_failed, ENOMEM},
        {32, "ERROR_SHARING_VIOLATION", item_status::system_failed, EBUSY},
        {33, "ERROR_LOCK_VIOLATION", item_status::system_failed, EBUSY},
        {1117, "ERROR_IO_DEVICE", item_status::system_failed, EIO},
        {112, "ERROR_DISK_FULL", item_status::system_failed, ENOSPC},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(item_status_of_error(error_number_of(c.error)), c.status);
        EXPECT_EQ(error_number_of(c.error), c.error_number);
    }
}

}  // namespace
}  // namespace ears
