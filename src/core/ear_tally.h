// What the ears of a run add up to, for the summary that ends the outputs
// made with settings: kept as the rows are written, so that it costs no
// call and no memory per item.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/item_file.h"

namespace ears {

struct ear_tally {
    // Every class of the largest table, and Unknown.
    static constexpr std::size_t MAX_CLASSES = MAX_NAMED_CLASSES + 1;

    int ears = 0;
    int of_class[MAX_CLASSES] = {};
    // The highest level and the name of its first player, as the outputs
    // write names.
    bool has_highest = false;
    int highest_level = 0;
    std::string highest_name;

    void add(const ear_record& ear);
};

// How many classes of `classes` a tally counts: the table's, and Unknown.
inline std::size_t tallied_classes(const class_table& classes) { return classes.size + 1; }

// "303 ears: 120 Sorcerers, 142 Warriors, 41 Rogues": the count, then each
// class of `classes` with ears, in the table's order, Unknown last.
std::string tally_counts_text(const ear_tally& tally, const class_table& classes);

// "1 ear", "2 ears": a count and the word for it.
std::string count_text(int count, std::string_view one, std::string_view many);

// "Highest level: " and the level, to be followed by ", " and the name.
std::string tally_level_text(const ear_tally& tally);

}  // namespace ears
