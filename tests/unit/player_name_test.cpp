// Players' names that are not UTF-8 are read as Windows-1252: the 32 bytes
// 0x80 to 0x9F, where it differs from Latin-1, each with its code point
// (the five it leaves unassigned as the C1 controls of the same number).
#include "core/player_name.h"

#include <gtest/gtest.h>

#include <string>

namespace ears {
namespace {

std::string utf8_of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

TEST(player_name_utf8, reads_0x80_to_0x9f_as_windows_1252) {
    const char32_t code_points[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80-0x87
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88-0x8F
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90-0x97
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98-0x9F
    };
    for (int byte = 0x80; byte <= 0x9F; ++byte) {
        SCOPED_TRACE(byte);
        const std::string stored = "A" + std::string(1, static_cast<char>(byte));
        EXPECT_EQ(player_name_utf8(stored), "A" + utf8_of(code_points[byte - 0x80]));
    }
}

}  // namespace
}  // namespace ears
