// A folder the run holds, closed with its holder: the layer above the
// system interface that owns a held folder, as file_handle owns a
// descriptor.
#pragma once

#include <utility>

#include "core/system.h"

namespace ears {

// A held folder (open_folder_checked() opens one), closed with its holder.
class folder_handle {
public:
    folder_handle() = default;
    folder_handle(file_system& files, folder_id folder) : files_(&files), folder_(folder), held_(true) {}
    folder_handle(const folder_handle&) = delete;
    folder_handle& operator=(const folder_handle&) = delete;
    folder_handle(folder_handle&& other) noexcept
        : files_(other.files_), folder_(other.folder_), held_(std::exchange(other.held_, false)) {}
    folder_handle& operator=(folder_handle&& other) noexcept {
        if (this != &other) {
            close();
            files_ = other.files_;
            folder_ = other.folder_;
            held_ = std::exchange(other.held_, false);
        }
        return *this;
    }
    ~folder_handle() { close(); }

    // Where names are made: the held folder, or the current directory when
    // none is held.
    folder_id id() const { return held_ ? folder_ : CURRENT_FOLDER; }

private:
    void close() {
        if (held_) files_->close_folder(folder_);
        held_ = false;
    }

    file_system* files_ = nullptr;
    folder_id folder_ = CURRENT_FOLDER;
    bool held_ = false;
};

}  // namespace ears
