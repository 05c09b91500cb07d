// The names of the files a site is made of, both ways: each file's name
// from what it holds, and what a name holds from the name, so that the
// files a run writes, the links between them and the files of an earlier
// run that leave the site are known by one rule.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ears {

// The text listing.
constexpr std::string_view LISTING_NAME = "ears_dir.txt";
// The way into the site that leads to page 1.
constexpr std::string_view INDEX_PAGE_NAME = "index.html";
// The feed of the newest ears, and the collection as data.
constexpr std::string_view FEED_NAME = "feed.xml";
constexpr std::string_view CSV_NAME = "ears.csv";
constexpr std::string_view JSON_NAME = "ears.json";
// The site's one stylesheet: its look, the owner's own where they give one.
constexpr std::string_view STYLE_SHEET_NAME = "ears.css";

// The pictures every page shows, besides the ears of its classes: its
// background and the heading's "Last Update".
constexpr std::string_view BACKGROUND_PICTURE = "BACKGROUND.jpg";
constexpr std::string_view LAST_UPDATE_PICTURE = "lu.jpg";
constexpr std::string_view EVERY_PAGES_PICTURES[] = {BACKGROUND_PICTURE, LAST_UPDATE_PICTURE};

// "ears_zek1.htm", "ears_zek2.htm", ...
std::string page_file_name(int page);

// The page number of a name ears_zek<N>.htm (N in decimal, without a
// leading zero), or 0 for any other name; a number too large for an int
// counts as INT_MAX.
int page_number_of(std::string_view name);

// The views a site can have, by the slug their pages' names carry: every
// ear, by name, the newest first, the highest levels first, and one per
// class.
constexpr std::string_view ALL_VIEW = "all";
constexpr std::string_view NAME_VIEW = "name";
constexpr std::string_view NEWEST_VIEW = "newest";
constexpr std::string_view LEVEL_VIEW = "level";
// The slug of the view of a class: its plural in lower case ("warriors").
std::string class_view_slug(std::string_view plural);

// A page of a view: "ears_all_1.htm" is page 1 of the view "all".
struct view_page {
    std::string slug;
    int page = 0;
};
std::string view_page_name(std::string_view slug, int page);
// The view page a name is, when it is one of a view a site can have.
std::optional<view_page> read_view_page_name(std::string_view name);

}  // namespace ears
