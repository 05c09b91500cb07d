#include "earlist/listing.h"

#include "core/run_start.h"
#include "core/scan.h"

namespace ears {

const char* const EARLIST_USAGE_HEAD =
    "\nThis program will create a ears_dir.txt file for you.\n"
    "It looks at each .itm file and takes the first 512 characters\n";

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
