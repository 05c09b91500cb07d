#include "core/file_handle.h"

#include <cerrno>

namespace ears {

file_handle file_handle::open(system_interface& sys, folder_id folder, const std::string& name,
                              open_mode mode, sys_result& how, lease_budget* leases,
                              const std::string& shown) {
    how = open_waiting_on_leases(sys, folder, name, mode, leases, shown.empty() ? name : shown);
    if (!how.ok()) return {};
    return {sys, static_cast<int>(how.value)};
}

file_handle& file_handle::operator=(file_handle&& other) noexcept {
    if (this != &other) {
        (void)close();
        sys_ = other.sys_;
        fd_ = other.release();
    }
    return *this;
}

sys_result file_handle::describe(file_facts& facts) {
    if (fd_ < 0) return sys_result::failure(EBADF);
    return sys_->describe(fd_, facts);
}

sys_result file_handle::read(void* buffer, std::size_t size) {
    if (fd_ < 0) return sys_result::failure(EBADF);
    return sys_->read(fd_, buffer, size);
}

sys_result file_handle::write(const void* data, std::size_t size) {
    if (fd_ < 0) return sys_result::failure(EBADF);
    return sys_->write(fd_, data, size);
}

sys_result file_handle::empty() {
    if (fd_ < 0) return sys_result::failure(EBADF);
    return sys_->empty_file(fd_);
}

sys_result file_handle::close() {
    if (fd_ < 0) return {};
    const sys_result result = sys_->close(fd_);
    fd_ = -1;
    return result;
}

}  // namespace ears
