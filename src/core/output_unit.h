// One unit of writing (a header, a row, a footer): its texts and fields
// with their line ends stored as CR LF, and how a write that falls short is
// reported.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ears {

struct run_state;

// The fields whose writes are checked; each has its own error message.
enum class field {
    ear_count_string,
    offset_name,
    offset_class,
    offset_level,
    graphic_ear,
    file_name,
};

std::string_view field_message_name(field f);

// Adds `data` to `out` with every LF stored as CR LF.
void add_text_mode(std::string& out, std::string_view data);

// One unit of writing (a header, a row, a footer) gathered in memory with
// its line ends already translated, then stored with one write.
//
// When that write stores everything, the file holds exactly what separate
// writes of its texts and fields would have stored. When it stores less, the
// text or field in which it stopped counts as the short write, and the rest
// are written one by one, so the file and the messages are what separate
// writes could have given and no byte is written twice.
class output_unit {
public:
    void add_text(std::string_view data);
    void add_field(ears::field which, std::string_view data);

    // Writes the unit to `fd` and leaves it empty. A short field write is
    // reported against `path` with the field's message and "errno = %d";
    // any short write, text or field, marks the run failed.
    void write(run_state& run, int fd, const std::string& path);

    void clear();
    const std::string& bytes() const { return translated_; }

private:
    struct piece {
        std::size_t begin;  // translated bytes [begin, end)
        std::size_t end;
        std::optional<ears::field> checked;  // empty for a text
    };

    void add(std::string_view data, std::optional<ears::field> checked);
    // Writes one piece on its own; false when it stored less than all.
    bool write_piece(run_state& run, int fd, const std::string& path, const piece& p);
    void report(run_state& run, const std::string& path, const piece& p);

    std::string translated_;
    std::vector<piece> pieces_;
};

}  // namespace ears
