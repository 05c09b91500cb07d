// The item file as a run reads it: the block asked for in one read and
// translated as a text-mode read gives it (item_block.h).
#pragma once

#include "core/file_handle.h"
#include "core/item_block.h"

namespace ears {

// Zero-fills the block, then asks the file for ITEM_BLOCK_SIZE bytes in one
// read and translates them. Answers the delivered count (1..512), 0 at end
// of file, or the failed read. The block is the caller's own buffer, filled
// in place: one for the whole run, not one per item.
sys_result read_item_block(file_handle& item, item_block& block);

}  // namespace ears
