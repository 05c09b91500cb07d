// Names as Windows gives them (UTF-16, where an unpaired surrogate is a
// valid part of a file name) carried in 8-bit strings that turn back into
// exactly the same UTF-16: WTF-8, which is UTF-8 that also encodes a lone
// surrogate as its own three bytes. What is written into outputs and on the
// console is UTF-8 proper, with U+FFFD where such a surrogate stands.
// Plain C++, no system header, so that it is tested on every system.
#pragma once

#include <string>
#include <string_view>

namespace ears {

// UTF-16 code units to WTF-8: pairs become one four-byte character, a
// surrogate without its partner three bytes of its own.
std::string wtf8_from_utf16(std::u16string_view text);

// The inverse of wtf8_from_utf16. Bytes that are not WTF-8 (which
// wtf8_from_utf16 never makes) become U+FFFD.
std::u16string utf16_from_wtf8(std::string_view text);

// One character of WTF-8 text: its code point and the bytes it takes. A
// surrogate encoded alone counts as a character; bytes that are not one
// (cut short, overlong, past U+10FFFF) give U+FFFD and a length of 0.
struct wtf8_char {
    char32_t code;
    std::size_t length;
    // How far a reader goes on: past the character, or past the one byte
    // that is none.
    std::size_t step() const { return length > 0 ? length : 1; }
};

// The character that starts at `at`.
wtf8_char decode_wtf8(std::string_view text, std::size_t at);

// Whether a code point is a UTF-16 surrogate, which UTF-8 proper never
// encodes.
constexpr bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Appends the UTF-8 (or, for a surrogate, WTF-8) bytes of one code point.
void append_utf8(std::string& out, char32_t c);

// WTF-8 as UTF-8: every encoded surrogate becomes U+FFFD. Empty when the
// text holds none, so that a caller keeps the text it has.
std::string utf8_where_it_differs(std::string_view wtf8);

}  // namespace ears
