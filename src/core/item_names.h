// The item files by their names: which names are items, the one way a run
// steps through them, and the order in which a run takes them when the
// owner chose one (by name, or by the time each was collected).
#pragma once

#include <cstddef>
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

// The next entry of the collection's folder that matches *.itm, filling
// `entry` as an iterator's step does. Entries that fail part way are said
// and fail the run: the items not given are missing.
entry_step next_item(run_record& run, folder_entries& entries, directory_entry& entry);
// The same step in two halves, for a thread that says nothing: the step
// taken, and then said by the run (a failed one fails it), in its turn.
entry_step next_item_unsaid(folder_entries& entries, directory_entry& entry);
entry_step said_item_step(run_record& run, entry_step step);

// The item entries, all read before the run goes on, in `order` (the
// folder's own order kept as it is), with their number; null when the
// entries fail part way: the run must then end, having touched nothing,
// as for a folder that cannot be read at all.
struct items_read {
    std::unique_ptr<folder_entries> entries;
    std::size_t count = 0;
};
items_read items_in_order(run_record& run, folder_entries& entries, item_order order);

}  // namespace ears
