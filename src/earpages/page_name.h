// The name of a page, both ways: ears_zek<N>.htm from its number, and the
// number from a name, so that the pages a run writes and the pages of an
// earlier run it removes are known by one rule.
#pragma once

#include <string>
#include <string_view>

namespace ears {

// The way into the site that leads to page 1.
constexpr std::string_view INDEX_PAGE_NAME = "index.html";

// "ears_zek1.htm", "ears_zek2.htm", ...
std::string page_file_name(int page);

// The page number of a name ears_zek<N>.htm (N in decimal, without a
// leading zero), or 0 for any other name; a number too large for an int
// counts as INT_MAX.
int page_number_of(std::string_view name);

}  // namespace ears
