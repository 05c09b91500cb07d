// The initials of a view by name: where, in its order, the names that
// begin with each letter begin, so that a visitor goes straight to them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/collection.h"

namespace ears {

// The one entry for every name that begins with no letter: a digit, a
// sign, a space, a mark, or bytes that are no UTF-8.
constexpr std::string_view OTHER_INITIAL = "other";

// The initial a name is found under: its first character, a-z as A-Z (the
// folding the order by name makes); empty when it is no letter.
std::string initial_of(std::string_view name);

struct initial_mark {
    std::string text;   // the letter, or OTHER_INITIAL
    std::size_t row = 0;  // the first row of the view with it, 0 for the view's first
};

// The initials of the names of `order` (a view by name), each with the row
// its first name is on, in the view's order; OTHER_INITIAL last, with the
// first row whose name begins with no letter.
std::vector<initial_mark> initials_of(const collection& ears, const ear_order& order);

}  // namespace ears
