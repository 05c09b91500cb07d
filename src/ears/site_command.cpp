#include "ears/site_command.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/item_order.h"
#include "core/player_name.h"
#include "core/run_start.h"
#include "core/scan.h"
#include "earlist/listing.h"
#include "earpages/page_name.h"
#include "earpages/pages.h"
#include "earpages/site.h"
#include "ears/collection.h"
#include "ears/exports.h"
#include "ears/views.h"

namespace ears {

namespace {

// The names of the outputs a site run makes: those of earpages, the
// listing, the views' pages, the feed and the exports.
bool is_whole_site_output(std::string_view name) {
    view_page page;
    return is_site_output(name) || name == LISTING_PATH || name == FEED_NAME || name == CSV_NAME ||
           name == JSON_NAME || read_view_page_name(name, page);
}

// Writes one output of the site whole, as a part of the publication.
template <typename Fill>
void publish_output(run_state& run, const std::string& name, placement how, Fill fill) {
    output_target part = run.output_to_publish(name, how);
    output_unit unit;
    if (!fill(unit, part)) return;
    if (write_unit(run, part, unit)) finish_output(run, part);
}

// The views' pages and the feed, as parts of the publication; the views'
// pages and the feed that this run does not make leave the site with it.
void write_site_extras(run_state& run, const collection& ears, const std::vector<view>& views,
                       const newest_ears& newest, const std::string& navigation, const std::string& head_extra) {
    const owner_settings& owner = run.settings;
    std::map<std::string, int> pages_of_view;
    for (const view& v : views) {
        const int pages = pages_for(v.ears.size(), owner.per_page);
        pages_of_view[v.slug] = pages;
        for (int page = 1; page <= pages && !run.stopped(); ++page) {
            publish_output(run, view_page_name(v.slug, page), placement::page, [&](output_unit& unit, output_target&) {
                add_view_page(unit, owner, ears, v, page, navigation, head_extra);
                return true;
            });
        }
    }
    const bool feed = !owner.site_url.empty();
    if (feed) {
        publish_output(run, std::string(FEED_NAME), placement::entrance, [&](output_unit& unit, output_target&) {
            add_feed(unit, owner, newest, !views.empty());
            return true;
        });
    }
    // What an earlier run made and this one does not: the views' pages,
    // the last first, then the feed.
    const auto leaving = [&](std::string_view name) {
        view_page page;
        if (read_view_page_name(std::string(name), page) && page.page > pages_of_view[page.slug]) return page.page + 1;
        return !feed && name == FEED_NAME ? 1 : 0;
    };
    run.site.retire_leaving(leaving, [](std::string_view name) {
        return name == FEED_NAME ? placement::entrance : placement::page;
    });
}

// The collection as data, written as the items are read.
struct data_parts {
    output_target csv;
    output_target json;
    bool first = true;

