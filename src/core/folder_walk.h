// The output folder the owner names, reached the careful way: walked one
// name at a time from a held folder, every link on the way judged as an
// item's link is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/folder_handle.h"
#include "core/result.h"
#include "core/file_system.h"

namespace ears {

// The names of a path, in order, its separators and empty names left out
// ("../a/./b/" gives "..", "a", "." and "b").
std::vector<std::string> path_names(std::string_view path, std::string_view separators);

// Whether a path starts from a root rather than from the current
// directory: "/x", or on Windows "\\x", "C:" or "C:\\x".
bool starts_at_root(file_system& files, std::string_view path);

// Opens the folder at `path` and holds it, walking it one name at a time,
// each opened in the folder the step before holds, with the care given to
// an item: every link on the way, and the last name, counts only when it
// leads to a folder of the link's own owner. The folder reached must be
// one the run may list and make and remove names in. The failed step or
// check otherwise (ENOTDIR for anything but a folder, EACCES for another
// owner's folder through a link or for the folder's permissions, EROFS
// for a read-only file system).
result<folder_handle> open_folder_checked(file_system& files, const std::string& path);

// How many links one walk follows before it gives up (ELOOP), as the
// system's own lookups do.
constexpr int MAX_LINKS_FOLLOWED = 40;

}  // namespace ears
