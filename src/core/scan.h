// The scan every program runs: the item files of the collection's folder,
// in the order the run took them, each through the same procedure (its
// name said, its file opened and checked, its block read) and handed to
// the one sink the program gives it.
#pragma once

#include <string_view>

#include "core/file_handle.h"
#include "core/item_block.h"
#include "core/output_target.h"
#include "core/run_record.h"

namespace ears {

// What became of one item file's row.
enum class row_outcome {
    listed,      // a record was written
    not_listed,  // no record: not one, or it could not be read or written
    run_ended,   // the next output could not be begun: the run ends here
};

// One item file as the scan read it: its entry, its block (at least one
// byte delivered) and the facts its open saw.
struct item_read {
    const directory_entry& entry;
    const item_block& block;
    const file_facts& facts;
};

// What a program makes of the items, told of each step of the scan in
// order. Only take() must be given.
class item_sink {
public:
    virtual ~item_sink() = default;

    // Once the search has found an item file, before its name is said:
    // false ends the run, with no item visited.
    virtual bool first_found() { return true; }
    // Between two items, before the next one's name is said, told whether
    // the item before listed a record: false ends the run.
    virtual bool before_next(bool listed) {
        (void)listed;
        return true;
    }
    // The output that each item opens before its block is read and closes
    // after its row, whether it gives one or not, as the programs always
    // did without settings; null when the sink's outputs stay open.
    virtual output_target* output_opened_per_item() { return nullptr; }
    // An item read: its row written (through `opened`, the output opened
    // for this item, when there is one).
    virtual row_outcome take(const item_read& item, file_handle* opened) = 0;
    // After each item, told whether it listed a record.
    virtual void after_item(bool listed) { (void)listed; }
    // After the last item, unless the run ended before it.
    virtual void end() {}
};

// Visits every item file `items` yields, in its order; prints
// `no_items_message` on standard output when there is none. An item that
// is gone, refused or unreadable is said and skipped (an unreadable one
// fails the run); a listing that fails part way ends the scan as its end
// would, said, and fails the run.
void scan_item_files(run_record& run, folder_entries& items, item_sink& sink, std::string_view no_items_message);

}  // namespace ears
