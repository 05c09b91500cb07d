// The item files by their names: which names are items, and the order in
// which a run takes them when the owner chose one (by name, or by the time
// each was collected).
#pragma once

#include <memory>
#include <string_view>

#include "core/run_record.h"
#include "core/settings.h"
#include "core/system.h"

namespace ears {

// True for names that match *.itm, letters compared without regard to case.
bool matches_item_pattern(std::string_view name);

// The name order: the letters A-Z compared as a-z and every other byte by
// its value; names that differ only in case by their bytes.
bool name_order_before(std::string_view a, std::string_view b);

// Reads the whole listing's item entries and puts them in `order`. Null
// when the listing fails part way: the run must then end, having touched
// nothing, as for a directory that cannot be listed at all.
std::unique_ptr<directory_listing> listing_in_order(run_record& run, directory_listing& listing,
                                                    item_order order);

}  // namespace ears
