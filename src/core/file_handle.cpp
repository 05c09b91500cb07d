#include "core/file_handle.h"

#include "core/system.h"

namespace ears {

file_handle& file_handle::operator=(file_handle&& other) noexcept {
    if (this != &other) {
        close();
        sys_ = other.sys_;
        fd_ = other.release();
    }
    return *this;
}

sys_result file_handle::read(void* buffer, std::size_t size) { return sys_->read(fd_, buffer, size); }

sys_result file_handle::write(const void* data, std::size_t size) {
    return sys_->write(fd_, data, size);
}

sys_result file_handle::close() {
    if (fd_ < 0) return {};
    const sys_result result = sys_->close(fd_);
    fd_ = -1;
    return result;
}

}  // namespace ears
