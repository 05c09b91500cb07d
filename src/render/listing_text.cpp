#include "render/listing_text.h"

#include "core/time_stamp.h"
#include "render/escape.h"

namespace ears {

void add_listing_header(output_unit& unit, const owner_settings& owner, const local_time& now) {
    // With settings the listing is UTF-8, and begins with the byte-order
    // mark that says so: a web server that names no character set for a
    // text file leaves the browser guessing otherwise.
    if (owner.from_file) unit.add_text(UTF8_BYTE_ORDER_MARK);
    unit.add_text(owner.owner);
    unit.add_text("'s Trophyroll\n");
    unit.add_text("This is the complete list of ears that ");
    unit.add_text(owner.listing_owner);
    unit.add_text(" has\n");
    unit.add_text("collected on ");
    unit.add_text(owner.service);
    unit.add_text("\nLast updated on ");
    unit.add_stamp(time_stamp_text(now));
    unit.add_text(RULE_LINE);
    unit.add_text("Number\tFilename:\t\tName:\t\t  Class:    Level:\n");
}

namespace {

// Fills a column with spaces, each its own text of the line (a short
// write tells them apart as it always has).
void add_padding(output_unit& line, std::size_t used, std::size_t width) {
    if (used < width) line.add_spaces(width - used);
}

}  // namespace

void add_listing_line(output_unit& line, const ear& listed) {
    std::string number;
    add_number(number, listed.number);
    line.add_field(field::ear_count_string, number);
    line.add_text("\t");
    line.add_field(field::file_name, listed.file);
    line.add_text("\t\t");
    line.add_field(field::offset_name, listed.name);
    add_padding(line, listed.name_width, NAME_COLUMN_WIDTH);
    line.add_field(field::offset_class, listed.class_name());
    add_padding(line, listed.class_name().size(), CLASS_COLUMN_WIDTH);
    std::string level;
    add_number(level, listed.level);
    line.add_field(field::offset_level, level);
    line.add_text("\n");
    line.add_text(RULE_LINE);
}

const class_table& listing_classes(const owner_settings& owner) {
    // With settings the listing tells one story with the pages: it knows
    // every class they know. Without, it keeps the table it always had.
    return owner.from_file ? EARPAGES_CLASSES : EARLIST_CLASSES;
}

void add_listing_summary(output_unit& unit, const ear_tally& tally, const class_table& classes) {
    unit.add_text(tally_counts_text(tally, classes));
    unit.add_text("\n");
    if (tally.has_highest) {
        unit.add_text(tally_level_text(tally));
        unit.add_text(", ");
        unit.add_text(tally.highest_name);
        unit.add_text("\n");
    }
}

}  // namespace ears
