/*
 * Writes and reads back the site's file names: pages ears_zek<N>.htm and view pages
 * ears_<slug>_<N>.htm. Each reader checks head and tail, then hands the middle digits to
 * number_in.
 */
#include "model/site_names.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "model/ear.h"

namespace ears {

namespace {

constexpr std::string_view PAGE_NAME_HEAD = "ears_zek";
constexpr std::string_view PAGE_NAME_TAIL = ".htm";
constexpr std::string_view VIEW_PAGE_HEAD = "ears_";
constexpr std::string_view VIEW_PAGE_TAIL = ".htm";

// A page number as the names write it: decimal, no leading zero. Too
// large for an int counts as INT_MAX; anything else as 0.
int number_in(std::string_view digits) {
    // A leading zero, as in "07", gives 0, so only the writers' own spelling of a number is read.
    if (digits.empty() || digits.front() == '0') return 0;
    long long number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        // Clamping at each step keeps number at most INT_MAX * 10 + 9, so it never overflows
        // however many digits come; "99999999999" gives INT_MAX.
        number = std::min<long long>(number * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(number);
}

bool is_view_slug(std::string_view slug) {
    if (slug == ALL_VIEW || slug == NAME_VIEW || slug == NEWEST_VIEW || slug == LEVEL_VIEW) return true;
    // <= also tries the index past the rows, Unknown, so its slug "unknown" names a view too.
    for (std::size_t i = 0; i <= EARPAGES_CLASSES.size; ++i) {
        if (slug == class_view_slug(class_at(EARPAGES_CLASSES, i).plural)) return true;
    }
    return false;
}

}  // namespace

std::string page_file_name(int page) {
    std::string name(PAGE_NAME_HEAD);
    name += std::to_string(page);
    name += PAGE_NAME_TAIL;
    return name;
}

int page_number_of(std::string_view name) {
    // <= rather than <: "ears_zek.htm", head and tail alone, has no digits and is no page.
    if (name.size() <= PAGE_NAME_HEAD.size() + PAGE_NAME_TAIL.size() ||
        name.substr(0, PAGE_NAME_HEAD.size()) != PAGE_NAME_HEAD ||
        name.substr(name.size() - PAGE_NAME_TAIL.size()) != PAGE_NAME_TAIL)
        return 0;
    return number_in(name.substr(PAGE_NAME_HEAD.size(), name.size() - PAGE_NAME_HEAD.size() - PAGE_NAME_TAIL.size()));
}

std::string class_view_slug(std::string_view plural) {
    std::string slug;
    for (const char c : plural) slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return slug;
}

std::string view_page_name(std::string_view slug, int page) {
    return std::string(VIEW_PAGE_HEAD) + std::string(slug) + "_" + std::to_string(page) + std::string(VIEW_PAGE_TAIL);
}

std::optional<view_page> read_view_page_name(std::string_view name) {
    if (name.size() <= VIEW_PAGE_HEAD.size() + VIEW_PAGE_TAIL.size()) return std::nullopt;
    if (name.substr(0, VIEW_PAGE_HEAD.size()) != VIEW_PAGE_HEAD) return std::nullopt;
    if (name.substr(name.size() - VIEW_PAGE_TAIL.size()) != VIEW_PAGE_TAIL) return std::nullopt;
    name.remove_prefix(VIEW_PAGE_HEAD.size());
    name.remove_suffix(VIEW_PAGE_TAIL.size());
    // rfind takes the last underscore, so a slug may hold underscores of its own;
    // "ears_all_12.htm" splits into "all" and "12".
    const std::size_t underscore = name.rfind('_');
    if (underscore == std::string_view::npos) return std::nullopt;
    const std::string_view slug = name.substr(0, underscore);
    const std::string_view digits = name.substr(underscore + 1);
    // The views write at most nine digits.
    const int page = digits.size() <= 9 ? number_in(digits) : 0;
    // A page of 0 or an unknown slug both mean no view page: "ears_zek_1.htm" has slug "zek".
    if (page == 0 || !is_view_slug(slug)) return std::nullopt;
    return view_page{std::string(slug), page};
}

}  // namespace ears
