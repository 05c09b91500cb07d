/*
 * Joins the output folder's path, as the owner wrote it, with a file name for messages, using the
 * separator the path already uses.
 */
#include "core/output_folder.h"

namespace ears {

std::string output_folder::shown_path_of(const std::string& name) const {
    if (path_.empty()) return name;
    const char last = path_.back();
    // For example, "a\b" with "c" gives "a\b\c", but "a/b\c" contains a slash, so "/" is used.
    const bool backslashes = path_.find('/') == std::string::npos && path_.find('\\') != std::string::npos;
    const char* separator = last == '/' || last == '\\' ? "" : backslashes ? "\\" : "/";
    return path_ + separator + name;
}

}  // namespace ears
