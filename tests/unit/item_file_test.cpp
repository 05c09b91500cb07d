/*
 * Checks how an item file's 512-byte block is read and how an ear record is decoded from it. Each
 * test puts a file in a memory system and opens it for reading. read_item_block turns CR LF into
 * LF and stops delivering at 0x1A, so the tests check both the delivered count and where fields
 * land after that translation. The decoder takes the name from offset 100, the class code from
 * 224, the level from 228 and the type from 392, under either program's class table. The memory
 * system also counts reads and fails them on request.
 */
#include "core/item_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/folder_walk.h"
#include "core/opening.h"
#include "core/output_target.h"
#include "memory_system.h"
#include "model/ear.h"

namespace ears {
namespace {

using ears_test::memory_system;

// An item file of these bytes, opened in a memory system.
file_handle open_item_of(memory_system& sys, const std::string& bytes) {
    // Every call uses the name a.itm, so each test builds a fresh memory system for each file it
    // opens.
    sys.add_file("a.itm", bytes);
    return open_for_reading(sys, {"a.itm", entry_kind::regular, {}}).take();
}

// Reads the block of an item file of these bytes.
sys_result read_block_of(memory_system& sys, const std::string& bytes, item_block& block) {
    file_handle item = open_item_of(sys, bytes);
    return read_item_block(item, block);
}

// delivered is both the value read_item_block returns and what it stores in block.count.
struct read_case {
    const char* what;
    std::string file;
    int delivered;
    std::string delivered_bytes;  // the first `delivered` bytes of the block
};

// Overwrites in place and keeps base's length, so with(600 x's, 511, "\r\n") puts the CR as the
// block's last raw byte and the LF just past it.
std::string with(std::string base, std::size_t at, const std::string& bytes) {
    base.replace(at, bytes.size(), bytes);
    return base;
}

// CR CR LF delivers 2 bytes: the first CR has no LF after it and stays, while the CR LF pair
// becomes one LF. A CR at 511 followed by an LF is dropped, giving a count of 511.
TEST(read_item_block, translates_line_ends_and_end_of_text) {
    const std::string x600(600, 'x');
    const read_case cases[] = {
        {"empty file", "", 0, ""},
        {"plain bytes", "abc", 3, "abc"},
        {"CR LF becomes LF", "a\r\nb", 3, "a\nb"},
        {"lone CR stays", "a\rb", 3, "a\rb"},
        {"CR CR LF keeps one CR", "\r\r\n", 2, "\r\n"},
        {"0x1A ends the data", "ab\x1A" "cd", 2, "ab"},
        {"0x1A first delivers nothing", "\x1A" "abc", 0, ""},
        {"last-byte CR at end of file is delivered", "ab\r", 3, "ab\r"},
        {"last-byte CR before LF is dropped", with(x600, 511, "\r\n"), 511, std::string(511, 'x')},
        {"last-byte CR before other byte is kept", with(x600, 511, "\ry"), 512,
         std::string(511, 'x') + "\r"},
        {"never more than 512", x600, 512, std::string(512, 'x')},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        file_handle fd = open_item_of(sys, c.file);
        item_block block;
        EXPECT_EQ(read_item_block(fd, block).value(), c.delivered);
        EXPECT_EQ(block.count, c.delivered);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(block.bytes), c.delivered_bytes.size()),
                  c.delivered_bytes);
    }
}

// Only a CR as the block's last raw byte makes the reader look one byte further. 600 x's take one
// read, and a CR at 511 takes two.
TEST(read_item_block, asks_for_one_more_byte_only_after_a_final_cr) {
    memory_system plain;
    item_block block;
    (void)read_block_of(plain, std::string(600, 'x'), block);
    EXPECT_EQ(plain.calls_of(ears_test::call_kind::read), 1);

    memory_system split;
    (void)read_block_of(split, with(std::string(600, 'x'), 511, "\r\n"), block);
    EXPECT_EQ(split.calls_of(ears_test::call_kind::read), 2);
    // The dropped CR keeps its raw place past the delivered count.
    EXPECT_EQ(block.bytes[511], '\r');
}

