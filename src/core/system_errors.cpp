#include <cerrno>

#include "core/system.h"

namespace ears {

item_status item_status_of_error(int error_number) {
    switch (error_number) {
        // The name leads nowhere: gone since it was listed, a dangling or
        // looping link.
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
#ifdef ELOOP
        case ELOOP:
#endif
            return item_status::missing;
        // The entry is there, but is no regular file that may be read: its
        // own permissions, a directory, a device without a driver, a FIFO
        // without a writer.
        case EACCES:
        case EPERM:
        case ENXIO:
        case ENODEV:
        case EISDIR: return item_status::not_a_file;
        // Anything else is a failure of the system: no descriptors or memory
        // left, an I/O error, a file held by another process.
        default: return item_status::unreadable;
    }
}

}  // namespace ears
