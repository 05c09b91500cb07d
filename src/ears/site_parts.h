// The parts only a site has, beside the pages and the listing: the
// collection as data, written as the items are read; the views' pages
// and the feed, written once every item is read; the site's stylesheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/output_unit.h"
#include "core/run_state.h"
#include "model/collection.h"
#include "model/views.h"
#include "model/ear.h"

namespace ears {

// ears.csv and ears.json, an ear at a time.
class data_parts {
public:
    // Both parts opened, each with its start written.
    explicit data_parts(run_state& run);
    void add(const ear& listed);
    // Both ends written, and both parts finished.
    void finish();

private:
    void write();

    run_state& run_;
    output_target& csv_;
    output_target& json_;
    // Each row built in the same room.
    output_unit csv_text_;
    output_unit json_text_;
    bool first_ = true;
};

// The pages of every view of `ears`, each with the lines that lead to the
// others (its own marked) and `head_extra` in its head, and with a site
// address the feed of `newest`, as parts; the views' pages and the feed
// that this run does not make leave the site with it.
void write_views_and_feed(run_state& run, const collection& ears, const std::vector<view>& views,
                          const collection& newest, std::string_view head_extra);

// The site's stylesheet, the owner's (style = FILE) or the one the site
// carries, as a part.
void write_style_sheet(run_state& run);

}  // namespace ears
