/*
 * Builds page file names from numbers and reads numbers back from names, with one head and one
 * tail for both directions.
 */
#include "earpages/page_name.h"

#include <algorithm>
#include <climits>

namespace ears {

namespace {

constexpr std::string_view PAGE_NAME_HEAD = "ears_zek";
constexpr std::string_view PAGE_NAME_TAIL = ".htm";

}  // namespace

std::string page_file_name(int page) {
    std::string name(PAGE_NAME_HEAD);
    name += std::to_string(page);
    name += PAGE_NAME_TAIL;
    return name;
}

int page_number_of(std::string_view name) {
    const std::string_view head = PAGE_NAME_HEAD;
    const std::string_view tail = PAGE_NAME_TAIL;
    // Rejecting names no longer than head plus tail leaves at least one digit, so digits is never
    // empty when front() reads it.
    if (name.size() <= head.size() + tail.size() || name.substr(0, head.size()) != head ||
        name.substr(name.size() - tail.size()) != tail)
        return 0;
    const std::string_view digits = name.substr(head.size(), name.size() - head.size() - tail.size());
    if (digits.front() == '0') return 0;
    long long number = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return 0;
        // Clamping at each step keeps number at most INT_MAX, so number * 10 cannot overflow;
        // twelve nines give INT_MAX.
        number = std::min<long long>(number * 10 + (c - '0'), INT_MAX);
    }
    return static_cast<int>(number);
}

}  // namespace ears
