// Feeds arbitrary bytes as an item file through the text-mode read, the
// decode and both row writers, and checks what must hold for any input.
// The same bytes also make a unit of texts and fields whose one write stops
// at a point they choose, checked against separate writes of its pieces.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/item_file.h"
#include "core/opening.h"
#include "core/output_file.h"
#include "core/player_name.h"
#include "memory_system.h"
#include "model/ear.h"
#include "render/escape.h"
#include "render/listing_text.h"
#include "render/page_text.h"

namespace {

using ears_test::memory_system;

void check(bool condition) {
    if (!condition) std::abort();
}

// Every LF of a stored unit is the second byte of a CR LF pair.
void check_line_ends(std::string_view stored) {
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\n') check(i > 0 && stored[i - 1] == '\r');
    }
}

void check_item(const std::string& bytes) {
    memory_system sys;
    sys.add_file("fuzz.itm", bytes);
    ears::result<ears::file_handle> item = ears::open_for_reading(sys, {"fuzz.itm", ears::entry_kind::regular, {}});
    ears::item_block block;
    const long delivered = ears::read_item_block(item.value(), block).value();
    const std::size_t raw = std::min<std::size_t>(bytes.size(), ears::ITEM_BLOCK_SIZE);
    check(delivered >= 0 && delivered <= ears::ITEM_BLOCK_SIZE);
    check(static_cast<std::size_t>(delivered) <= raw);
    // Past the raw bytes the block stays zero-filled.
    for (std::size_t i = raw; i < sizeof block.bytes; ++i) check(block.bytes[i] == 0);
    if (delivered == 0) return;

    ears::ear_decoder as_stored(ears::EARPAGES_CLASSES, ears::name_text::as_stored);
    ears::ear ear = as_stored.decode_ear_record(block, "fuzz.itm");
    const auto* begin = reinterpret_cast<const char*>(block.bytes);
    check(ear.name.size() <= ears::ITEM_BLOCK_SIZE - ears::OFFSET_NAME);
    check(ear.name.compare(0, ear.name.size(), begin + ears::OFFSET_NAME, ear.name.size()) == 0);
    check(ear.name_width == ear.name.size());
    // As UTF-8 the name is valid UTF-8, and one character per byte stored
    // unless it was UTF-8 already.
    ears::ear_decoder as_utf8(ears::EARPAGES_CLASSES, ears::name_text::utf8);
    const ears::ear utf8 = as_utf8.decode_ear_record(block, "fuzz.itm");
    check(ears::is_utf8(utf8.name));
    check(utf8.name == ear.name ? ears::is_utf8(ear.name) : utf8.name_width == ear.name.size());
    check(ear.level >= -128 && ear.level <= 127);

    ears::output_unit unit;
    ear.number = 1;
    ears::add_listing_line(unit, ear);
    check_line_ends(unit.bytes());
    unit.clear();

    ear.number = 2;
    const ears::owner_settings classic;  // no ears.ini: the bytes as they have always been
    if (ear.is_ear) ears::add_ear_row(unit, classic, ear);
    check_line_ends(unit.bytes());
    std::string escaped;
    ears::add_html_escaped(escaped, ear.name);
    check(escaped.find_first_of("<>\"") == std::string::npos);
    for (std::size_t amp = escaped.find('&'); amp != std::string::npos;
         amp = escaped.find('&', amp + 1)) {
        const std::string_view rest(escaped.c_str() + amp);
        check(rest.rfind("&amp;", 0) == 0 || rest.rfind("&lt;", 0) == 0 ||
              rest.rfind("&gt;", 0) == 0 || rest.rfind("&quot;", 0) == 0);
    }
    if (ear.is_ear) {
        // The name stands, escaped and with its line ends stored as CR LF, in
        // its cell and in the picture's ALT text.
        std::string stored;
        ears::add_text_mode(stored, escaped);
        const std::string_view row = unit.bytes();
        check(row.find("<TD>&nbsp;</TD><TD>" + stored + "</TD>") != std::string::npos);
        check(row.find("ALT=\"EAR OF " + stored + "  LEVEL : ") != std::string::npos);
    }
}

struct piece {
    std::string data;
    bool is_field;
    ears::field which;
};

// The unit's pieces: the bytes split at every zero byte; a piece whose first
// byte is odd is a field.
std::vector<piece> pieces_of(const std::string& bytes) {
    std::vector<piece> pieces;
    std::size_t start = 0;
    while (start <= bytes.size() && pieces.size() < 40) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string data = bytes.substr(start, end - start);
        const unsigned first = data.empty() ? 0u : static_cast<unsigned char>(data[0]);
        pieces.push_back({data, (first & 1u) != 0, static_cast<ears::field>(first % 6)});
        start = end + 1;
    }
    return pieces;
}

// One write of the whole unit stores `room` bytes and the disk is full
// after it. The file and the console must be what separate writes of the
// pieces on a disk with `room` bytes free would have left.
void check_short_write(const std::string& bytes) {
    const std::vector<piece> pieces = pieces_of(bytes);
    ears::output_unit unit;
    for (const piece& p : pieces) {
        if (p.is_field) unit.add_field(p.which, p.data);
        else unit.add_text(p.data);
    }
    const std::string whole(unit.bytes());
    std::size_t mix = 0;
    for (const char c : bytes) mix = mix * 31 + static_cast<unsigned char>(c);
    const std::size_t room = mix % (whole.size() + 1);

    // The model: each piece written on its own.
    std::string model_file, model_err;
    bool model_failed = false;
    bool text_said = false;  // a short text is said once a unit
    std::size_t free = room;
    for (const piece& p : pieces) {
        std::string stored;
        ears::add_text_mode(stored, p.data);
        const std::size_t n = std::min(free, stored.size());
        model_file += stored.substr(0, n);
        free -= n;
        if (n == stored.size()) continue;
        model_failed = true;
        if (!p.is_field && text_said) continue;
        text_said = text_said || !p.is_field;
        const std::string what = p.is_field ? std::string(ears::field_message_name(p.which)) : "text";
        // The disk's own error, learnt by writing the rest once more where
        // a write stored only part.
        model_err += "\nError! writing " + what + " to p.htm\nerrno = " +
                     std::to_string(ears_test::ERROR_NO_SPACE) + "\n";
    }

    memory_system sys;
    ears::run_record run(sys);
    ears::output_target output("p.htm", ears::CURRENT_FOLDER, "", false);
    ears::file_handle page = ears::open_output_file(run, output);
    sys.fail({ears_test::call_kind::write, "", 1, ears_test::ERROR_NO_SPACE, room});
    for (int call = 2; call <= static_cast<int>(pieces.size()) + 2; ++call)
        sys.fail({ears_test::call_kind::write, "", call, ears_test::ERROR_NO_SPACE, 0});
    write_unit_to_file(run, page, "p.htm", unit);
    check(sys.at("p.htm").content == model_file);
    check(sys.err == model_err);
    check(run.failed() == model_failed);
    // No byte is written twice: one write of the whole, the rest once more
    // when it stored part, then at most one for each piece.
    check(sys.calls_of(ears_test::call_kind::write) <= static_cast<int>(pieces.size()) + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    check_item(bytes);
    check_short_write(bytes);
    return 0;
}
