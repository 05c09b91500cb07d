#include "core/file_handle.h"

#include "core/lease_wait.h"

namespace ears {

file_handle file_handle::open_item(system_interface& sys, const directory_entry& entry,
                                   item_open& how) {
    how = retry_while_leased(
        sys, [&] { return sys.open_item(entry); },
        [](const item_open& item) {
            return item.status == item_status::unreadable && turned_away_by_lease(item.error);
        });
    if (how.status != item_status::opened) return {};
    return {sys, how.fd};
}

file_handle file_handle::open_output(system_interface& sys, const std::string& path,
                                     bool truncate, sys_result& how) {
    how = retry_while_leased(
        sys, [&] { return sys.open_output(path, truncate); },
        [](const sys_result& answer) { return !answer.ok() && turned_away_by_lease(answer.error); });
    if (!how.ok()) return {};
    return {sys, static_cast<int>(how.value)};
}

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
