// The views a site shows of its collection: each its ears in an order of
// theirs, paged as the pages are, and told apart by a slug.
#pragma once

#include <string>
#include <vector>

#include "model/collection.h"
#include "model/initials.h"

namespace ears {

// A view of a collection: its ears in an order of theirs, with the slug
// its pages' names carry ("all", "name", "newest", "level", "warriors",
// ...) and its title ("All ears", "By name", "Newest", "Highest levels",
// "Warriors"); the view by name has its initials besides.
struct view {
    std::string slug;
    std::string title;
    ear_order ears;
    std::vector<initial_mark> initials;
};

// The views a site shows of a collection: every ear; by name; the newest
// first; the highest levels first; one per class that has ears, in the
// classes' order.
std::vector<view> site_views(const collection& ears);

}  // namespace ears
