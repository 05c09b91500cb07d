// What the text listing ears_dir.txt says: its header, one line per item
// file, and the summary that ends it with settings, built in memory.
#pragma once

#include <cstddef>
#include <string>

#include "core/clock.h"
#include "core/ear_tally.h"
#include "core/item_file.h"
#include "core/output_unit.h"
#include "core/settings.h"

namespace ears {

constexpr const char* LISTING_PATH = "ears_dir.txt";
constexpr const char* UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr const char* RULE_LINE =
    "***************************************************************************\n";
constexpr std::size_t NAME_COLUMN_WIDTH = 18;
constexpr std::size_t CLASS_COLUMN_WIDTH = 10;

// The texts of the header and of one line, built in memory.
void add_listing_header(output_unit& unit, const owner_settings& owner, const local_time& now);
void add_listing_line(output_unit& line, const ear_record& ear, const std::string& item_name,
                      int number);

// The line of an item as the owner's settings have it written.
void add_owners_listing_line(output_unit& line, const owner_settings& owner, const ear_record& ear,
                             const std::string& item_name, int number);

// The classes the listing knows: with settings every class the pages
// know (Plate too), without them the three it has always named.
const class_table& listing_classes(const owner_settings& owner);

// The summary that ends a listing made with settings.
void add_listing_summary(output_unit& unit, const ear_tally& tally, const class_table& classes);

}  // namespace ears