// A failed read comes back as the result's error, not as a byte count.
TEST(read_item_block, failed_read_answers_its_error) {
    memory_system sys;
    file_handle fd = open_item_of(sys, "abc");
    sys.fail({ears_test::call_kind::read, "", 1, ears_test::ERROR_IO});
    item_block block;
    const sys_result result = read_item_block(fd, block);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), ears_test::ERROR_IO);
}

// The 0x55 fill comes first, so the zeros at 7 and 511 show that the reader cleared the unread
// tail rather than leaving it as it was.
TEST(read_item_block, bytes_past_the_delivered_count_stay_raw_and_the_rest_is_zero) {
    // 0x1A at 2: the raw bytes after it stay where the read put them.
    memory_system sys;
    file_handle fd = open_item_of(sys, "ab\x1A\r\ncd");
    item_block block;
    std::memset(block.bytes, 0x55, sizeof block.bytes);
    ASSERT_EQ(read_item_block(fd, block).value(), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block.bytes), 7), "ab\x1A\r\ncd");
    EXPECT_EQ(block.bytes[7], 0);
    EXPECT_EQ(block.bytes[511], 0);
}

// A 512-byte-or-longer file with fields at file offsets; what decodes out of
// the block after the text-mode read.
struct field_case {
    const char* what;
    std::string file;
    int delivered;
    std::string name;
    int level;
    bool is_ear;
};

// Builds a 700-byte file of z's holding a zero-ended name at 100+shift, class code 20 (Warrior) at
// 224+shift, the level at 228+shift and type 0x17 0x00 at 392+shift.
std::string fields_at(std::size_t shift, const std::string& name, char level) {
    std::string f(700, 'z');
    f.replace(100 + shift, name.size() + 1, name + '\0');
    f.replace(224 + shift, 2, std::string("\x14\0", 2));
    f[228 + shift] = level;
    f.replace(392 + shift, 2, std::string("\x17\0", 2));
    return f;
}

// An item's ear as a program with the class table `classes` decodes it,
// its texts its own.
struct decoded {
    std::string name;
    std::string_view class_name, graphic_ear;
    int level;
    bool is_ear;
};
decoded decode_ear_record(const item_block& block, const class_table& classes) {
    ear_decoder decoder(classes, name_text::as_stored);
    const ear e = decoder.decode_ear_record(block, "");
    return {std::string(e.name), e.class_name(), e.graphic_ear(), e.level, e.is_ear};
}

// With fields shifted by one and a CR LF at 40, the translation pulls them back to 100 and 224,
// and 512 raw bytes deliver 511. With 0x1A at 300, the type at 392 lies past the delivered count
// but is still read from the raw bytes, so the record is still an ear.
TEST(decode_ear_record, fields_follow_the_translated_bytes) {
    std::string one_pair = with(fields_at(1, "Grim", 5), 40, "\r\n");
    std::string eof_at_300 = with(fields_at(0, "Grim", 5), 300, "\x1A");
    // CR LF at 50, 0x1A at 300: name/class/level shift by one, type does not.
    std::string mixed(700, 'z');
    mixed.replace(50, 2, "\r\n");
    mixed.replace(101, 5, std::string("Grim\0", 5));
    mixed.replace(225, 2, std::string("\x14\0", 2));
    mixed[229] = 5;
    mixed[300] = 0x1A;
    mixed.replace(392, 2, std::string("\x17\0", 2));
    // 0x1A at 102 stops delivery at 102, yet the name still runs on through the raw bytes to its
    // zero.
    std::string eof_in_name = fields_at(0, "Gr\x1Aim", 5);

    const field_case cases[] = {
        {"one CR LF before offset 100", one_pair, 511, "Grim", 5, true},
        {"0x1A at 300", eof_at_300, 300, "Grim", 5, true},
        {"CR LF at 50 and 0x1A at 300", mixed, 299, "Grim", 5, true},
        {"0x1A inside the name", eof_in_name, 102, "Gr\x1Aim", 5, true},
    };
    for (const field_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        item_block block;
        EXPECT_EQ(read_block_of(sys, c.file, block).value(), c.delivered);
        const decoded ear = decode_ear_record(block, EARPAGES_CLASSES);
        EXPECT_EQ(ear.name, c.name);
        EXPECT_EQ(ear.class_name, "Warrior");
        EXPECT_EQ(ear.level, c.level);
        EXPECT_EQ(ear.is_ear, c.is_ear);
    }
}

