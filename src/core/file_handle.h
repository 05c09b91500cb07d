// An open file of the current directory that closes itself, reads and
// writes itself, and reports a failed close.
#pragma once

#include <cstddef>
#include <string>

#include "core/sys_result.h"

namespace ears {

class system_interface;
struct run_state;

// Movable, not copyable. close() reports a failed close; the destructor
// closes silently on paths that give up early. Only the code that opens
// files makes handles of descriptors: a system's own opens, and the opening
// of outputs.
class file_handle {
public:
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
    friend class system_interface;
    friend file_handle open_output_file(run_state& run, const std::string& path, bool begin);

    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    system_interface* sys_ = nullptr;
    int fd_ = -1;
};

}  // namespace ears
