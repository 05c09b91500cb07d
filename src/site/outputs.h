// The outputs of each program, by their names: one list of what a site is
// made of, from which each program's publication knows its parts (and the
// kept files of its commits), and each run what leaves the site.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "core/publication.h"

namespace ears {

enum class output_kind {
    none,       // no output of any program's
    page,       // ears_zek<N>.htm
    index,      // index.html
    picture,    // a picture the programs carry
    listing,    // ears_dir.txt
    view_page,  // ears_<view>_<N>.htm
    feed,       // feed.xml
    data,       // ears.csv, ears.json
    style,      // ears.css
};

output_kind output_kind_of(std::string_view name);

// What each program writes: earlist the listing; earpages the pages,
// index.html and the pictures; `ears site` all of them and the views, the
// feed, the data and the stylesheet.
bool is_listing_output(std::string_view name);
bool is_pages_output(std::string_view name);
bool is_site_output(std::string_view name);

// Retires from the site, at the commit, every ears_zek<N>.htm with N
// beyond `last_page`, the last first.
void retire_pages_after(publication& site, int last_page);

// Retires from the site, at the commit, every view page beyond the pages
// its view now has (`pages_of_view`, by slug; a view not there has none),
// the last first, and the feed when the run makes none.
void retire_views_after(publication& site, const std::map<std::string, int>& pages_of_view, bool feed_made);

}  // namespace ears
