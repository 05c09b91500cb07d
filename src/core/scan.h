// The scan both programs share: every item file of the current directory
// taken through the same procedure, with each program's row writer and
// steps plugged in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/item_file.h"
#include "core/output_file.h"
#include "core/run_state.h"
#include "core/system.h"

namespace ears {

// Decodes the block and writes its row, numbered with the run's
// `ear_count`, to the open `output`; answers whether it listed a record
// (a program may list only some kinds), after which the scan raises the
// count.
using row_writer =
    std::function<bool(run_state& run, const item_block& block, const std::string& item_name,
                       file_handle& output)>;

struct scan_steps {
    row_writer write_row;
    // Once the search has found an item file, before its name is printed.
    // Returns false when the run must end.
    std::function<bool()> first;
    // Between two items, before the next name is printed, told whether the
    // item before listed a record; false ends the run.
    std::function<bool(bool listed)> between;
    // With an item's block read and before its row: whether the output must
    // end and the next one begin first, so that the next output begins with
    // the row it is to hold. Null: never.
    std::function<bool(const item_block& block)> output_due_before;
    // Ends the run's output and makes the next one the run's output; false
    // ends the run.
    std::function<bool()> begin_next_output;
    // Once an item is open, before its row: when it was last modified, in
    // seconds since 1970 (known from the open's own look at it).
    std::function<void(std::int64_t modified_since_1970)> item_opened;
    // After each item, told whether it listed a record.
    std::function<void(bool listed)> after_item;
    // After the last item.
    std::function<void()> end;
    // Printed on standard output when the directory holds no item file.
    std::string_view no_items_message;
};

// What became of one item file's row.
enum class row_outcome {
    listed,      // a record was written, and the count raised
    not_listed,  // no record: not one, or it could not be read or written
    run_ended,   // the next output could not be begun: the run ends here
};

// Visits every item file of `listing` in its order; prints the no-item
// message when the directory holds none. A listing that fails part way
// ends the scan as its end would, and is said and marks the run failed.
void scan_item_files(run_state& run, directory_listing& listing, const scan_steps& steps);

// Takes one item file through the existence test, the opens, the read and
// the row writer (the next output begun first when `steps` say one is due);
// answers what became of its row, and raises the run's `ear_count` when it
// listed a record.
row_outcome process_item_file(run_state& run, const directory_entry& entry, const scan_steps& steps);

}  // namespace ears
