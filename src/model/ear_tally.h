// What the ears of a run add up to, for the summary that ends the outputs
// made with settings: kept as the rows are written, so that it costs no
// system call and no memory that grows with the items.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "model/ear.h"

namespace ears {

struct ear_tally {
    // Every class of the largest table, and Unknown.
    static constexpr std::size_t MAX_CLASSES = MAX_NAMED_CLASSES + 1;

    // Levels in bands of ten: 0 and below, 1-10, 11-20, ... 121-130, the
    // last holding the highest level an item stores, 127.
    static constexpr int LEVELS_PER_BAND = 10;
    static constexpr std::size_t LEVEL_BANDS = 14;

    int ears = 0;
    int of_class[MAX_CLASSES] = {};
    int of_level_band[LEVEL_BANDS] = {};
    // The highest level and the name of its first player, as the outputs
    // write names.
    bool has_highest = false;
    int highest_level = 0;
    std::string highest_name;

    void add(const ear& counted);
};

// The band of a level, and the levels it holds as a text: "0 and below",
// "1-10", "11-20", ...
std::size_t level_band_of(int level);
std::string level_band_text(std::size_t band);

// The indexes of the classes a tally of `classes` counts: the table's
// rows, then Unknown.
std::vector<std::size_t> class_indexes(const class_table& classes);

// The classes of `classes` the tally has ears of, in the table's order,
// Unknown last: their indexes, for class_at().
std::vector<std::size_t> classes_with_ears(const ear_tally& tally, const class_table& classes);

// "303 ears: 120 Sorcerers, 142 Warriors, 41 Rogues": the count, then each
// class of `classes` with ears, in the table's order, Unknown last.
std::string tally_counts_text(const ear_tally& tally, const class_table& classes);

// "1 ear", "2 ears": a count and the word for it.
std::string count_text(int count, std::string_view one, std::string_view many);

// "Highest level: " and the level, to be followed by ", " and the name.
std::string tally_level_text(const ear_tally& tally);

}  // namespace ears
