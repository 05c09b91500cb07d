/*
 * Runs earlist: it starts the run, writes the listing header, then scans the item files through
 * listing_sink, which decodes each block, writes one line per item and tallies the ears for the
 * summary. With settings the listing is a part of a publication that is published at the end, or
 * abandoned if the header fails. Without settings it is written in place and the run ends after
 * the scan.
 */
#include "earlist/listing.h"

#include "core/run_start.h"
#include "core/scan.h"
#include "model/ear.h"
#include "model/ear_tally.h"
#include "model/site_names.h"
#include "render/listing_text.h"
#include "site/listing_output.h"
#include "site/outputs.h"

namespace ears {

const char* const EARLIST_USAGE_HEAD =
    "\nThis program will create a ears_dir.txt file for you.\n"
    "It looks at each .itm file and takes the first 512 characters\n";

namespace {

// Every item is listed, ear or not; with settings the listing ends with
// the summary of its ears.
class listing_sink final : public item_sink {
public:
    listing_sink(run_state& run, listing_output& listing)
        : run_(run), listing_(listing), decoder_(listing_classes(run.settings), run.settings.name_writing()) {}

    // Returns true, the value just stored.
    bool first_found() override { return found_items_ = true; }
    // A target being published yields null, so the scan is offered the target only when the
    // listing is written in place.
    output_target* output_opened_per_item() override {
        return listing_.target().publishing() ? nullptr : &listing_.target();
    }
    // Non-ears get a line too, and every item reports listed; only ears reach the tally.
    row_outcome take(const item_read& item, file_handle* opened) override {
        const ear item_ear = decoder_.decode_ear_record(item.block, item.entry.shown());
        if (item_ear.is_ear) tally_.add(item_ear);
        listing_.write_listing_line(item_ear, opened);
        return row_outcome::listed;
    }
    void end() override {
        if (run_.settings.from_file && run_.settings.summary) listing_.add_summary(tally_);
    }

    bool found_items() const { return found_items_; }

private:
    run_state& run_;
    listing_output& listing_;
    ear_decoder decoder_;
    ear_tally tally_;
    bool found_items_ = false;
};

}  // namespace

int run_listing(system_interface& sys) {
    run_state run(sys);
    // A listing has no pages, and no page stands in for one.
    run.publication.set_program(".earlist-", is_listing_output, {});
    result<items_read, early_exit> started = start_run(run);
    if (!started.ok()) return started.error().status;
    const items_read items = started.take();
    // With settings the old listing stays until the new one replaces it.
    listing_output listing(run);
    // The old listing is removed only when the overwrite is confirmed and the listing is written
    // in place; a failed removal is ignored.
    if (confirm_overwrite(run, run.output_named(std::string(LISTING_NAME))) && !listing.target().publishing())
        (void)listing.target().remove_old(sys.files);
    // With settings a failed header abandons the publication, so nothing partial is published.
    if (!listing.write_listing_header(run.sys.clock.now())) {
        if (run.settings.from_file) run.publication.abandon(nothing_published::run_failed);
        return RUN_FAILED;
    }
    listing_sink sink(run, listing);
    scan_item_files(run, *items.entries, sink, "Can't find any .itm files in this directory!!\n");
    listing.finish();
    if (!run.settings.from_file) return run.exit_status();
    if (run.publication.publish(run, sink.found_items()).ok())
        run.conclude("Listed " + count_text(listing.items_listed(), "item", "items") + " in " + listing.target().shown() + "\n");
    return run.exit_status();
}

}  // namespace ears
