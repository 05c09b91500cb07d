#include "core/scan.h"

#include "core/folder_listing.h"
#include "core/item_order.h"
#include "core/opening.h"

namespace ears {

namespace {

// The next entry that matches *.itm, in listing order. A listing that
// fails ends like one that is over, but the run says so and remembers it:
// the items it did not yield are missing.
bool next_item(directory_listing& listing, directory_entry& entry, run_record& run) {
    while (next_listed(run, listing, COLLECTION_FOLDER, entry) == listing_step::entry) {
        if (matches_item_pattern(entry.name)) return true;
    }
    return false;
}

// The row of a read block, in the output the run has for it: when the
// steps say the next output is due, the one before is closed and the next
// begun and opened first. `opened` is the output as this item opened it,
// when the run holds no descriptor of its own for it.
row_outcome write_row_of(run_state& run, const item_block& block, const std::string& item_name,
                         file_handle& opened, const scan_steps& steps) {
    if (steps.output_due_before && steps.output_due_before(block)) {
        close_output_file(run, opened, run.output.shown());
        if (!steps.begin_next_output()) return row_outcome::run_ended;
        if (!run.output.writer().is_open()) {
            opened = open_output_file(run, run.output);
            // An output that cannot be opened for this row costs this item
            // alone: the creation failure is said, and the run goes on.
            if (!opened.is_open()) return row_outcome::not_listed;
        }
    }
    file_handle& output = run.output.writer().is_open() ? run.output.writer() : opened;
    return steps.write_row(run, block, item_name, output) ? row_outcome::listed
                                                          : row_outcome::not_listed;
}

}  // namespace

row_outcome process_item_file(run_state& run, const directory_entry& entry, const scan_steps& steps) {
    result<file_handle> item = open_for_reading(run.sys, entry, CURRENT_FOLDER, &run.leases);
    switch (item_status_of(item)) {
        case item_status::opened: break;
        case item_status::missing:
            run.narrate("Problem locating file!\n");
            if (!run.narrating()) run.print_error("\n" + entry.shown() + " could not be found\n");
            return row_outcome::not_listed;
        case item_status::refused:
            run.print_error("\n" + entry.shown() + " is not there\n");
            return row_outcome::not_listed;
        case item_status::system_failed: run.fail_unreadable(entry.shown()); return row_outcome::not_listed;
    }
    if (steps.item_opened) {
        const file_facts* facts = item->described();
        steps.item_opened(facts != nullptr ? facts->modified_since_1970 : 0);
    }
    // A part the run holds takes the row through its own descriptor; any
    // other output is opened for this item's row alone.
    file_handle opened;
    if (!run.output.writer().is_open()) {
        opened = open_output_file(run, run.output);
        if (!opened.is_open()) return row_outcome::not_listed;
    }
    item_block block;
    const sys_result delivered = read_item_block(item.value(), block);
    // An empty item gives no row and no message; a read that failed is no
    // empty item.
    row_outcome outcome = row_outcome::not_listed;
    if (!delivered.ok()) run.fail_unreadable(entry.shown());
    else if (delivered.value() > 0) outcome = write_row_of(run, block, entry.shown(), opened, steps);
    // The number is taken, whether or not the row's writes succeeded.
    if (outcome == row_outcome::listed) ++run.ear_count;
    (void)item->close();
    close_output_file(run, opened, run.output.shown());
    return outcome;
}

namespace {

void scan_items(run_state& run, directory_listing& listing, const scan_steps& steps) {
    directory_entry entry;
    if (!next_item(listing, entry, run)) {
        run.print_output(steps.no_items_message);
        return;
    }
    if (steps.first && !steps.first()) return;

    run.say_item(entry.shown(), true);
    row_outcome outcome = process_item_file(run, entry, steps);
    if (steps.after_item) steps.after_item(outcome == row_outcome::listed);
    // A run that can no longer publish anything has nothing left to do.
    while (outcome != row_outcome::run_ended && !run.stopped() && next_item(listing, entry, run)) {
        if (steps.between && !steps.between(outcome == row_outcome::listed)) return;
        run.say_item(entry.shown(), false);
        outcome = process_item_file(run, entry, steps);
        if (steps.after_item) steps.after_item(outcome == row_outcome::listed);
    }
    if (outcome == row_outcome::run_ended || run.stopped()) return;
    if (steps.end) steps.end();
}

}  // namespace

void scan_item_files(run_state& run, directory_listing& listing, const scan_steps& steps) {
    scan_items(run, listing, steps);
    // The last unit is written: the output's file need not be held.
    run.output.let_go_of_file();
}

}  // namespace ears
