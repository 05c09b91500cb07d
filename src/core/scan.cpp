#include "core/scan.h"

#include "core/folder_entries.h"
#include "core/item_file.h"
#include "core/item_names.h"
#include "core/opening.h"
#include "core/output_file.h"

namespace ears {

namespace {

// Takes one item file through the opens, the read and the sink.
row_outcome process_item_file(run_record& run, const directory_entry& entry, item_sink& sink) {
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
    output_target* per_item = sink.output_opened_per_item();
    file_handle opened;
    if (per_item != nullptr) {
        opened = open_output_file(run, *per_item);
        if (!opened.is_open()) return row_outcome::not_listed;
    }
    item_block block;
    const sys_result delivered = read_item_block(item.value(), block);
    // An empty item gives no row and no message; a read that failed is no
    // empty item.
    row_outcome outcome = row_outcome::not_listed;
    if (!delivered.ok()) run.fail_unreadable(entry.shown());
    else if (delivered.value() > 0) {
        const file_facts* facts = item->described();
        const file_facts none;
        outcome = sink.take({entry, block, facts != nullptr ? *facts : none}, per_item != nullptr ? &opened : nullptr);
    }
    (void)item->close();
    if (per_item != nullptr) close_output_file(run, opened, per_item->shown());
    return outcome;
}

}  // namespace

void scan_item_files(run_record& run, folder_entries& items, item_sink& sink, std::string_view no_items_message) {
    directory_entry entry;
    if (next_item(run, items, entry) != entry_step::entry) {
        run.print_output(no_items_message);
        return;
    }
    if (!sink.first_found()) return;
    run.say_item(entry.shown(), true);
    row_outcome outcome = process_item_file(run, entry, sink);
    sink.after_item(outcome == row_outcome::listed);
    // A run that can no longer publish anything has nothing left to do.
    while (outcome != row_outcome::run_ended && !run.stopped() &&
           next_item(run, items, entry) == entry_step::entry) {
        if (!sink.before_next(outcome == row_outcome::listed)) return;
        run.say_item(entry.shown(), false);
        outcome = process_item_file(run, entry, sink);
        sink.after_item(outcome == row_outcome::listed);
    }
    if (outcome == row_outcome::run_ended || run.stopped()) return;
    sink.end();
}

}  // namespace ears
