#include "ears/site_parts.h"

#include <map>

#include "core/output_file.h"
#include "model/site_names.h"
#include "render/data.h"
#include "render/feed.h"
#include "render/style_sheet.h"
#include "render/view_text.h"
#include "site/outputs.h"

namespace ears {

data_parts::data_parts(run_state& run)
    : run_(run),
      csv_(run.open_output(std::string(CSV_NAME), placement::entrance)),
      json_(run.open_output(std::string(JSON_NAME), placement::entrance)) {
    // Parts, written whole or not at all.
    csv_text_.keep_no_pieces();
    json_text_.keep_no_pieces();
    add_csv_header(csv_text_);
    add_json_start(json_text_);
    write();
}

void data_parts::add(const ear& listed) {
    add_csv_row(csv_text_, listed);
    add_json_row(json_text_, listed, first_);
    first_ = false;
    write();
}

void data_parts::finish() {
    add_json_end(json_text_);
    write();
    finish_output(run_, csv_);
    finish_output(run_, json_);
}

// Writes what both units hold, and empties them for the next row.
void data_parts::write() {
    write_unit(run_, csv_, csv_text_);
    write_unit(run_, json_, json_text_);
    csv_text_.clear();
    json_text_.clear();
}

namespace {

// Writes one output of the site whole, as a part of the publication.
void write_whole_output(run_state& run, const std::string& name, placement how, const output_unit& unit) {
    (void)write_unit_whole(run, run.open_output(name, how), unit);
}

}  // namespace

void write_views_and_feed(run_state& run, const collection& ears, const std::vector<view>& views,
                          const collection& newest, std::string_view head_extra) {
    const owner_settings& owner = run.settings;
    const bool feed = !owner.site_url.empty();
    std::map<std::string, int> pages_of_view;
    output_unit unit;
    unit.keep_no_pieces();
    for (const view& v : views) {
        const int pages = pages_for(v.ears.size(), owner.per_page);
        pages_of_view[v.slug] = pages;
        const std::string navigation = navigation_lines(views, ears.size(), v.slug, feed);
        for (int page = 1; page <= pages && !run.stopped(); ++page) {
            // Each page built in the same room.
            unit.clear();
            add_view_page(unit, owner, ears, v, page, navigation, head_extra);
            write_whole_output(run, view_page_name(v.slug, page), placement::page, unit);
        }
    }
    if (feed) {
        unit.clear();
        add_feed(unit, owner, newest, !views.empty());
        write_whole_output(run, std::string(FEED_NAME), placement::entrance, unit);
    }
    // What an earlier run made and this one does not: the views' pages,
    // the last first, then the feed.
    retire_views_after(run.publication, pages_of_view, feed);
}

void write_style_sheet(run_state& run) {
    const std::string& owners = run.settings.style_sheet;
    output_unit unit;
    unit.keep_no_pieces();
    // The owner's file as it is, byte for byte.
    unit.add_raw(run.settings.style_file.empty() ? default_style_sheet() : owners);
    write_whole_output(run, std::string(STYLE_SHEET_NAME), placement::entrance, unit);
}

}  // namespace ears
