/*
 * Builds the site's views in a fixed order: all, by name with its initials, newest, highest level,
 * then classes.
 */
#include "model/views.h"

#include "model/site_names.h"

namespace ears {

std::vector<view> site_views(const collection& ears) {
    std::vector<view> views;
    views.push_back({std::string(ALL_VIEW), "All ears", in_collection_order(ears), {}});
    ear_order named = by_name(ears);
    // The initials are read from named before it is moved into its view.
    std::vector<initial_mark> initials = initials_of(ears, named);
    views.push_back({std::string(NAME_VIEW), "By name", std::move(named), std::move(initials)});
    views.push_back({std::string(NEWEST_VIEW), "Newest", newest_first(ears), {}});
    views.push_back({std::string(LEVEL_VIEW), "Highest levels", highest_first(ears), {}});
    // <= takes Unknown in too, which gets a view only when some ear has no known class.
    for (std::size_t c = 0; c <= EARPAGES_CLASSES.size; ++c) {
        const ear_class& row = class_at(EARPAGES_CLASSES, c);
        ear_order ears_of_class = of_class(ears, c);
        if (!ears_of_class.empty())
            views.push_back({class_view_slug(row.plural), std::string(row.plural), std::move(ears_of_class), {}});
    }
    return views;
}

}  // namespace ears
