// An open descriptor that closes itself.
#pragma once

#include "core/system.h"

namespace ears {

// Movable, not copyable. close() reports a failed close; the destructor
// closes silently on paths that give up early.
class file_handle {
public:
    file_handle() = default;
    file_handle(system_interface& sys, int fd) : sys_(&sys), fd_(fd) {}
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
    int fd() const { return fd_; }

    // Closes the descriptor; what the close answered (a success when there
    // was nothing to close).
    sys_result close() {
        if (fd_ < 0) return {};
        const sys_result result = sys_->close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

    system_interface* sys_ = nullptr;
    int fd_ = -1;
};

}  // namespace ears
