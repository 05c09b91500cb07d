// What an error number of a failed call means, answered once: the rules
// that turn a failure into an item's state, a bad settings file or a
// file system without second names all ask here, so that no two of them
// read one number two ways. Windows reads its own errors into these
// numbers first (system_win32_errors.h).
#pragma once

#include <cerrno>

namespace ears {

enum class error_meaning {
    gone,           // nothing of that name, or a name on the way is no folder
    unreachable,    // the path cannot be followed: links in a loop, a name too long
    not_permitted,  // the permissions, or the system's rules, forbid it
    not_a_file,     // there is something, but nothing a file can be read from or written to
    read_only,      // the file system is mounted read-only
    unsupported,    // the file system cannot do this (a second name, a rename of this kind)
    taken,          // the name is taken
    busy,           // another process holds it for now (a lease, a lock)
    system,         // the system failed: an I/O error, a full disk, no descriptors or memory left
};

constexpr error_meaning meaning_of(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return error_meaning::gone;
        case ELOOP:
        case ENAMETOOLONG: return error_meaning::unreachable;
        case EACCES:
        case EPERM: return error_meaning::not_permitted;
        case EISDIR:
        case ENXIO:
        case ENODEV: return error_meaning::not_a_file;
        case EROFS: return error_meaning::read_only;
        case ENOTSUP:
#if EOPNOTSUPP != ENOTSUP
        case EOPNOTSUPP:
#endif
        case ENOSYS:
        case EXDEV:
        case EMLINK: return error_meaning::unsupported;
        case EEXIST: return error_meaning::taken;
        case EWOULDBLOCK:
#if EAGAIN != EWOULDBLOCK
        case EAGAIN:
#endif
            return error_meaning::busy;
        default: return error_meaning::system;
    }
}

// Whether a failed lookup, open or removal says only that the name is not
// there: no failure, for a name a run looks for or means to remove.
constexpr bool name_is_gone(int error) { return meaning_of(error) == error_meaning::gone; }

// Whether a failure is the owner's to mend (a name that leads nowhere or
// to what may not be used) rather than a failure of the system.
constexpr bool owners_to_mend(int error) {
    switch (meaning_of(error)) {
        case error_meaning::gone:
        case error_meaning::unreachable:
        case error_meaning::not_permitted:
        case error_meaning::not_a_file:
        case error_meaning::read_only: return true;
        default: return false;
    }
}

}  // namespace ears