    explicit data_parts(run_state& run)
        : csv(run.output_to_publish(std::string(CSV_NAME), placement::entrance)),
          json(run.output_to_publish(std::string(JSON_NAME), placement::entrance)) {
        write(run, add_csv_header, add_json_start);
    }
    void add(run_state& run, const ear_fields& ear) {
        write(run, [&](output_unit& unit) { add_csv_row(unit, ear); },
              [&](output_unit& unit) { add_json_row(unit, ear, first); });
        first = false;
    }
    void finish(run_state& run) {
        write(run, [](output_unit&) {}, add_json_end);
        finish_output(run, csv);
        finish_output(run, json);
    }

private:
    template <typename Csv, typename Json>
    void write(run_state& run, Csv csv_text, Json json_text) {
        output_unit unit;
        csv_text(unit);
        write_unit(run, csv, unit);
        unit.clear();
        json_text(unit);
        write_unit(run, json, unit);
    }
};

// How many item files the directory lists: the total the progress line
// counts towards. Only looked for where a person watches.
int count_items(system_interface& sys) {
    result<std::unique_ptr<directory_listing>> listing = sys.files.list_directory(CURRENT_FOLDER);
    if (!listing.ok()) return 0;
    int items = 0;
    directory_entry entry;
    while (listing.value()->next(entry) == listing_step::entry) items += matches_item_pattern(entry.name) ? 1 : 0;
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
    result<std::unique_ptr<directory_listing>, early_exit> started = start_run(run);
    if (!started.ok()) return started.error().status;
    const std::unique_ptr<directory_listing> items = started.take();
    if (!run.settings.from_file) {  // gone since it was looked for
        run.print_error(NO_SETTINGS);
        return RUN_BAD_SETTINGS;
    }
    // The site always has its way in.
    run.settings.index_page = true;
    const bool views_made = run.settings.views;
    const bool feed_made = !run.settings.site_url.empty();
    // Every page links the feed in its head; pages without views stay
    // those of earpages.
    const std::string head_extra = views_made && feed_made ? feed_link_line() : std::string();
    pages.head_extra = head_extra;
    collection ears;  // with views only: each ear stays in memory for them
    newest_ears newest;
    std::vector<view> views;
    std::string navigation;
    std::int64_t item_time = 0;

    output_target listing_file = run.output_to_publish(LISTING_PATH, placement::entrance);
    output_unit header;
    add_listing_header(header, run.settings, sys.clock.now());
    if (!write_unit(run, listing_file, header)) {
        run.site.abandon("the run failed");
        return RUN_FAILED;
    }
    data_parts data(run);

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
        write_unit(r, listing_file, line);
        if (!ear.is_ear) return false;
        r.tally.add(ear);
        ear_fields fields{r.ear_count, player_name_utf8(item_name), ear.name, ear.class_name, ear.level, item_time,
                          date_text(item_time)};
        data.add(r, fields);
        if (feed_made) newest.offer(fields);
        if (views_made) ears.add(ear, r.ear_count, fields.file, item_time);
        output_unit row;
        add_ear_row(row, ear, r.ear_count);
        write_unit_to(r, r.output, page, row);
        return true;
    };
    steps.first = [&] { return pages.begin_first_page(); };
    steps.output_due_before = [&](const item_block& block) { return pages.page_due_before(block); };
    steps.begin_next_output = [&] { return pages.begin_next_page(); };
    steps.item_opened = [&](std::int64_t modified) { item_time = modified; };
    steps.after_item = [&](bool) { progress.item_done(run.ears_listed()); };
    steps.end = [&] {
        // Now the views are known, and with them the line that leads there
        // from every page.
        if (views_made) {
            views = make_views(ears);
            navigation = navigation_line(views, ears.size());
            pages.navigation = navigation;
        }
        pages.close_last_page();
        if (!run.settings.summary) return;
        output_unit summary;
        add_listing_summary(summary, run.tally, EARPAGES_CLASSES);
        write_unit(run, listing_file, summary);
    };
    steps.no_items_message = "";
    scan_item_files(run, *items, steps);
    run.clear_progress();
    finish_output(run, listing_file);
    data.finish(run);

    std::optional<std::string> why_not = pages.prepare_publication();
    if (!why_not) {
        write_site_extras(run, ears, views, newest, navigation, head_extra);
        if (run.failed()) why_not = "the run failed";
    }
    if (why_not) {
        run.site.abandon(*why_not);
        return run.exit_status();
    }
    if (!feed_made) run.conclude("No feed made: a feed needs the site's own address, and ears.ini gives no site_url\n");
    if (options.dry_run) {
        std::string plan = "A run would publish in " + run.destination.shown() + ":\n";
        for (const std::string& step : run.site.plan()) plan += "  " + step + "\n";
        if (options.voice != console_voice::problems_only) run.print_error(plan);
        run.site.abandon("a dry run");
        return run.exit_status();
    }
    commit_outcome done = run.site.commit();
    if (!done.committed) return run.exit_status();
    // Old pages are pages, of the collection or of a view: an old feed is not.
    const std::string old_feed = run.destination.shown_path_of(std::string(FEED_NAME));
    done.retired.erase(std::remove(done.retired.begin(), done.retired.end(), old_feed), done.retired.end());
    std::string also = ", ";
    if (views_made) also += count_text(static_cast<int>(views.size()), "view", "views") + ", ";
    also += std::string(LISTING_PATH) + ", " + std::string(INDEX_PAGE_NAME) + ", ";
    if (feed_made) also += std::string(FEED_NAME) + ", ";
    also += std::string(CSV_NAME) + " and " + std::string(JSON_NAME);
    run.conclude("Published " + pages.published_text(done, also));
    return run.exit_status();
}

}  // namespace ears
