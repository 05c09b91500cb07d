#include "core/run_start.h"

#include "core/settings_file.h"

namespace ears {

std::unique_ptr<folder_entries> open_item_entries(run_record& run) {
    result<std::unique_ptr<folder_entries>> entries = run.sys.files.list_folder(CURRENT_FOLDER);
    if (entries.ok()) return entries.take();
    run.fail_unreadable(COLLECTION_FOLDER);
    return nullptr;
}

result<items_read, early_exit> start_run(run_state& run, bool count_items) {
    items_read items{open_item_entries(run), 0};
    if (!items.entries) return failure(early_exit{RUN_FAILED});
    result<loaded_settings, settings_error> loaded = load_settings(run.sys, &run.leases);
    if (!loaded.ok()) {
        const settings_error& error = loaded.error();
        run.print_error(settings_message(error));
        return failure(early_exit{error.system_error != 0 ? RUN_FAILED : RUN_BAD_SETTINGS});
    }
    run.settings = std::move(loaded->settings);
    run.destination = std::move(loaded->destination);
    if (run.settings.from_file) run.say_errors_in_words();
    if (run.settings.order != item_order::directory || count_items) {
        items = items_in_order(run, *items.entries, run.settings.order);
        if (!items.entries) return failure(early_exit{RUN_FAILED});
    }
    // One run at a time publishes into the folder, and what an earlier
    // run cut short left goes before anything is written.
    if (run.settings.from_file && !run.publication.begin(run, run.destination)) return failure(early_exit{RUN_FAILED});
    return items;
}

bool confirm_overwrite(run_record& run, const output_target& output) {
    // A link counts as there, whether or not it leads anywhere.
    if (!run.sys.files.describe_name(output.folder(), output.final_name()).ok()) return false;
    run.print_error("\nears file exists: " + output.shown() + "\n");
    run.print_error("This will overwrite it.  Press CTRL-C to stop or ENTER to continue\n");
    run.sys.console.wait_for_enter();
    return true;
}

}  // namespace ears
