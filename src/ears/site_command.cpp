#include "ears/site_command.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/run_start.h"
#include "core/scan.h"
#include "core/settings.h"
#include "ears/site_parts.h"
#include "model/collection.h"
#include "model/views.h"
#include "model/ear.h"
#include "model/ear_tally.h"
#include "model/site_names.h"
#include "render/feed.h"
#include "render/style_sheet.h"
#include "render/view_text.h"
#include "site/listing_output.h"
#include "render/page_text.h"
#include "site/outputs.h"
#include "site/page_output.h"

namespace ears {

namespace {

// The line that tells a person at a terminal how far the run is, at most
// every PROGRESS_EVERY_MS.
class progress_line {
public:
    progress_line(run_record& run, bool shown, std::size_t total) : run_(run), shown_(shown), total_(total) {}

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
    std::size_t total_;
    int items_ = 0;
    bool said_ = false;
    std::int64_t last_ms_ = 0;
};

// Each item decoded once for every output that shows it: the listing's
// line for every item; for an ear, the page's row, the data's rows, and
// what the views and the feed keep.
class site_sink final : public item_sink {
public:
    site_sink(run_state& run, listing_output& listing, page_output& pages, data_parts& data, progress_line& progress)
        : run_(run),
          listing_(listing),
          pages_(pages),
          data_(data),
          progress_(progress),
          decoder_(EARPAGES_CLASSES, run.settings.name_writing()),
          newest_(FEED_EARS) {}

    bool first_found() override { return pages_.begin_first_page(); }
    row_outcome take(const item_read& item, file_handle*) override {
        const collected_time collected{item.facts.modified_since_1970, item.facts.modified_nanoseconds};
        ear item_ear = decoder_.decode_ear_record(item.block, item.entry.shown(), collected);
        listing_.write_listing_line(item_ear, nullptr);
        if (!item_ear.is_ear) return row_outcome::not_listed;
        tally_.add(item_ear);
        const row_outcome outcome = pages_.write_ear_row(item_ear, nullptr);
        if (outcome != row_outcome::listed) return outcome;
        // The number the pages gave it, which the data and the views show.
        item_ear.number = pages_.ears_listed();
        data_.add(item_ear);
        if (run_.settings.views) ears_.add(item_ear);
        else if (feed_made()) newest_.offer(item_ear);
        return outcome;
    }
    void after_item(bool) override { progress_.item_done(pages_.ears_listed()); }
    void end() override {
        // Now the views are known, and with them the line that leads there
        // from every page.
        if (run_.settings.views) {
            views_ = site_views(ears_);
            pages_.navigation = navigation_lines(views_, ears_.size(), PAGES_ENTRY, feed_made());
        }
        pages_.close_last_page(tally_);
        if (run_.settings.summary) listing_.add_summary(tally_);
    }

    bool feed_made() const { return !run_.settings.site_url.empty(); }
    const ear_tally& tally() const { return tally_; }
    const collection& ears() const { return ears_; }
    const std::vector<view>& views() const { return views_; }
    collection newest() const { return run_.settings.views ? ear_collection_newest() : newest_.newest(); }

private:
    // With views, the feed's ears are the newest view's first.
    collection ear_collection_newest() const {
        collection newest;
        const ear_order order = newest_first(ears_);
        for (std::size_t i = 0; i < order.size() && i < FEED_EARS; ++i) newest.add(ears_.at(order[i]));
        return newest;
    }

