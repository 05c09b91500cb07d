// The views of a site: the collection seen by class, by level, by date
// and all in one table, each paged like the pages, with the line that
// leads to them from every page of the site.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_unit.h"
#include "core/settings.h"
#include "ears/collection.h"

namespace ears {

// The slug of the newest view, to which the feed links.
constexpr std::string_view NEWEST_VIEW = "newest";

struct view {
    std::string slug;                 // in its pages' names: "all", "newest", "level", "warriors", ...
    std::string title;                // "All ears", "Newest", "Highest levels", "Warriors"
    std::vector<std::uint32_t> ears;  // the collection's ears, in the view's order
};

// The views of a collection: every ear with its date; the newest first
// (by the time collected); the highest levels first; one per class that has
// ears, in the classes' order. Ties keep the collection's order.
std::vector<view> make_views(const collection& ears);

// The views' pages' names: "ears_all_1.htm"; the page of such a name of
// one of the views a site can have (its slug and number), or none.
std::string view_page_name(std::string_view slug, int page);
struct view_page {
    std::string slug;
    int page = 0;
};
bool read_view_page_name(std::string_view name, view_page& found);

// How many pages `rows` rows fill, `per_page` a page.
int pages_for(std::size_t rows, int per_page);

// The line that leads to the views, with the number of ears in each: the
// pages (the collection's own order) first.
std::string navigation_line(const std::vector<view>& views, std::size_t ears_in_pages);

// A page of a view: its head (the feed's link in `head_extra`), the line
// to the views, the table of its rows with their dates, and the links to
// its other pages.
void add_view_page(output_unit& unit, const owner_settings& owner, const collection& ears, const view& shown,
                   int page, std::string_view navigation, std::string_view head_extra);

}  // namespace ears