// Skips the reader and hands the decoder a full 512-byte block directly.
item_block block_of(const std::string& bytes) {
    item_block block{};
    std::memcpy(block.bytes, bytes.data(), std::min<std::size_t>(bytes.size(), 512));
    block.count = 512;
    return block;
}

// Codes 19 to 21 match in both tables, and 22 only in the pages table. A nonzero byte at 225 gives
// Unknown, so the class code is read as two bytes.
TEST(decode_ear_record, class_tables_of_both_programs) {
    struct class_case {
        unsigned char code, high;
        std::string_view pages_name, pages_graphic, list_name;
    };
    const class_case cases[] = {
        {19, 0, "Sorcerer", "sor_ear.gif", "Sorcerer"},
        {20, 0, "Warrior", "war_ear.gif", "Warrior"},
        {21, 0, "Rogue", "rog_ear.gif", "Rogue"},
        {22, 0, "Plate", "pla_ear.gif", "Unknown"},
        {19, 1, "Unknown", "unk_ear.gif", "Unknown"},
        {0, 0, "Unknown", "unk_ear.gif", "Unknown"},
        {23, 0, "Unknown", "unk_ear.gif", "Unknown"},
    };
    for (const class_case& c : cases) {
        SCOPED_TRACE(int(c.code) * 256 + c.high);
        std::string bytes(512, '\0');
        bytes[224] = static_cast<char>(c.code);
        bytes[225] = static_cast<char>(c.high);
        const item_block block = block_of(bytes);
        const decoded pages = decode_ear_record(block, EARPAGES_CLASSES);
        EXPECT_EQ(pages.class_name, c.pages_name);
        EXPECT_EQ(pages.graphic_ear, c.pages_graphic);
        EXPECT_EQ(decode_ear_record(block, EARLIST_CLASSES).class_name, c.list_name);
    }
}

TEST(decode_ear_record, level_type_and_name_bounds) {
    std::string bytes(512, '\0');
    // The level is a signed byte: 0xFF gives -1 and 0x80 gives -128.
    const std::pair<unsigned char, int> levels[] = {{0xFF, -1}, {0x25, 37}, {0x80, -128}, {0x7F, 127}};
    for (auto [raw, level] : levels) {
        SCOPED_TRACE(level);
        bytes[228] = static_cast<char>(raw);
        EXPECT_EQ(decode_ear_record(block_of(bytes), EARLIST_CLASSES).level, level);
    }
    const std::pair<std::string, bool> types[] = {
        {std::string("\x17\0", 2), true}, {"\x17\x01", false}, {std::string("\x18\0", 2), false}};
    for (const auto& [type, ear] : types) {
        SCOPED_TRACE(type);
        bytes.replace(392, 2, type);
        EXPECT_EQ(decode_ear_record(block_of(bytes), EARPAGES_CLASSES).is_ear, ear);
    }
    // No zero byte from offset 100 to the end: the name stops at the buffer.
    std::string full(512, 'n');
    // 512 - 100 = 412 bytes of name.
    EXPECT_EQ(decode_ear_record(block_of(full), EARLIST_CLASSES).name.size(), 412u);
    // Nothing but zeros: an empty name.
    EXPECT_EQ(decode_ear_record(block_of(std::string(512, '\0')), EARLIST_CLASSES).name, "");
}

}  // namespace
}  // namespace ears
