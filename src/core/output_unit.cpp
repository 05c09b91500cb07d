#include "core/output_unit.h"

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
    translated_.clear();
    pieces_.clear();
}

void output_unit::add(std::string_view data, std::optional<ears::field> checked) {
    const std::size_t begin = translated_.size();
    add_text_mode(translated_, data);
    pieces_.push_back({begin, translated_.size(), checked});
}

void output_unit::add_text(std::string_view data) { add(data, std::nullopt); }

void output_unit::add_field(ears::field which, std::string_view data) { add(data, which); }

}  // namespace ears
