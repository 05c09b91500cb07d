// What a page of a view says: its head, the lines that lead to every view
// and to the site's files, the initials of a view by name, the table of
// its rows with their dates, the links to its other pages and the lines
// again; and those lines, which every page of a site with views carries
// above its table and below it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_unit.h"
#include "core/settings.h"
#include "model/collection.h"
#include "model/views.h"

namespace ears {

// The entry of the navigation line that stands for the pages, in the
// collection's own order, as the slug of a view stands for the view.
constexpr std::string_view PAGES_ENTRY = "";

// The line that leads to the pages and the views, with the number of ears
// in each, the pages first; the entry of the one a visitor is in
// (`current`: PAGES_ENTRY or a view's slug) marked as where they are, not
// a link. Then the line of the site's files: the feed when there is one,
// the data and the listing.
std::string navigation_lines(const std::vector<view>& views, std::size_t ears_in_pages, std::string_view current,
                             bool feed_made);

// Page `page` of the view `v` of `ears`: its head (`head_extra` before its
// end: the feed's link, the site's stylesheet), `navigation` above the
// table and below it, the initials of a view by name, the table of its
// rows with their dates, and the links to its other pages.
void add_view_page(output_unit& unit, const owner_settings& owner, const collection& ears, const view& v,
                   int page, std::string_view navigation, std::string_view head_extra);

}  // namespace ears
