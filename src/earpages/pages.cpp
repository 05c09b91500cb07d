#include "earpages/pages.h"

#include "core/run_start.h"
#include "core/scan.h"
#include "earpages/site.h"

namespace ears {

namespace {

// How many full pages waiting for their footers stay open; past them a
// page is opened again by its part's name for its footer.
constexpr std::size_t MAX_HELD_WAITING_PAGES = 64;

}  // namespace

const char* const EARPAGES_USAGE_HEAD =
    "\nThis program will create a ears_zek file for you.\n"
    "It looks at each *.itm file and takes the first 512 characters\n";

bool write_ear_row(run_state& run, const item_block& block, const std::string&, file_handle& page) {
    const ear_record ear = decode_ear_record(block, EARPAGES_CLASSES, run.settings.name_writing());
    if (!ear.is_ear) {
        run.narrate("\nNOT AN EAR! count=" + std::to_string(run.ear_count) + "\n");
        return false;
    }
    run.tally.add(ear);
    output_unit row;
    add_ear_row(row, ear, run.ear_count);
    write_unit_to(run, run.output, page, row);
    return true;
}

bool write_page_header(run_state& run, int page_count, const std::string& name, std::string_view head_extra) {
    run.output = run.output_to_publish(name, placement::page);
    run.remove_old_unless_publishing();
    run.narrate("Opening " + run.output.shown() + "\n");
    output_unit header;
    add_page_header(header, run.settings, page_count, run.sys.clock.now(), head_extra);
    return write_unit(run, run.output, header);
}

void say_closing(run_state& run) { run.narrate("Closing " + run.output.shown() + "\n"); }

bool write_page_footer(run_state& run, int page, bool page_follows) {
    const std::string name = run.output.final_name();
    say_closing(run);
    output_unit footer;
    add_page_footer(footer, run.settings, page, name, page_follows);
    return write_unit(run, run.output, footer);
}

namespace {

// The footer of a page made with settings, once all `pages_in_all` pages
// are known: their numbers, and on the last page the summary. It is the
// page's last unit.
bool write_site_footer(run_state& run, output_target& page_target, int page, int pages_in_all,
                       bool page_follows, std::string_view navigation) {
    output_unit footer;
    const bool summed = !page_follows && run.settings.summary;
    add_page_footer(footer, run.settings, page, page_target.final_name(), page_follows, pages_in_all,
                    summed ? &run.tally : nullptr, navigation);
    const bool written = write_unit(run, page_target, footer);
    finish_output(run, page_target);
    return written;
}

}  // namespace

page_run::page_run(system_interface& sys) : run(sys) { run.site.set_program(".earpages-", is_site_output); }

bool page_run::begin_first_page() {
    first_page_begun_ = true;
    return write_page_header(run, page_count, page_file_name(1), head_extra);
}

bool page_run::begin_next_page() {
    if (run.settings.from_file) {
        // Its footer waits until the number of pages is known. Its part
        // stays open, but only so many: a collection of any size must not
        // run out of descriptors.
        say_closing(run);
        if (full_pages_.size() >= MAX_HELD_WAITING_PAGES) set_part_aside(run, run.output);
        else flush_part(run, run.output);
        full_pages_.push_back(std::move(run.output));
    } else if (!write_page_footer(run, page_count, true)) {
        return false;
    }
    ++page_count;
    // Begun once for this ear: should its row fail, the next ear goes on
    // the same page.
    page_begun_at_ = run.ear_count;
    return write_page_header(run, page_count, page_file_name(page_count), head_extra);
}

bool page_run::page_full() const {
    const int ears_listed = run.ears_listed();
    return ears_listed > 0 && ears_listed % run.settings.per_page == 0 && page_begun_at_ != run.ear_count;
}

bool page_run::page_due_after(bool listed) const {
    return !run.settings.from_file && listed && page_full();
}

bool page_run::page_due_before(const item_block& block) const {
    return run.settings.from_file && page_full() && is_ear_block(block);
}

void page_run::close_last_page() {
    if (!run.settings.from_file) {
        (void)write_page_footer(run, page_count, false);
        return;
    }
    for (std::size_t i = 0; i < full_pages_.size(); ++i) {
        const int page = static_cast<int>(i) + 1;
        (void)write_site_footer(run, full_pages_[i], page, page_count, true, navigation);
    }
    say_closing(run);
    last_footer_written_ = write_site_footer(run, run.output, page_count, page_count, false, navigation);
}

std::optional<std::string> page_run::prepare_publication() {
    if (!first_page_begun_ && !run.failed()) return why_nothing_published(false, false);
    // Only a run that did its whole job may stand for the collection: one
    // that missed an ear, or could not write a page, leaves the published
    // site as it was. The way into the site goes up last, once page 1 is
    // there; the pictures the pages show first.
    const auto whole = [this] { return last_footer_written_ && !run.failed(); };
    if (whole() && run.settings.index_page) {
        output_target index = run.output_to_publish(std::string(INDEX_PAGE_NAME), placement::entrance);
        output_unit unit;
        add_index_page(unit, run.settings);
        if (write_unit(run, index, unit)) finish_output(run, index);
    }
    if (whole()) write_missing_pictures(run);
    if (whole()) retire_pages_after(run.site, page_count);
    for (output_target& page : full_pages_) page.let_go();
    run.output.let_go();
    return why_nothing_published(true, !whole());
}

std::string page_run::published_text(const commit_outcome& done, std::string_view also) const {
    return count_text(page_count, "page", "pages") + " of " + count_text(run.ears_listed(), "ear", "ears") +
           std::string(also) + " in " + run.destination.shown() + "; " +
           count_text(static_cast<int>(done.retired.size()), "old page", "old pages") + " removed, " +
           count_text(done.pictures_placed, "picture", "pictures") + " added\n";
}

void page_run::publish() {
    if (const std::optional<std::string> why_not = prepare_publication()) {
        run.site.abandon(*why_not);
        return;
    }
    const commit_outcome done = run.site.commit();
    if (!done.committed) return;
    for (const std::string& page : done.retired) run.narrate("Removed " + page + "\n");
    // What the run made, in one line after the many of the items.
    run.conclude(published_text(done));
}

int run_pages(system_interface& sys) {
    page_run pages(sys);
    run_state& run = pages.run;
    result<std::unique_ptr<directory_listing>, early_exit> started = start_run(run);
    if (!started.ok()) return started.error().status;
    const std::unique_ptr<directory_listing> items = started.take();
    run.narrate("Starting page_count is " + std::to_string(pages.page_count) +
                    ", ear_count is " + std::to_string(run.ear_count) + "\n");
    confirm_overwrite(run, run.output_named(page_file_name(1)));

    scan_steps steps;
    steps.write_row = write_ear_row;
    steps.first = [&] { return pages.begin_first_page(); };
    steps.between = [&](bool listed) { return !pages.page_due_after(listed) || pages.begin_next_page(); };
    steps.output_due_before = [&](const item_block& block) { return pages.page_due_before(block); };
    steps.begin_next_output = [&] { return pages.begin_next_page(); };
    steps.end = [&] { pages.close_last_page(); };
    steps.no_items_message = "Can't find any *.itm files in this directory!!\n";
    scan_item_files(run, *items, steps);
    if (run.settings.from_file) pages.publish();
    return run.exit_status();
}

}  // namespace ears
