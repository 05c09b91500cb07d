/*
 * Writes the text listing through the one output target the constructor opens: the header, a line
 * per item numbered in call order, the summary, then finish last. The line unit is reused for
 * every item and keeps no pieces when the target is a publishing part.
 */
#include "site/listing_output.h"

#include "core/output_file.h"
#include "model/site_names.h"
#include "render/listing_text.h"

namespace ears {

listing_output::listing_output(run_state& run)
    : run_(run), target_(run.open_output(std::string(LISTING_NAME), placement::entrance)) {
    if (target_.publishing()) line_.keep_no_pieces();
}

bool listing_output::write_listing_header(const local_time& now) {
    output_unit header;
    add_listing_header(header, run_.settings, now);
    return write_unit(run_, target_, header);
}

void listing_output::write_listing_line(ear listed, file_handle* opened) {
    // The first line gets 1, so afterwards items_listed() is ear_count_ minus one.
    listed.number = ear_count_++;
    line_.clear();
    add_listing_line(line_, listed);
    write_unit_to_output(run_, target_, opened != nullptr ? *opened : target_.writer(), line_);
}

void listing_output::add_summary(const ear_tally& tally) {
    output_unit summary;
    add_listing_summary(summary, tally, listing_classes(run_.settings));
    write_unit(run_, target_, summary);
}

void listing_output::finish() { finish_output(run_, target_); }

}  // namespace ears
