// Player names as the game stored them: bytes in a Windows code page, or
// UTF-8 from newer clients. With the owner's settings the outputs are
// UTF-8, so a name is read as what it is and written as UTF-8; without
// them it is written byte for byte, as it always has been.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ears {

// How a player's name is written into the outputs.
enum class name_text {
    as_stored,  // byte for byte, as the item holds it
    utf8,       // as UTF-8 (see player_name_utf8)
};

// True when `text` is UTF-8 proper: no overlong form, no surrogate,
// nothing past U+10FFFF, nothing cut short.
bool is_utf8(std::string_view text);

// A name that is UTF-8 already, unchanged; any other name read byte by
// byte as Windows-1252 (the five bytes that code page leaves unassigned as
// the C1 code points of the same value) and written as UTF-8.
std::string player_name_utf8(std::string_view stored);
// The same, added to the end of `out`: a buffer the caller keeps from
// one name to the next.
void append_player_name_utf8(std::string& out, std::string_view stored);

// The number of characters (code points) of UTF-8 text.
std::size_t character_count(std::string_view utf8);

}  // namespace ears
