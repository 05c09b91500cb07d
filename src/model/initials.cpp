/*
 * Finds where each initial first appears in a view ordered by name. initials_of walks the order
 * once and asks initial_of for each name's initial. It keeps the row of the first name under each
 * new initial, and names without a letter share one OTHER_INITIAL mark.
 */
#include "model/initials.h"

#include <optional>
#include <set>

#include "core/wtf8.h"

namespace ears {

namespace {

// Code points past ASCII that are no letter a name could begin with: signs
// and punctuation, combining marks, digits of other scripts, the private
// and special blocks, pictographs.
struct code_range {
    char32_t first;
    char32_t last;
};
constexpr code_range NOT_LETTERS[] = {
    {0x0080, 0x00BF},   {0x00D7, 0x00D7},   {0x00F7, 0x00F7},   {0x02B0, 0x036F},
    {0x0483, 0x0489},   {0x0591, 0x05C7},   {0x0600, 0x061F},   {0x064B, 0x066D},
    {0x06D4, 0x06ED},   {0x06F0, 0x06F9},   {0x0966, 0x096F},   {0x2000, 0x2BFF},
    {0x2E00, 0x2E7F},   {0x3000, 0x303F},   {0xD800, 0xDFFF},   {0xE000, 0xF8FF},
    {0xFE00, 0xFE6F},   {0xFF00, 0xFF20},   {0xFF3B, 0xFF40},   {0xFF5B, 0xFF65},
    {0xFFF0, 0xFFFF},   {0x1F000, 0x1FAFF}, {0xE0000, 0x10FFFF},
};

// Below 0x80 only ASCII letters count; past it, any code point outside NOT_LETTERS counts as a
// letter.
bool is_letter(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    for (const code_range& range : NOT_LETTERS) {
        if (c >= range.first && c <= range.last) return false;
    }
    return true;
}

}  // namespace

std::string initial_of(std::string_view name) {
    if (name.empty()) return {};
    const wtf8_char first = decode_wtf8(name, 0);
    // A zero length from decode_wtf8 is treated like a non-letter, so the name gets no initial.
    if (first.length == 0 || !is_letter(first.code)) return {};
    if (first.code >= 'a' && first.code <= 'z') return std::string(1, static_cast<char>(first.code - 'a' + 'A'));
    // Any other letter keeps its own bytes unfolded: "é" stays as it is and is an initial apart
    // from "É".
    return std::string(name.substr(0, first.length));
}

std::vector<initial_mark> initials_of(const collection& ears, const ear_order& order) {
    std::vector<initial_mark> marks;
    std::set<std::string> seen;
    std::optional<std::size_t> first_other;
    for (std::size_t row = 0; row < order.size(); ++row) {
        std::string initial = initial_of(ears.name_at(order[row]));
        if (initial.empty()) {
            if (!first_other) first_other = row;
        } else if (seen.insert(initial).second) {
            marks.push_back({std::move(initial), row});
        }
    }
    // The other mark goes last even when its row comes first, e.g. "1x" on row 0 still lists after
    // "A" on row 3.
    if (first_other) marks.push_back({std::string(OTHER_INITIAL), *first_other});
    return marks;
}

}  // namespace ears
