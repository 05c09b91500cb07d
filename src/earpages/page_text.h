// What a page of earpages says: the three units of a page (header, ear
// row, footer), the summary and its chart, and index.html, built in memory.
#pragma once

#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/ear_tally.h"
#include "core/item_file.h"
#include "core/output_unit.h"
#include "core/settings.h"
#include "earpages/page_name.h"
#include "earpages/pictures.h"

namespace ears {

// Adds the bytes & < > " of a player name as HTML character references, so
// a name chosen by another player shows as text and never as markup.
void add_html_escaped(std::string& out, std::string_view name);

// The collection as a picture, below the summary: the ears per class and
// per band of levels as bars (inline SVG, with its words for a screen
// reader). Nothing when there is no ear.
void add_collection_chart(output_unit& unit, const ear_tally& tally);

// index.html, the way into the site: it takes a visitor to page 1, by a
// refresh and, without one, by its link.
void add_index_page(output_unit& unit, const owner_settings& owner);

// The texts of the three units, built in memory.
// `head_extra`, lines of the page's head of a site with more than pages
// (the link to its feed), goes before the head's end.
void add_page_header(output_unit& unit, const owner_settings& owner, int page_count,
                     const local_time& now, std::string_view head_extra = {});
void add_ear_row(output_unit& row, const ear_record& ear, int number);
// The Prior Page link of page 2 on leads to the page before it, the Next
// Page link to the page after. `pages_in_all`, when not 0, has the footer
// show the numbers of all the pages, each a link but this page's own;
// `summary`, when given, is shown above the footer: how many ears, of each
// class, and the highest level. `navigation`, the line that leads to a
// site's views, stands above the numbers of the pages.
void add_page_footer(output_unit& unit, const owner_settings& owner, int page,
                     const std::string& page_name, bool page_follows, int pages_in_all = 0,
                     const ear_tally* summary = nullptr, std::string_view navigation = {});

}  // namespace ears
