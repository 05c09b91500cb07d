// The text listing ears_dir.txt: its header, one line per item file, and
// the run that fills it.
#pragma once

#include <string>

#include "core/item_file.h"
#include "core/output_file.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/system.h"

namespace ears {

constexpr const char* LISTING_PATH = "ears_dir.txt";
constexpr const char* UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr const char* RULE_LINE =
    "***************************************************************************\n";
constexpr std::size_t NAME_COLUMN_WIDTH = 18;
constexpr std::size_t CLASS_COLUMN_WIDTH = 10;

extern const char* const EARLIST_USAGE_HEAD;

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

// The row writer of earlist: every block is listed, ear or not.
bool write_listing_line(run_state& run, const item_block& block, const std::string& item_name,
                        file_handle& opened);

// Returns the exit status (RUN_DONE, RUN_FAILED, RUN_BAD_SETTINGS).
int run_listing(system_interface& sys);

}  // namespace ears
