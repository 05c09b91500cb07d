// An open file that closes itself, reads and writes itself, and reports a
// failed close: the layer above the system interface that owns a
// descriptor. Its calls go through the system that opened it, so the
// system in memory sees them too.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/lease_wait.h"
#include "core/sys_result.h"
#include "core/system.h"

namespace ears {

// Movable, not copyable. close() reports a failed close; the destructor
// closes silently on paths that give up early. open() is the only way to
// make a handle of a descriptor, so no descriptor is ever without an owner.
class file_handle {
public:
    // Opens `name` of `folder` as `mode` says (file_system::open):
    // the open file, or the system's failed answer. Tried again while another process's
    // lease turns it away (lease_wait.h), within the run's `leases` when
    // given; a wait that is said names the file `shown`, or `name` when
    // that is empty. What may be opened is not decided here but in
    // opening.h.
    static result<file_handle> open(system_interface& sys, folder_id folder, const std::string& name,
                                    open_mode mode, lease_budget* leases = nullptr,
                                    const std::string& shown = {});

    // The lock of `folder` that one run at a time holds, taken without
    // waiting (file_system::lock_folder): held until unlock_folder(), or
    // until the handle closes (which leaves its lock file to the next run).
    static result<file_handle> lock_folder(file_system& files, folder_id folder);
    // Lets go of the lock this handle holds in `folder`, its lock file
    // removed (file_system::unlock_folder); what that answered.
    sys_result unlock_folder(folder_id folder);

    file_handle() = default;
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    file_handle(file_handle&& other) noexcept
        : files_(other.files_), fd_(other.release()), described_(std::move(other.described_)) {}
    file_handle& operator=(file_handle&& other) noexcept;
    ~file_handle() { (void)close(); }

    bool is_open() const { return fd_ >= 0; }

    // What the open file is. EBADF when the handle holds none, as for every
    // call below.
    result<file_facts> describe();
    // What the last describe() answered, without asking again; null
    // before it was asked.
    const file_facts* described() const { return described_ ? &*described_ : nullptr; }
    // Raw byte transfers, no translation.
    sys_result read(void* buffer, std::size_t size);
    sys_result write(const void* data, std::size_t size);
    // Writes until every byte is stored; the error of the write that fell
    // short otherwise (one that stores nothing and names no error is a
    // full disk).
    sys_result write_all(std::string_view bytes);
    // Cuts the file to nothing.
    sys_result empty();
    // Has what was written reach the disk.
    sys_result sync();
    // Has everything written on its file system reach the disk; ENOTSUP
    // where the system cannot in one call.
    sys_result sync_file_system();

    // Closes the descriptor; what the close answered (a success when there
    // was nothing to close).
    sys_result close();

private:
    file_handle(file_system& files, int fd) : files_(&files), fd_(fd) {}

    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    file_system* files_ = nullptr;  // a handle needs no more of the system
    int fd_ = -1;
    std::optional<file_facts> described_;
};

}  // namespace ears
