// The ear: what every output shows of an item, decoded once from its
// block (the player's name, the class, the level, whether it is an ear),
// with the item file's name, the time it was collected and its number.
// One model for the listing, the pages, the views, the feed and the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/item_block.h"
#include "core/player_name.h"

namespace ears {

struct ear_class {
    unsigned char code;
    std::string_view name;
    std::string_view graphic_ear;
    std::string_view plural;  // as a count of them says it
};

// The class table of a program: tested in order, anything else is unknown.
struct class_table {
    const ear_class* rows;
    std::size_t size;
};

// The classes, in the order they are tested; anything else is unknown.
inline constexpr ear_class CLASS_ROWS[] = {
    {19, "Sorcerer", "sor_ear.gif", "Sorcerers"},
    {20, "Warrior", "war_ear.gif", "Warriors"},
    {21, "Rogue", "rog_ear.gif", "Rogues"},
    {22, "Plate", "pla_ear.gif", "Plates"},
};
inline constexpr ear_class UNKNOWN_CLASS = {0, "Unknown", "unk_ear.gif", "Unknown"};
inline constexpr std::size_t CLASS_ROW_COUNT = sizeof CLASS_ROWS / sizeof CLASS_ROWS[0];
// The most classes a table names (Unknown aside): every table is a part of
// these rows.
inline constexpr std::size_t MAX_NAMED_CLASSES = CLASS_ROW_COUNT;
// Unknown's place in every table, past all the rows: a class's index means
// the same class whichever table a program knows.
inline constexpr std::size_t UNKNOWN_INDEX = MAX_NAMED_CLASSES;

// earpages knows four classes; earlist, without settings, has never heard
// of Plate, the last row (with them it knows the pages' table).
inline constexpr class_table EARPAGES_CLASSES = {CLASS_ROWS, CLASS_ROW_COUNT};
inline constexpr class_table EARLIST_CLASSES = {CLASS_ROWS, CLASS_ROW_COUNT - 1};
static_assert(EARPAGES_CLASSES.size <= MAX_NAMED_CLASSES && EARLIST_CLASSES.size <= MAX_NAMED_CLASSES,
              "a class's index is a row of the class rows, or UNKNOWN_INDEX past them");

// The class at `index` of the table: Unknown, which every table shares,
// past the table's rows.
constexpr const ear_class& class_at(const class_table& classes, std::size_t index) {
    return index < classes.size ? classes.rows[index] : UNKNOWN_CLASS;
}

// When an item was collected: its file's last modification, since 1970
// in UTC, to the nanosecond where the system keeps it.
struct collected_time {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;

    bool operator<(const collected_time& other) const {
        return seconds != other.seconds ? seconds < other.seconds : nanoseconds < other.nanoseconds;
    }
    bool operator==(const collected_time& other) const {
        return seconds == other.seconds && nanoseconds == other.nanoseconds;
    }
};

// One item as the outputs show it. The listing lists every item, ear or
// not, decoded the same way. Its texts are views: of the decoder that made
// it, until its next item, or of the collection that keeps it.
struct ear {
    std::string_view file;          // the item file's name, as the outputs write it
    std::string_view name;          // the player's name, as the outputs write it
    std::size_t name_width = 0;     // the name's length in the listing's columns
    std::size_t class_index = UNKNOWN_INDEX;  // in the program's table; UNKNOWN_INDEX for Unknown
    int level = 0;
    bool is_ear = false;
    collected_time collected;
    int number = 0;                 // its number in the output that lists it

    const ear_class& ear_class_of() const { return class_at(EARPAGES_CLASSES, class_index); }
    std::string_view class_name() const { return ear_class_of().name; }
    std::string_view graphic_ear() const { return ear_class_of().graphic_ear; }
};

// Decodes items one after another, each into texts of its own that the
// next decoding reuses: a name costs no allocation per item.
class ear_decoder {
public:
    // Classes as `classes` knows them; names (the player's and the file's)
    // written as `writing` says.
    ear_decoder(const class_table& classes, name_text writing) : classes_(classes), writing_(writing) {}

    // The ear of a block read from the item file `file_name` (its name as
    // the listing gives it), collected at `collected`.
    ear decode_ear_record(const item_block& block, std::string_view file_name, collected_time collected = {});

private:
    const class_table& classes_;
    name_text writing_;
    std::string name_;
    std::string file_;
};

}  // namespace ears
