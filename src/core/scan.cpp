#include "core/scan.h"

namespace ears {

bool matches_item_pattern(std::string_view name) {
    constexpr std::string_view extension = ".itm";
    if (name.size() < extension.size()) return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i]) return false;
    }
    return true;
}

namespace {

// The version of both programs, as the build gives it.
constexpr std::string_view EARS_VERSION_TEXT = EARS_VERSION;

}  // namespace

int run_program(system_interface& sys, int argc, const char* const* argv,
                std::string_view program_name, std::string_view usage_head, program_run run) {
    const std::string_view first = argc >= 2 && argv[1] != nullptr ? argv[1] : "";
    // A user asking for help or the version must never start a run, which
    // would write an output file wherever they happen to be.
    if (first == "--version") {
        std::string line(program_name);
        line += " ";
        line += EARS_VERSION_TEXT;
        line += "\n";
        sys.write_console(console_stream::output, line);
        return 0;
    }
    // "/?" is how a Windows user asks.
    if (first == "--help" || first == "/?" ||
        (first.size() >= 2 && first[0] == '-' &&
         (first[1] == '?' || first[1] == 'h' || first[1] == 'H'))) {
        const std::string program = argc >= 1 && argv[0] != nullptr ? argv[0] : "";
        std::string usage(usage_head);
        usage += "\nusage: " + program + "\n   or: " + program +
                 " -R (recursively works on subdirectories)\n\n";
        sys.write_console(console_stream::output, usage);
        return 0;
    }
    return run(sys);
}

bool confirm_overwrite(run_state& run, const std::string& path) {
    if (!run.note(run.sys.output_exists(path)).ok()) return false;
    run.print_error("\nears file exists: " + path + "\n");
    run.print_error("This will overwrite it.  Press CTRL-C to stop or ENTER to continue\n");
    run.sys.wait_for_enter();
    return true;
}

namespace {

// An item that exists but could not be read through a failure of the
// system: the ear is missing from the output, so the run says so and fails.
void report_unreadable(run_state& run, const std::string& name) {
    run.print_error("\n" + name + " could not be read\n");
    run.fail();
}

// The next entry that matches *.itm, in listing order. A listing that
// fails ends like one that is over, but the run says so and remembers it:
// the items it did not yield are missing.
bool next_item(directory_listing& listing, directory_entry& entry, run_state& run) {
    for (;;) {
        switch (listing.next(entry)) {
            case listing_step::entry:
                if (matches_item_pattern(entry.name)) return true;
                break;
            case listing_step::end: return false;
            case listing_step::failed: report_unreadable(run, "."); return false;
        }
    }
}

}  // namespace

void process_item_file(run_state& run, const directory_entry& entry, const row_writer& write_row) {
    item_open item = open_item_file(run.sys, entry);
    run.note_error(item.error);
    switch (item.status) {
        case item_status::opened: break;
        case item_status::missing: run.print_error("Problem locating file!\n"); return;
        case item_status::not_a_file: run.print_error("\n" + entry.shown() + " is not there\n"); return;
        case item_status::unreadable: report_unreadable(run, entry.shown()); return;
    }
    file_handle output = open_output_file(run, run.output_path);
    if (!output.is_open()) return;
    item_block block;
    const sys_result delivered = run.note(read_item_block(item.file, block));
    // An empty item gives no row and no message; a read that failed is no
    // empty item.
    if (!delivered.ok()) report_unreadable(run, entry.shown());
    else if (delivered.value > 0) write_row(run, block, entry.shown(), output);
    run.note(item.file.close());
    close_output_file(run, output, run.output_path);
}

std::unique_ptr<directory_listing> open_item_listing(run_state& run) {
    std::unique_ptr<directory_listing> listing = run.sys.list_directory();
    if (!listing) report_unreadable(run, ".");
    return listing;
}

std::unique_ptr<directory_listing> start_run(run_state& run, int& status) {
    std::unique_ptr<directory_listing> listing = open_item_listing(run);
    status = RUN_FAILED;
    if (!listing) return nullptr;
    if (!load_settings(run)) {
        status = RUN_BAD_SETTINGS;
        return nullptr;
    }
    status = RUN_DONE;
    return listing;
}

void scan_item_files(run_state& run, directory_listing& listing, const scan_steps& steps) {
    directory_entry entry;
    if (!next_item(listing, entry, run)) {
        run.print_output(steps.no_items_message);
        return;
    }
    if (steps.first && !steps.first()) return;

    run.print_error("Working on " + entry.shown() + "\n");
    process_item_file(run, entry, steps.write_row);
    while (next_item(listing, entry, run)) {
        if (steps.between && !steps.between()) return;
        run.print_error(entry.shown() + "\n");
        process_item_file(run, entry, steps.write_row);
    }
    if (steps.end) steps.end();
}

}  // namespace ears
