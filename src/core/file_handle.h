// An open file of the current directory that closes itself, reads and
// writes itself, and reports a failed close.
#pragma once

#include <cstddef>
#include <string>

#include "core/system.h"

namespace ears {

struct item_handle;
struct run_state;

// Movable, not copyable. close() reports a failed close; the destructor
// closes silently on paths that give up early. Only the functions that
// open files make handles of descriptors.
class file_handle {
public:
    file_handle() = default;
    file_handle(const file_handle&) = delete;
    file_handle& operator=(const file_handle&) = delete;
    file_handle(file_handle&& other) noexcept : sys_(other.sys_), fd_(other.release()) {}
    file_handle& operator=(file_handle&& other) noexcept {
        if (this != &other) {
            close();
            sys_ = other.sys_;
            fd_ = other.release();
        }
        return *this;
    }
    ~file_handle() { close(); }

    bool is_open() const { return fd_ >= 0; }

    // Raw byte transfers, no translation.
    sys_result read(void* buffer, std::size_t size) { return sys_->read(fd_, buffer, size); }
    sys_result write(const void* data, std::size_t size) { return sys_->write(fd_, data, size); }

    // Closes the descriptor; what the close answered (a success when there
    // was nothing to close).
    sys_result close() {
        if (fd_ < 0) return {};
        const sys_result result = sys_->close(fd_);
        fd_ = -1;
        return result;
    }

private:
    file_handle(system_interface& sys, int fd) : sys_(&sys), fd_(fd) {}
    friend item_handle open_item_file(system_interface& sys, const directory_entry& entry);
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
