#include "core/run_start.h"

#include "core/item_order.h"
#include "core/publishing.h"

namespace ears {

std::unique_ptr<directory_listing> open_item_listing(run_state& run) {
    std::unique_ptr<directory_listing> listing = run.sys.list_directory(CURRENT_FOLDER);
    if (!listing) run.fail_unreadable(COLLECTION_FOLDER);
    return listing;
}

std::unique_ptr<directory_listing> start_run(run_state& run, int& status) {
    std::unique_ptr<directory_listing> listing = open_item_listing(run);
    status = RUN_FAILED;
    if (!listing) return nullptr;
    settings_result loaded = load_settings(run.sys, &run.leases);
    if (!loaded.ok()) {
        run.note_error(loaded.error_number);
        run.print_error(loaded.message);
        status = loaded.system_failure ? RUN_FAILED : RUN_BAD_SETTINGS;
        return nullptr;
    }
    run.settings = std::move(loaded.settings);
    run.output_folder = std::move(loaded.output_folder);
    if (run.settings.order != item_order::directory) {
        listing = listing_in_order(run, *listing, run.settings.order);
        if (!listing) return nullptr;
    }
    // What an earlier run cut short left goes before anything is written.
    if (run.settings.from_file) remove_left_parts(run);
    status = RUN_DONE;
    return listing;
}

}  // namespace ears
