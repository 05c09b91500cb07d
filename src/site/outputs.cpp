/*
 * Sorts an output name into the kind of site file it is and, from that kind, decides which
 * program's outputs include it. It also retires from a publication the page and view files a run
 * no longer makes, together with a feed the run does not make. The kinds are tested in a fixed
 * order, so a name matching two tests takes the first kind.
 */
#include "site/outputs.h"

#include "model/site_names.h"
#include "site/pictures.h"

namespace ears {

output_kind output_kind_of(std::string_view name) {
    if (page_number_of(name) > 0) return output_kind::page;
    if (name == INDEX_PAGE_NAME) return output_kind::index;
    if (built_in_picture_named(name) != nullptr) return output_kind::picture;
    if (name == LISTING_NAME) return output_kind::listing;
    if (read_view_page_name(name)) return output_kind::view_page;
    if (name == FEED_NAME) return output_kind::feed;
    if (name == CSV_NAME || name == JSON_NAME) return output_kind::data;
    if (name == STYLE_SHEET_NAME) return output_kind::style;
    return output_kind::none;
}

bool is_listing_output(std::string_view name) { return output_kind_of(name) == output_kind::listing; }

bool is_pages_output(std::string_view name) {
    const output_kind kind = output_kind_of(name);
    return kind == output_kind::page || kind == output_kind::index || kind == output_kind::picture;
}

bool is_site_output(std::string_view name) { return output_kind_of(name) != output_kind::none; }

void retire_pages_after(publication& site, int last_page) {
    site.retire_leaving(
        [&](std::string_view name) {
            const int page = page_number_of(name);
            // A nonzero return marks the name to leave and zero keeps it: with last_page 3,
            // ears_zek5.htm gives 5 and ears_zek2.htm gives 0.
            return page > last_page ? page : 0;
        },
        [](std::string_view) { return placement::page; });
}

void retire_views_after(publication& site, const std::map<std::string, int>& pages_of_view, bool feed_made) {
    const auto leaving = [&](std::string_view name) {
        if (const std::optional<view_page> page = read_view_page_name(name)) {
            const auto it = pages_of_view.find(page->slug);
            const int pages = it == pages_of_view.end() ? 0 : it->second;
            // A view missing from the map counts as having no pages, so all its pages leave; with
            // 2 pages, page 3 returns 4 and page 2 returns 0.
            return page->page > pages ? page->page + 1 : 0;
        }
        return !feed_made && name == FEED_NAME ? 1 : 0;
    };
    site.retire_leaving(leaving,
                        [](std::string_view name) { return name == FEED_NAME ? placement::entrance : placement::page; });
}

}  // namespace ears
