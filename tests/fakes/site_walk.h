// A visitor's walk through a site from its ways in, the same for every
// test that asks what a visitor meets, in memory or on a disk.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace ears_test {

// A file's bytes, or nothing where the folder has no such name.
using file_reader = std::function<std::optional<std::string>(const std::string& name)>;

// Follows every name a page links to or shows (HREF, SRC, BACKGROUND; an
// address of another site, or a part after '#', aside), from `ways_in`,
// reading each page it comes to. The first problem a visitor meets: a
// link or a picture to a name that is not there, or a page cut short (one
// that does not end with its closing tag and CR LF); empty when there is
// none. `reached`, when given, gets every name the walk came to.
std::string site_walk_problem(const file_reader& read, const std::vector<std::string>& ways_in,
                              std::set<std::string>* reached = nullptr);

}  // namespace ears_test
