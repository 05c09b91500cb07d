// What the text listing ears_dir.txt says: its header, one line per item
// file, and the summary that ends it with settings, built in memory.
#pragma once

#include <cstddef>

#include "core/clock.h"
#include "core/output_unit.h"
#include "core/settings.h"
#include "model/ear.h"
#include "model/ear_tally.h"

namespace ears {

constexpr const char* UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr const char* RULE_LINE =
    "***************************************************************************\n";
constexpr std::size_t NAME_COLUMN_WIDTH = 18;
constexpr std::size_t CLASS_COLUMN_WIDTH = 10;

void add_listing_header(output_unit& unit, const owner_settings& owner, const local_time& now);
// The line of an item: its number, its file's name, the player's name
// filled to its column, the class filled to its, and the level.
void add_listing_line(output_unit& line, const ear& listed);

// The classes the listing knows: with settings every class the pages
// know (Plate too), without them the three it has always named.
const class_table& listing_classes(const owner_settings& owner);

// The summary that ends a listing made with settings.
void add_listing_summary(output_unit& unit, const ear_tally& tally, const class_table& classes);

}  // namespace ears
