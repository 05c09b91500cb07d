#include "earlist/listing.h"

#include "core/run_start.h"
#include "core/scan.h"
#include "core/time_stamp.h"

namespace ears {

const char* const EARLIST_USAGE_HEAD =
    "\nThis program will create a ears_dir.txt file for you.\n"
    "It looks at each .itm file and takes the first 512 characters\n";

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
    unit.add_text(time_stamp_text(now));
    unit.add_text(RULE_LINE);
    unit.add_text("Number\tFilename:\t\tName:\t\t  Class:    Level:\n");
}

namespace {

// Fills a column with spaces, each its own text of the line (a short
// write tells them apart as it always has).
void add_padding(output_unit& line, std::size_t used, std::size_t width) {
    for (std::size_t i = used; i < width; ++i) line.add_text(" ");
}

}  // namespace

void add_listing_line(output_unit& line, const ear_record& ear, const std::string& item_name,
                      int number) {
    line.add_field(field::ear_count_string, std::to_string(number));
    line.add_text("\t");
    line.add_field(field::file_name, item_name);
    line.add_text("\t\t");
    line.add_field(field::offset_name, ear.name);
    add_padding(line, ear.name_width, NAME_COLUMN_WIDTH);
    line.add_field(field::offset_class, ear.class_name);
    add_padding(line, ear.class_name.size(), CLASS_COLUMN_WIDTH);
    line.add_field(field::offset_level, std::to_string(ear.level));
    line.add_text("\n");
    line.add_text(RULE_LINE);
}

const class_table& listing_classes(const owner_settings& owner) {
    // With settings the listing tells one story with the pages: it knows
    // every class they know. Without, it keeps the table it always had.
    return owner.from_file ? EARPAGES_CLASSES : EARLIST_CLASSES;
}

bool write_listing_line(run_state& run, const item_block& block, const std::string& item_name,
                        file_handle& opened) {
    // Every item is listed, ear or not.
    const ear_record ear = decode_ear_record(block, listing_classes(run.settings), run.settings.name_writing());
    if (ear.is_ear) run.tally.add(ear);
    output_unit line;
    add_owners_listing_line(line, run.settings, ear, item_name, run.ear_count);
    write_unit_to(run, run.output, opened, line);
    return true;
}

void add_owners_listing_line(output_unit& line, const owner_settings& owner, const ear_record& ear,
                             const std::string& item_name, int number) {
    // With settings the listing is UTF-8 as a whole: a file name that is
    // not (Linux allows any bytes) is read as a player's name is.
    if (owner.from_file) add_listing_line(line, ear, player_name_utf8(item_name), number);
    else add_listing_line(line, ear, item_name, number);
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

namespace {

// With settings, once the scan is over: the listing replaces the old one
// when the run did its whole job and found items to list; otherwise its
// part goes, and the old listing stays.
void publish_listing(run_state& run, bool found_items) {
    finish_output(run, run.output);
    if (const std::optional<std::string> why_not = why_nothing_published(found_items, run.failed())) {
        run.site.abandon(*why_not);
        return;
    }
    if (!run.site.commit().committed) return;
    run.conclude("Listed " + count_text(run.ears_listed(), "item", "items") + " in " +
                    run.output.shown() + "\n");
}

}  // namespace

int run_listing(system_interface& sys) {
    run_state run(sys);
    run.site.set_program(".earlist-", [](std::string_view name) { return name == LISTING_PATH; });
    result<std::unique_ptr<directory_listing>, early_exit> started = start_run(run);
    if (!started.ok()) return started.error().status;
    const std::unique_ptr<directory_listing> items = started.take();
    // With settings the old listing stays until the new one replaces it.
    run.output = run.output_to_publish(LISTING_PATH, placement::entrance);
    if (confirm_overwrite(run, run.output_named(LISTING_PATH))) run.remove_old_unless_publishing();

    output_unit header;
    add_listing_header(header, run.settings, run.sys.clock.now());
    if (!write_unit(run, run.output, header)) {
        if (run.output.publishing()) run.site.abandon("the run failed");
        return RUN_FAILED;
    }

    bool found_items = false;
    scan_steps steps;
    steps.write_row = write_listing_line;
    steps.first = [&found_items] { return found_items = true; };
    steps.no_items_message = "Can't find any .itm files in this directory!!\n";
    if (run.settings.from_file && run.settings.summary) {
        steps.end = [&run] {
            output_unit summary;
            add_listing_summary(summary, run.tally, listing_classes(run.settings));
            write_unit(run, run.output, summary);
        };
    }
    scan_item_files(run, *items, steps);
    if (run.output.publishing()) publish_listing(run, found_items);
    return run.exit_status();
}

}  // namespace ears
