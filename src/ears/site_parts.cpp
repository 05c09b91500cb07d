#include "ears/site_parts.h"

#include <map>

#include "core/output_file.h"
#include "model/site_names.h"
#include "render/data.h"
#include "render/feed.h"
#include "render/view_text.h"
#include "site/outputs.h"

namespace ears {

data_parts::data_parts(run_state& run)
    : run_(run),
      csv_(run.open_output(std::string(CSV_NAME), placement::entrance)),
      json_(run.open_output(std::string(JSON_NAME), placement::entrance)) {
    output_unit csv_text;
    add_csv_header(csv_text);
    output_unit json_text;
    add_json_start(json_text);
    write(csv_text, json_text);
}

void data_parts::add(const ear& listed) {
    output_unit csv_text;
    add_csv_row(csv_text, listed);
    output_unit json_text;
    add_json_row(json_text, listed, first_);
    first_ = false;
    write(csv_text, json_text);
}

void data_parts::finish() {
    output_unit json_text;
    add_json_end(json_text);
    write(output_unit(), json_text);
    finish_output(run_, csv_);
    finish_output(run_, json_);
}

void data_parts::write(const output_unit& csv_text, const output_unit& json_text) {
    write_unit(run_, csv_, csv_text);
    write_unit(run_, json_, json_text);
}

namespace {

// Writes one output of the site whole, as a part of the publication.
void write_whole_output(run_state& run, const std::string& name, placement how, const output_unit& unit) {
    output_target& part = run.open_output(name, how);
    if (write_unit(run, part, unit)) finish_output(run, part);
}

}  // namespace

void write_views_and_feed(run_state& run, const collection& ears, const std::vector<view>& views,
                          const collection& newest, std::string_view navigation, std::string_view head_extra) {
    const owner_settings& owner = run.settings;
    std::map<std::string, int> pages_of_view;
    for (const view& v : views) {
        const int pages = pages_for(v.ears.size(), owner.per_page);
        pages_of_view[v.slug] = pages;
        for (int page = 1; page <= pages && !run.stopped(); ++page) {
            output_unit unit;
            add_view_page(unit, owner, ears, v, page, navigation, head_extra);
            write_whole_output(run, view_page_name(v.slug, page), placement::page, unit);
        }
    }
    const bool feed = !owner.site_url.empty();
    if (feed) {
        output_unit unit;
        add_feed(unit, owner, newest, !views.empty());
        write_whole_output(run, std::string(FEED_NAME), placement::entrance, unit);
    }
    // What an earlier run made and this one does not: the views' pages,
    // the last first, then the feed.
    retire_views_after(run.publication, pages_of_view, feed);
}

}  // namespace ears
