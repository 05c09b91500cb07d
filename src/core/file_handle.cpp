/*
 * Implements each handle operation by forwarding it, with the descriptor, to the file_system the
 * handle was made with. A handle that holds no descriptor answers EBADF, except close(), which
 * succeeds. Setting fd_ to -1 after a close, an unlock or a move means the destructor never closes
 * a descriptor twice.
 */
#include "core/file_handle.h"

#include <cerrno>

namespace ears {

result<file_handle> file_handle::open(system_interface& sys, folder_id folder, const std::string& name,
                                      open_mode mode, lease_budget* leases, const std::string& shown) {
    const sys_result opened = open_waiting_on_leases(sys, folder, name, mode, leases, shown.empty() ? name : shown);
    if (!opened.ok()) return opened.failure();
    return file_handle(sys.files, static_cast<int>(opened.value()));
}

result<file_handle> file_handle::lock_folder(file_system& files, folder_id folder) {
    const sys_result locked = files.lock_folder(folder);
    if (!locked.ok()) return locked.failure();
    return file_handle(files, static_cast<int>(locked.value()));
}

sys_result file_handle::unlock_folder(folder_id folder) {
    if (fd_ < 0) return failure(EBADF);
    const sys_result released = files_->unlock_folder(folder, fd_);
    // Cleared even when the unlock fails, so the destructor does not close the descriptor again.
    fd_ = -1;
    return released;
}

file_handle& file_handle::operator=(file_handle&& other) noexcept {
    if (this != &other) {
        (void)close();
        files_ = other.files_;
        fd_ = other.release();
        described_ = std::move(other.described_);
    }
    return *this;
}

result<file_facts> file_handle::describe() {
    if (fd_ < 0) return failure(EBADF);
    result<file_facts> facts = files_->describe(fd_);
    // A failed describe keeps the facts from the last success.
    if (facts.ok()) described_ = facts.value();
    return facts;
}

sys_result file_handle::read(void* buffer, std::size_t size) {
    if (fd_ < 0) return failure(EBADF);
    return files_->read(fd_, buffer, size);
}

sys_result file_handle::write(const void* data, std::size_t size) {
    if (fd_ < 0) return failure(EBADF);
    return files_->write(fd_, data, size);
}

sys_result file_handle::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const sys_result written = write(bytes.data(), bytes.size());
        if (!written.ok()) return written;
        // A write that stores nothing and gives no error would otherwise loop forever.
        if (written.value() <= 0) return failure(ENOSPC);
        // For example, 10 bytes with 4 stored leaves 6 for the next write.
        bytes.remove_prefix(static_cast<std::size_t>(written.value()));
    }
    return sys_result(0L);
}

sys_result file_handle::empty() {
    if (fd_ < 0) return failure(EBADF);
    return files_->empty_file(fd_);
}

sys_result file_handle::sync() {
    if (fd_ < 0) return failure(EBADF);
    return files_->sync_file(fd_);
}

sys_result file_handle::sync_file_system() {
    if (fd_ < 0) return failure(EBADF);
    return files_->sync_file_system(fd_);
}

sys_result file_handle::close() {
    if (fd_ < 0) return sys_result(0L);
    const sys_result result = files_->close(fd_);
    // Cleared even when the close fails, so the descriptor is never closed twice.
    fd_ = -1;
    return result;
}

}  // namespace ears