    run_state& run_;
    listing_output& listing_;
    page_output& pages_;
    data_parts& data_;
    progress_line& progress_;
    ear_decoder decoder_;
    ear_tally tally_;
    collection ears_;  // with views only: each ear stays in memory for them
    newest_ears newest_;
    std::vector<view> views_;
};

// Without ears.ini there is no site to make.
constexpr const char* NO_SETTINGS =
    "ears site: no ears.ini here\n"
    "Run it in the folder of your item files, beside an ears.ini that names your site's\n"
    "folder (output = FOLDER) and its owner; see ears.ini(5).\n";

// "Published 2 pages of 270 ears, 8 views, ...": what a commit of the
// whole site published.
std::string published_line(const run_state& run, const page_output& pages, std::size_t views,
                           commit_outcome done) {
    // Old pages are pages, of the collection or of a view: an old feed is not.
    std::vector<std::string>& retired = done.retired;
    const std::string old_feed = run.destination.shown_path_of(std::string(FEED_NAME));
    retired.erase(std::remove(retired.begin(), retired.end(), old_feed), retired.end());
    std::string also = ", ";
    if (run.settings.views) also += count_text(static_cast<int>(views), "view", "views") + ", ";
    also += std::string(LISTING_NAME) + ", " + std::string(INDEX_PAGE_NAME) + ", ";
    if (!run.settings.site_url.empty()) also += std::string(FEED_NAME) + ", ";
    also += std::string(CSV_NAME) + ", " + std::string(JSON_NAME) + " and " + std::string(STYLE_SHEET_NAME);
    return "Published " + pages.published_text(done, also);
}

// "Rebuilt: 3 pages of 412 ears; 2 files replaced, 1 new, 25 unchanged":
// what a rebuild of the preview changed.
std::string rebuilt_line(const page_output& pages, const commit_outcome& done) {
    return "Rebuilt: " + count_text(pages.pages(), "page", "pages") + " of " +
           count_text(pages.ears_listed(), "ear", "ears") + "; " +
           count_text(done.replaced, "file", "files") + " replaced, " + std::to_string(done.added) + " new, " +
           std::to_string(static_cast<int>(done.retired.size())) + " removed, " + std::to_string(done.unchanged) +
           " unchanged\n";
}

// The folder the run publishes into, held a second time for a preview, and
// the stylesheet that ears.ini names.
void report_to_preview(run_state& run, site_report& report) {
    const sys_result again = run.sys.files.open_folder_step(run.destination.id(), ".");
    if (!again.ok()) return;
    report.folder = std::make_shared<const output_folder>(
        run.destination.shown(), folder_handle(run.sys.files, static_cast<folder_id>(again.value())));
    report.style_file = run.settings.style_file;
}

// The site made from the items and published in one run: the settings
// read, every item read once into every output, the outputs that follow
// from all of them made, and the publication committed.
int make_site(run_state& run, const site_options& options, bool progress_shown) {
    system_interface& sys = run.sys;
    result<items_read, early_exit> started = start_run(run, progress_shown);
    if (!started.ok()) return started.error().status;
    const items_read items = started.take();
    if (!run.settings.from_file) {  // gone since it was looked for
        run.print_error(NO_SETTINGS);
        return RUN_BAD_SETTINGS;
    }
    if (options.report != nullptr) report_to_preview(run, *options.report);
    // The site always has its way in.
    run.settings.index_page = true;
    const bool feed_made = !run.settings.site_url.empty();
    page_output pages(run);
    // With views, every page links the feed in its head and the site's
    // stylesheet, and is written once the views are known, with the lines
    // that lead to them above its table. Pages without views stay those
    // of earpages.
    if (run.settings.views) {
        pages.head_extra = (feed_made ? feed_link_line() : std::string()) + style_link_line();
        pages.hold_rows();
    }
    pages.site_look = true;
    listing_output listing(run);
    if (!listing.write_listing_header(sys.clock.now())) {
        run.publication.abandon(nothing_published::run_failed);
        return RUN_FAILED;
    }
    data_parts data(run);
    progress_line progress(run, progress_shown, items.count);
    site_sink sink(run, listing, pages, data, progress);
    scan_item_files(run, *items.entries, sink, "");
    run.clear_progress();
    listing.finish();
    data.finish();

    const bool found_items = pages.first_page_begun();
    if (found_items && run.settings.views && !run.failed() && !run.stopped())
        pages.write_held_pages(sink.ears(), sink.tally());
    if (found_items && pages.whole()) {
        write_style_sheet(run);
        pages.complete(sink.tally());
        write_views_and_feed(run, sink.ears(), sink.views(), sink.newest(), pages.head_extra);
    }
    // Said once: not again at every rebuild of a preview.
    if (!feed_made && found_items && !run.failed() && !options.rebuild)
        run.conclude("No feed made: a feed needs the site's own address, and ears.ini gives no site_url\n");
    const publish_outcome done = run.publication.publish(run, found_items);
    if (done.ok())
        run.conclude(options.rebuild ? rebuilt_line(pages, done.value())
                                     : published_line(run, pages, sink.views().size(), done.value()));
    return run.exit_status();
}

}  // namespace

int run_site(system_interface& sys, const site_options& options) {
    run_state run(sys);
    run.set_voice(options.voice);
    run.publication.set_program(".ears-", is_site_output, STAND_IN_PAGE);
    if (options.dry_run) run.publication.set_dry_run();
    // A rerun replaces only what changed: an upload then moves only that.
    run.publication.keep_unchanged_files();
    // A lookup that fails otherwise than by finding nothing is no proof
    // that there is no file: the settings' own reading says why it failed.
    const result<name_facts> settings_file = sys.files.describe_name(CURRENT_FOLDER, SETTINGS_PATH);
    if (!settings_file.ok() && name_is_gone(settings_file.error())) {
        run.print_error(NO_SETTINGS);
        return RUN_BAD_SETTINGS;
    }
    const bool progress_shown =
        options.voice != console_voice::problems_only && sys.console.is_terminal(console_stream::error);
    return make_site(run, options, progress_shown);
}

}  // namespace ears
