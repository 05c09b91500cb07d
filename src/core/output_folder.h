// The folder the outputs go to, as one value: the path the owner wrote,
// the folder held from the run's start, and its files' names as messages
// show them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/folder_handle.h"

namespace ears {

// The collection's folder, the current directory, as messages name it.
constexpr std::string_view COLLECTION_FOLDER = ".";

class output_folder {
public:
    // The collection's own folder: the current directory.
    output_folder() = default;
    // The folder at `path`, as the owner wrote it, held as `held`.
    output_folder(std::string path, folder_handle held) : path_(std::move(path)), held_(std::move(held)) {}

    // Where its names are made.
    folder_id id() const { return held_.id(); }
    // The folder as messages name it: as the owner wrote it, or "." for
    // the collection's own.
    std::string shown() const { return path_.empty() ? std::string(COLLECTION_FOLDER) : path_; }
    // A file of it as messages show it: the folder as the owner wrote it
    // and the name, joined with a backslash where they wrote only
    // backslashes, as on Windows; the name alone in the collection's own.
    std::string shown_path_of(const std::string& name) const;

private:
    std::string path_;
    folder_handle held_;
};

}  // namespace ears
