#include "output_unit.h"

#include "run_state.h"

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

void output_unit::report(run_state& run, const std::string& path, const piece& p) {
    if (!p.checked) return;  // short texts are not reported
    std::string message = "\nError! writing ";
    message += field_message_name(*p.checked);
    message += " to " + path + "\n";
    run.print_error(message);
    run.print_error("errno = " + std::to_string(run.error_number()) + "\n");
}

bool output_unit::write_piece(run_state& run, int fd, const std::string& path, const piece& p) {
    const std::size_t size = p.end - p.begin;
    const sys_result n = run.note(run.sys.write(fd, translated_.data() + p.begin, size));
    if (n.ok() && static_cast<std::size_t>(n.value) == size) return true;
    // The error number is the failed write's own, or whatever an earlier
    // failure left when part of the data was stored.
    report(run, path, p);
    return false;
}

void output_unit::write(run_state& run, int fd, const std::string& path) {
    const std::size_t total = translated_.size();
    const sys_result n = total > 0 ? run.note(run.sys.write(fd, translated_.data(), total))
                                   : sys_result{};
    if (n.ok() && static_cast<std::size_t>(n.value) == total) {
        clear();
        return;
    }
    const std::size_t stored = n.ok() ? static_cast<std::size_t>(n.value) : 0;
    std::size_t next = 0;  // first piece still to be written
    // Pieces wholly stored (empty ones at the stop included) are done.
    while (next < pieces_.size() && pieces_[next].end <= stored) ++next;
    if (next < pieces_.size() && (!n.ok() || pieces_[next].begin < stored)) {
        // The write stopped inside this piece (or failed at its start): it
        // is the short or failed write.
        report(run, path, pieces_[next]);
        run.fail();
        ++next;
    }
    // A stop between two pieces is no short write of either: the rest are
    // written as they would have been on their own.
    for (; next < pieces_.size(); ++next) {
        if (!write_piece(run, fd, path, pieces_[next])) run.fail();
    }
    clear();
}

}  // namespace ears
