// What a site gives besides its pages: a feed of the newest ears (Atom
// 1.0), and the collection as data for other tools (CSV and JSON).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/output_unit.h"
#include "core/settings.h"

namespace ears {

constexpr std::string_view FEED_NAME = "feed.xml";
constexpr std::string_view CSV_NAME = "ears.csv";
constexpr std::string_view JSON_NAME = "ears.json";
// The ears a feed holds: the newest.
constexpr std::size_t FEED_EARS = 50;

// The line of a page's head that points a browser or reader at the feed.
std::string feed_link_line();

// What the data and the feed say of an ear.
struct ear_fields {
    int number = 0;  // on the pages
    std::string file;
    std::string name;
    std::string_view class_name;
    int level = 0;
    std::int64_t collected = 0;  // seconds since 1970
    std::string date;            // the day it falls on
};

// The newest ears, newest first, ears of one time in the collection's
// order: the feed's. Kept while the items are read, FEED_EARS at most.
class newest_ears {
public:
    void offer(const ear_fields& ear);
    const std::vector<ear_fields>& ears() const { return newest_; }

private:
    std::vector<ear_fields> newest_;
};

// The feed: the newest ears, each with its player's name, class and level
// as its title, the day collected as its time, an id made of the site's
// address and the item file's name (the same from run to run), and a link
// to the page of the newest view that shows it, or with no views to the
// page that does.
void add_feed(output_unit& unit, const owner_settings& owner, const newest_ears& newest, bool views_made);

// The collection as CSV (RFC 4180: a header row, CR LF line ends, fields
// quoted where they must be) and as JSON (an array of objects), the same
// fields in the collection's order: number, file, name, class, level,
// collected. One ear at a time, as the items are read: neither is held.
void add_csv_header(output_unit& unit);
void add_csv_row(output_unit& unit, const ear_fields& ear);
void add_json_start(output_unit& unit);
void add_json_row(output_unit& unit, const ear_fields& ear, bool first);
void add_json_end(output_unit& unit);

}  // namespace ears
