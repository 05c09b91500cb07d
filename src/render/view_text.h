// What a page of a view says: its head, the line that leads to every view,
// the table of its rows with their dates, and the links to its other
// pages; and that line, which every page of a site with views carries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_unit.h"
#include "core/settings.h"
#include "model/collection.h"

namespace ears {

// The line that leads to the views, with the number of ears in each: the
// pages (the collection's own order) first.
std::string navigation_line(const std::vector<view>& views, std::size_t ears_in_pages);

// Page `page` of the view `v` of `ears`: its head (the feed's link in
// `head_extra`), the line to the views, the table of its rows with their
// dates, and the links to its other pages.
void add_view_page(output_unit& unit, const owner_settings& owner, const collection& ears, const view& v,
                   int page, std::string_view navigation, std::string_view head_extra);

}  // namespace ears
