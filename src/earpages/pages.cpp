/*
 * Runs earpages: after the start, page_output holds the pages and pages_sink writes a row per ear
 * into them while tallying. Without settings, new pages begin as they fill and the run ends after
 * the scan. With settings the scan never begins a new page, the pages are completed when whole,
 * and the publication is published, with each retired page narrated.
 */
#include "earpages/pages.h"

#include <string>

#include "core/run_start.h"
#include "core/scan.h"
#include "model/ear.h"
#include "model/ear_tally.h"
#include "model/site_names.h"
#include "render/page_text.h"
#include "site/outputs.h"
#include "site/page_output.h"

namespace ears {

const char* const EARPAGES_USAGE_HEAD =
    "\nThis program will create a ears_zek file for you.\n"
    "It looks at each *.itm file and takes the first 512 characters\n";

namespace {

// A row for each ear, a console note for any other item.
class pages_sink final : public item_sink {
public:
    pages_sink(run_state& run, page_output& pages)
        : run_(run), pages_(pages), decoder_(EARPAGES_CLASSES, run.settings.name_writing()) {}

    bool first_found() override { return pages_.begin_first_page(); }
    // With settings this is always true, and begin_page_if_full is never called.
    bool before_next(bool listed) override { return run_.settings.from_file || pages_.begin_page_if_full(listed); }
    output_target* output_opened_per_item() override { return run_.settings.from_file ? nullptr : pages_.page(); }
    // A non-ear is only narrated, with the ear count so far; it is neither tallied nor written.
    row_outcome take(const item_read& item, file_handle* opened) override {
        const ear item_ear = decoder_.decode_ear_record(item.block, item.entry.shown());
        if (!item_ear.is_ear) {
            run_.narrate("\nNOT AN EAR! count=" + std::to_string(pages_.ear_count()) + "\n");
            return row_outcome::not_listed;
        }
        tally_.add(item_ear);
        return pages_.write_ear_row(item_ear, opened);
    }
    void end() override { pages_.close_last_page(tally_); }

    const ear_tally& tally() const { return tally_; }

private:
    run_state& run_;
    page_output& pages_;
    ear_decoder decoder_;
    ear_tally tally_;
};

}  // namespace

int run_pages(system_interface& sys) {
    run_state run(sys);
    run.publication.set_program(".earpages-", is_pages_output, STAND_IN_PAGE);
    result<items_read, early_exit> started = start_run(run);
    if (!started.ok()) return started.error().status;
    const items_read items = started.take();
    page_output pages(run);
    run.narrate("Starting page_count is " + std::to_string(pages.pages()) + ", ear_count is " +
                std::to_string(pages.ear_count()) + "\n");
    // Unlike earlist, the answer is not used, and no old page is removed here.
    confirm_overwrite(run, run.output_named(page_file_name(1)));
    pages_sink sink(run, pages);
    scan_item_files(run, *items.entries, sink, "Can't find any *.itm files in this directory!!\n");
    // Without settings the run ends here: nothing is completed or published.
    if (!run.settings.from_file) return run.exit_status();
    if (pages.whole()) pages.complete(sink.tally());
    const publish_outcome done = run.publication.publish(run, pages.first_page_begun());
    if (done.ok()) {
        for (const std::string& page : done.value().retired) run.narrate("Removed " + page + "\n");
        // What the run made, in one line after the many of the items.
        run.conclude(pages.published_text(done.value()));
    }
    return run.exit_status();
}

}  // namespace ears
