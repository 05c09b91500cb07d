// An open file of the current directory that closes itself, reads and
// writes itself, and reports a failed close: the layer above the system
// interface that owns a descriptor. Its reads, writes and closes go through
// the system that opened it, so the system in memory sees them too.
#pragma once

#include <cstddef>
#include <string>

#include "core/sys_result.h"
#include "core/system.h"

namespace ears {

// Movable, not copyable. close() reports a failed close; the destructor
// closes silently on paths that give up early. The opening functions below
// are the only way to make a handle of a descriptor.
class file_handle {
public:
    // Opens an item file for reading (system_interface::open_item); `how`
    // says how it went. Tried again while another process's lease turns it
    // away (lease_wait.h).
    static file_handle open_item(system_interface& sys, const directory_entry& entry,
                                 item_open& how);
    // Opens an output for writing at its end (system_interface::open_output),
    // emptied first when `truncate`; `how` is the system's answer. Tried
    // again while a lease turns it away.
    static file_handle open_output(system_interface& sys, const std::string& path, bool truncate,
                                   sys_result& how);

    file_handle() = default;
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    file_handle(file_handle&& other) noexcept : sys_(other.sys_), fd_(other.release()) {}
    file_handle& operator=(file_handle&& other) noexcept;
    ~file_handle() { close(); }

    bool is_open() const { return fd_ >= 0; }

    // Raw byte transfers, no translation.
    sys_result read(void* buffer, std::size_t size);
    sys_result write(const void* data, std::size_t size);

    // Closes the descriptor; what the close answered (a success when there
    // was nothing to close).
    sys_result close();

private:
    file_handle(system_interface& sys, int fd) : sys_(&sys), fd_(fd) {}

    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    system_interface* sys_ = nullptr;
    int fd_ = -1;
};

}  // namespace ears
