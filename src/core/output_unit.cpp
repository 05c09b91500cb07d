/*
 * Builds each unit's bytes in a buffer that grows as needed, storing every LF as CR LF as text
 * arrives. For each addition it also records the byte range it took and, for a field, which field
 * it was. Text, fields and the stamp all go through add, which reserves twice the input's size
 * before put_text_mode writes into it. add_raw copies bytes untranslated, and clear keeps the
 * buffer's room for the next unit.
 */
#include "core/output_unit.h"

#include <algorithm>
#include <cstring>

namespace ears {

std::string_view field_message_name(field f) {
    switch (f) {
        case field::ear_count_string: return "ear_count_string";
        case field::offset_name: return "offset_name";
        case field::offset_class: return "offset_class";
        case field::offset_level: return "offset_level";
        case field::graphic_ear: return "graphic_ear";
        case field::file_name: return "file_name";
    }
    // A value outside the enum's cases gets an empty name.
    return "";
}

namespace {

// Copies `data` to `out` with every LF stored as CR LF; `out` has room for
// twice its bytes. Answers the end of what was written.
char* put_text_mode(char* out, std::string_view data) {
    const char* from = data.data();
    std::size_t left = data.size();
    // A filler space or a short cell: looking at its few bytes costs less
    // than the calls that find and copy.
    if (left <= SHORT_PIECE) {
        for (; left > 0; --left) {
            if (*from == '\n') *out++ = '\r';
            *out++ = *from++;
        }
        return out;
    }
    // For each LF: copy the bytes before it, then CR LF. For example, "ab\ncd" becomes "ab\r\ncd",
    // six bytes.
    while (const void* found = std::memchr(from, '\n', left)) {
        const auto before = static_cast<std::size_t>(static_cast<const char*>(found) - from);
        std::memcpy(out, from, before);
        out += before;
        *out++ = '\r';
        *out++ = '\n';
        from += before + 1;
        left -= before + 1;
    }
    std::memcpy(out, from, left);
    return out + left;
}

}  // namespace

void add_text_mode(std::string& out, std::string_view data) {
    const std::size_t start = out.size();
    // Grows to the worst case, then shrinks to what was written. Five bytes with one LF grow the
    // string by 10, then it is cut back to start + 6.
    out.resize(start + 2 * data.size());
    out.resize(static_cast<std::size_t>(put_text_mode(&out[start], data) - out.data()));
}

void output_unit::clear() {
    size_ = 0;
    pieces_.clear();
    stamp_.reset();
}

void output_unit::make_room(std::size_t bytes) {
    if (room_ - size_ >= bytes) return;
    // Doubling keeps growth amortized. Room 512 with size 500 and 40 bytes asked gives 1024; a
    // request past double gets exactly size_ + bytes.
    const std::size_t room = std::max(2 * room_, size_ + bytes);
    std::unique_ptr<char[]> larger(new char[room]);
    std::memcpy(larger.get(), translated_.get(), size_);
    translated_ = std::move(larger);
    room_ = room;
}

void output_unit::add(std::string_view data, std::optional<ears::field> checked) {
    // Room for the worst case, every byte an LF.
    make_room(2 * data.size());
    const std::size_t begin = size_;
    size_ = static_cast<std::size_t>(put_text_mode(translated_.get() + size_, data) -
                                     translated_.get());
    // The range ends at the translated end, so it covers the added CR bytes.
    if (keeps_pieces_) pieces_.push_back({begin, size_, checked});
}

void output_unit::add_spaces(std::size_t count) {
    if (keeps_pieces_) {
        // Each space becomes its own piece, so a short write can be placed space by space.
        for (std::size_t i = 0; i < count; ++i) add_text(" ");
        return;
    }
    make_room(count);
    std::memset(translated_.get() + size_, ' ', count);
    size_ += count;
}

void output_unit::add_text(std::string_view data) { add(data, std::nullopt); }

void output_unit::add_raw(std::string_view data) {
    make_room(data.size());
    const std::size_t begin = size_;
    std::memcpy(translated_.get() + size_, data.data(), data.size());
    size_ += data.size();
    if (keeps_pieces_) pieces_.push_back({begin, size_, std::nullopt});
}

void output_unit::add_field(ears::field which, std::string_view data) { add(data, which); }

void output_unit::add_stamp(std::string_view stamp) {
    const std::size_t begin = size_;
    add_text(stamp);
    // The range covers the stamp's translated bytes; a later add_stamp replaces it.
    stamp_ = stamp_place{begin, size_};
}

}  // namespace ears
