// The ears of a site run, kept for the views, the feed and the exports:
// each ear's number, names, class, level and the day it was collected, in
// little memory (the names side by side in one block).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/item_file.h"

namespace ears {

// The day a second since 1970 (UTC) falls on: "2026-12-14".
std::string date_text(std::int64_t seconds_since_1970);

class collection {
public:
    // "2026-12-14": a date's length.
    static constexpr std::size_t DATE_SIZE = 10;

    struct ear {
        std::uint32_t name_at = 0, name_size = 0;  // the player's name, UTF-8
        std::uint32_t file_at = 0, file_size = 0;  // the item file's name, UTF-8, then its date
        std::int64_t collected = 0;                // seconds since 1970
        std::int32_t number = 0;                   // on the pages
        std::int16_t level = 0;
        std::uint8_t class_index = 0;              // in EARPAGES_CLASSES; UNKNOWN_INDEX for Unknown
    };

    // An ear of the pages, with its number there.
    void add(const ear_record& record, int number, std::string_view file_utf8, std::int64_t collected);

    std::size_t size() const { return ears_.size(); }
    const ear& at(std::size_t i) const { return ears_[i]; }
    std::string_view name(const ear& e) const { return {names_.data() + e.name_at, e.name_size}; }
    std::string_view file(const ear& e) const { return {names_.data() + e.file_at, e.file_size}; }
    // The day it was collected, worked out once for the many places that show it.
    std::string_view date(const ear& e) const { return {names_.data() + e.file_at + e.file_size, DATE_SIZE}; }
    std::string_view class_name(const ear& e) const;

private:
    std::vector<ear> ears_;
    std::string names_;
};

}  // namespace ears
