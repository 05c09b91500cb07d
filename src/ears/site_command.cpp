#include "ears/site_command.h"

#include <optional>
#include <string>

#include "core/item_order.h"
#include "core/player_name.h"
#include "core/run_start.h"
#include "core/scan.h"
#include "earlist/listing.h"
#include "earpages/page_name.h"
#include "earpages/pages.h"
#include "earpages/site.h"

namespace ears {

namespace {

// The names of the outputs a site run makes: those of earpages and the
// listing.
bool is_whole_site_output(std::string_view name) { return is_site_output(name) || name == LISTING_PATH; }

// How many item files the directory lists: the total the progress line
// counts towards. Only looked for where a person watches.
int count_items(system_interface& sys) {
    const std::unique_ptr<directory_listing> listing = sys.files.list_directory(CURRENT_FOLDER);
    if (!listing) return 0;
    int items = 0;
    directory_entry entry;
    while (listing->next(entry) == listing_step::entry) items += matches_item_pattern(entry.name) ? 1 : 0;
    return items;
}

// The line that tells a person at a terminal how far the run is, at most
// every PROGRESS_EVERY_MS.
class progress_line {
public:
    progress_line(run_record& run, bool shown) : run_(run), shown_(shown) {
        if (shown_) total_ = count_items(run.sys);
    }

    void item_done(int ears) {
        ++items_;
        if (!shown_) return;
        const std::int64_t now = run_.sys.clock.monotonic_ms();
        if (said_ && now - last_ms_ < PROGRESS_EVERY_MS) return;
        said_ = true;
        last_ms_ = now;
        run_.show_progress("Reading items: " + std::to_string(items_) + " of " + std::to_string(total_) + ", " +
                           count_text(ears, "ear", "ears"));
    }

private:
    run_record& run_;
    bool shown_;
    int total_ = 0;
    int items_ = 0;
    bool said_ = false;
    std::int64_t last_ms_ = 0;
};

// Without ears.ini there is no site to make.
constexpr const char* NO_SETTINGS =
    "ears site: no ears.ini here\n"
    "Run it in the folder of your item files, beside an ears.ini that names your site's\n"
    "folder (output = FOLDER) and its owner; see ears.ini(5).\n";

}  // namespace

int run_site(system_interface& sys, const site_options& options) {
    page_run pages(sys);
    run_state& run = pages.run;
    run.set_voice(options.voice);
    run.site.set_program(".ears-", is_whole_site_output);
    if (!sys.files.describe_name(CURRENT_FOLDER, SETTINGS_PATH).ok()) {
        run.print_error(NO_SETTINGS);
        return RUN_BAD_SETTINGS;
    }
    result<std::unique_ptr<directory_listing>> started = start_run(run);
    if (!started.ok()) return started.error();
    const std::unique_ptr<directory_listing> items = started.take();
    if (!run.settings.from_file) {  // gone since it was looked for
        run.print_error(NO_SETTINGS);
        return RUN_BAD_SETTINGS;
    }
    // The site always has its way in.
    run.settings.index_page = true;

    output_target listing = run.output_to_publish(LISTING_PATH, placement::entrance);
    output_unit header;
    add_listing_header(header, run.settings, sys.clock.now());
    if (!write_unit(run, listing, header)) {
        run.site.abandon("the run failed");
        return RUN_FAILED;
    }

    progress_line progress(run, options.voice != console_voice::problems_only &&
                                    sys.console.is_terminal(console_stream::error));
    int listing_number = 1;
    scan_steps steps;
    // One decoding for both: the listing's line for every item, the page's
    // row for an ear.
    steps.write_row = [&](run_state& r, const item_block& block, const std::string& item_name, file_handle& page) {
        const ear_record ear = decode_ear_record(block, EARPAGES_CLASSES, r.settings.name_writing());
        output_unit line;
        add_owners_listing_line(line, r.settings, ear, item_name, listing_number++);
        write_unit(r, listing, line);
        if (!ear.is_ear) return false;
        r.tally.add(ear);
        output_unit row;
        add_ear_row(row, ear, r.ear_count);
        write_unit_to(r, r.output, page, row);
        return true;
    };
    steps.first = [&] { return pages.begin_first_page(); };
    steps.output_due_before = [&](const item_block& block) { return pages.page_due_before(block); };
    steps.begin_next_output = [&] { return pages.begin_next_page(); };
    steps.after_item = [&](bool) { progress.item_done(run.ears_listed()); };
    steps.end = [&] {
        pages.close_last_page();
        if (!run.settings.summary) return;
        output_unit summary;
        add_listing_summary(summary, run.tally, EARPAGES_CLASSES);
        write_unit(run, listing, summary);
    };
    steps.no_items_message = "";
    scan_item_files(run, *items, steps);
    run.clear_progress();
    finish_output(run, listing);

    if (const std::optional<std::string> why_not = pages.prepare_publication()) {
        run.site.abandon(*why_not);
        return run.exit_status();
    }
    if (options.dry_run) {
        std::string plan = "A run would publish in " + run.outputs.shown() + ":\n";
        for (const std::string& step : run.site.plan()) plan += "  " + step + "\n";
        if (options.voice != console_voice::problems_only) run.print_error(plan);
        run.site.abandon("a dry run");
        return run.exit_status();
    }
    const commit_outcome done = run.site.commit();
    if (!done.committed) return run.exit_status();
    run.conclude("Published " + pages.published_text(done, ", " + std::string(LISTING_PATH) + " and " +
                                                            std::string(INDEX_PAGE_NAME)));
    return run.exit_status();
}

}  // namespace ears
