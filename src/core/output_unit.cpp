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
    return "";
}

void add_text_mode(std::string& out, std::string_view data) {
    std::size_t start = 0;
    for (std::size_t lf = data.find('\n'); lf != std::string_view::npos;
         lf = data.find('\n', start)) {
        out.append(data.data() + start, lf - start);
        out.append("\r\n", 2);
        start = lf + 1;
    }
    out.append(data.data() + start, data.size() - start);
}

void output_unit::clear() {
    size_ = 0;
    pieces_.clear();
}

void output_unit::add(std::string_view data, std::optional<ears::field> checked) {
    // Room for the worst case, every byte an LF.
    if (room_ - size_ < 2 * data.size()) {
        const std::size_t room = std::max(2 * room_, size_ + 2 * data.size());
        std::unique_ptr<char[]> larger(new char[room]);
        std::memcpy(larger.get(), translated_.get(), size_);
        translated_ = std::move(larger);
        room_ = room;
    }
    const std::size_t begin = size_;
    char* out = translated_.get() + size_;
    const char* from = data.data();
    std::size_t left = data.size();
    // A filler space or a short cell: looking at its few bytes costs less
    // than the calls that find and copy.
    if (left <= SHORT_PIECE) {
        for (; left > 0; --left) {
            if (*from == '\n') *out++ = '\r';
            *out++ = *from++;
        }
    }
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
    out += left;
    size_ = static_cast<std::size_t>(out - translated_.get());
    pieces_.push_back({begin, size_, checked});
}

void output_unit::add_text(std::string_view data) { add(data, std::nullopt); }

void output_unit::add_field(ears::field which, std::string_view data) { add(data, which); }

}  // namespace ears
