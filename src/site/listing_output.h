// The text listing as an output of a run: its header, a line for each
// item, with settings the summary, and its end. Without settings the
// listing is written a unit at a time under its own name; with them it is
// a part of the run's publication.
#pragma once

#include "core/clock.h"
#include "core/file_handle.h"
#include "core/output_unit.h"
#include "core/run_state.h"
#include "model/ear.h"
#include "model/ear_tally.h"

namespace ears {

class listing_output {
public:
    // The listing in the outputs' folder, opened (as a part, with settings).
    explicit listing_output(run_state& run);

    output_target& target() { return target_; }

    // The header, dated `now`; false when the listing could not be opened:
    // the run ends.
    bool write_listing_header(const local_time& now);
    // The line of an item, numbered with the next number (every item the
    // listing lists counts), through `opened` when the item opened the
    // listing for its line, else through the part's own descriptor.
    void write_listing_line(ear listed, file_handle* opened);
    // The summary of the ears `tally` counts, as the listing's classes name them.
    void add_summary(const ear_tally& tally);
    // The listing's last unit is written.
    void finish();

    int items_listed() const { return ear_count_ - 1; }

private:
    run_state& run_;
    output_target& target_;
    output_unit line_;  // each line built in the same room
    // The number the next line receives: earlist numbers every item it
    // lists, ear or not.
    int ear_count_ = 1;
};

}  // namespace ears
