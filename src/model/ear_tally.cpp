#include "model/ear_tally.h"

#include <cassert>

namespace ears {

void ear_tally::add(const ear& counted) {
    ++ears;
    // A class's place is a row of its table or UNKNOWN_INDEX; every table
    // is a part of the class rows (held where the tables are made), so
    // MAX_CLASSES counts them all.
    assert(counted.class_index < MAX_CLASSES);
    ++of_class[counted.class_index];
    ++of_level_band[level_band_of(counted.level)];
    // The first of equals keeps the place: its number is the lowest.
    if (!has_highest || counted.level > highest_level) {
        has_highest = true;
        highest_level = counted.level;
        highest_name.assign(counted.name.data(), counted.name.size());
    }
}

std::size_t level_band_of(int level) {
    if (level <= 0) return 0;
    const auto band = static_cast<std::size_t>((level - 1) / ear_tally::LEVELS_PER_BAND + 1);
    return band < ear_tally::LEVEL_BANDS ? band : ear_tally::LEVEL_BANDS - 1;
}

std::string level_band_text(std::size_t band) {
    if (band == 0) return "0 and below";
    const int first = static_cast<int>(band - 1) * ear_tally::LEVELS_PER_BAND + 1;
    return std::to_string(first) + "-" + std::to_string(first + ear_tally::LEVELS_PER_BAND - 1);
}

std::string count_text(int count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::vector<std::size_t> class_indexes(const class_table& classes) {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < classes.size; ++i) indexes.push_back(i);
    indexes.push_back(UNKNOWN_INDEX);
    return indexes;
}

std::vector<std::size_t> classes_with_ears(const ear_tally& tally, const class_table& classes) {
    std::vector<std::size_t> with_ears;
    for (const std::size_t i : class_indexes(classes)) {
        if (tally.of_class[i] != 0) with_ears.push_back(i);
    }
    return with_ears;
}

std::string tally_counts_text(const ear_tally& tally, const class_table& classes) {
    std::string text = count_text(tally.ears, "ear", "ears");
    const char* separator = ": ";
    for (const std::size_t i : classes_with_ears(tally, classes)) {
        const ear_class& row = class_at(classes, i);
        text += separator;
        text += count_text(tally.of_class[i], row.name, row.plural);
        separator = ", ";
    }
    return text;
}

std::string tally_level_text(const ear_tally& tally) {
    return "Highest level: " + std::to_string(tally.highest_level);
}

}  // namespace ears
