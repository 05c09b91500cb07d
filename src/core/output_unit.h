// One unit of writing (a header, a row, a footer): its texts and fields
// with their line ends stored as CR LF, and how a write that falls short is
// reported.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ears {

// Pieces up to this long are translated byte by byte, longer ones by
// looking for their line ends.
constexpr std::size_t SHORT_PIECE = 8;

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
// its line ends already translated, so that it can be stored with one write
// (write_unit_to_file in output_file). It remembers where each of its texts and
// fields lies, so that a write that falls short can be told apart piece by
// piece. It builds bytes only; it does no I/O.
class output_unit {
public:
    // One text or field of the unit: its translated bytes [begin, end).
    struct piece {
        std::size_t begin;
        std::size_t end;
        std::optional<ears::field> checked;  // empty for a text
    };

    // Room for a whole row or line from the start: a unit is built for
    // every item, and growing it piece by piece would cost more than the
    // building itself.
    output_unit() : translated_(new char[TYPICAL_BYTES]), room_(TYPICAL_BYTES) {
        pieces_.reserve(TYPICAL_PIECES);
    }

    void add_text(std::string_view data);
    // Bytes stored as they are, LF and all: a format with line ends of its
    // own (a feed, CSV, JSON).
    void add_raw(std::string_view data);
    void add_field(ears::field which, std::string_view data);
    // The date stamp of the run, a text whose place the unit remembers: a
    // file that differs from the one it replaces in its stamp alone is
    // unchanged.
    void add_stamp(std::string_view stamp);
    // Where the stamp lies in the unit's bytes, when it has one.
    struct stamp_place {
        std::size_t begin = 0;
        std::size_t end = 0;
    };
    const std::optional<stamp_place>& stamp() const { return stamp_; }
    // `count` spaces, each a text of its own where the unit keeps its pieces.
    void add_spaces(std::size_t count);
    // A unit written whole or not at all (a part's) needs not know where
    // its texts and fields lie: it keeps no pieces from now on.
    void keep_no_pieces() { keeps_pieces_ = false; }
    // Empties the unit for the next, keeping its room: an output that
    // writes a unit per item builds each in the same unit.
    void clear();
    // Room of the unit's own for what a renderer builds before it adds it
    // (an escaped name, a row of data), kept from unit to unit.
    std::string& scratch() { return scratch_; }

    std::string_view bytes() const { return {translated_.get(), size_}; }
    const std::vector<piece>& pieces() const { return pieces_; }

private:
    static constexpr std::size_t TYPICAL_BYTES = 512;
    static constexpr std::size_t TYPICAL_PIECES = 48;

    void add(std::string_view data, std::optional<ears::field> checked);
    void make_room(std::size_t bytes);

    // The translated bytes, in a buffer of the unit's own: a unit takes a
    // few dozen short pieces for every item, and copying them byte by byte
    // into room already there costs less than a string's appends.
    std::unique_ptr<char[]> translated_;
    std::size_t size_ = 0;
    std::size_t room_;
    std::vector<piece> pieces_;
    bool keeps_pieces_ = true;
    std::optional<stamp_place> stamp_;
    std::string scratch_;
};

}  // namespace ears
