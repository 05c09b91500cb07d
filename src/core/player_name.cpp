#include "core/player_name.h"

#include "core/wtf8.h"

namespace ears {

namespace {

// The characters of the bytes 0x80 to 0x9F in Windows-1252; the rest of
// the upper half is Latin-1, the byte's own code point.
constexpr char16_t WINDOWS_1252_HIGH[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t windows_1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return WINDOWS_1252_HIGH[byte - 0x80];
    return byte;
}

}  // namespace

bool is_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const wtf8_char c = decode_wtf8(text, i);
        if (is_surrogate(c.code) || c.length == 0) return false;
        i += c.length;
    }
    return true;
}

void append_player_name_utf8(std::string& out, std::string_view stored) {
    // Most names are ASCII, which is UTF-8 as it stands.
    bool ascii = true;
    for (const char c : stored) ascii &= static_cast<unsigned char>(c) < 0x80;
    if (ascii || is_utf8(stored)) {
        out.append(stored.data(), stored.size());
        return;
    }
    for (const char c : stored) append_utf8(out, windows_1252(static_cast<unsigned char>(c)));
}

std::string player_name_utf8(std::string_view stored) {
    std::string utf8;
    append_player_name_utf8(utf8, stored);
    return utf8;
}

std::size_t character_count(std::string_view utf8) {
    std::size_t count = 0;
    // Every byte but a continuation byte starts a character.
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

}  // namespace ears
