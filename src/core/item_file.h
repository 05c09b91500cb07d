// The item file: the first 512 bytes of a saved game item, read in text
// mode, and the ear record decoded from fixed offsets in them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/file_handle.h"
#include "core/player_name.h"
#include "core/system.h"

namespace ears {

constexpr int ITEM_BLOCK_SIZE = 512;

constexpr std::size_t OFFSET_NAME = 100;
constexpr std::size_t OFFSET_CLASS = 224;
constexpr std::size_t OFFSET_LEVEL = 228;
constexpr std::size_t OFFSET_TYPE = 392;
constexpr unsigned char EAR_TYPE_CODE = 23;

struct item_block {
    unsigned char bytes[ITEM_BLOCK_SIZE];
    int count;  // bytes delivered by the text-mode read, when it succeeded
};

// Reads one more byte when the raw bytes end in CR; false at end of file.
using next_byte_reader = bool (*)(void* context, unsigned char& byte);

// Applies the text-mode read rules to the `raw` bytes already in `bytes`,
// in place: CR LF becomes LF, 0x1A ends the data, and a CR that is the last
// raw byte is settled by one further byte from `next`. Returns the number of
// bytes delivered; positions from there to `raw` keep their raw bytes.
int translate_read(unsigned char* bytes, int raw, next_byte_reader next, void* context);

// Zero-fills the block, then asks the file for ITEM_BLOCK_SIZE bytes in one
// read and translates them. Answers the delivered count (1..512), 0 at end
// of file, or the failed read.
sys_result read_item_block(file_handle& item, item_block& block);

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

struct ear_record {
    std::string name;  // as the outputs write it
    // The name's length in the listing's columns: its bytes as stored, its
    // characters as UTF-8.
    std::size_t name_width;
    std::string_view class_name;
    std::string_view graphic_ear;
    int level;
    bool is_ear;
    // Its class's place in the program's table; UNKNOWN_INDEX for Unknown.
    std::size_t class_index;
};

// The class at `index` of the table, as ear_record::class_index gives it:
// Unknown, which every table shares, past the table's rows.
constexpr const ear_class& class_at(const class_table& classes, std::size_t index) {
    return index < classes.size ? classes.rows[index] : UNKNOWN_CLASS;
}

// Whether the block holds an ear, by its type code.
bool is_ear_block(const item_block& block);

// The ear record of a block, its name written as `writing` says.
ear_record decode_ear_record(const item_block& block, const class_table& classes,
                             name_text writing = name_text::as_stored);

}  // namespace ears
