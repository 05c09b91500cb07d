#include "core/item_file.h"

#include <cstring>

namespace ears {

namespace {

struct file_reader {
    file_handle* file;
    sys_result failed_read;  // the one-byte read, when it failed
};

int read_one_more(void* context) {
    auto* reader = static_cast<file_reader*>(context);
    unsigned char byte = 0;
    const sys_result n = reader->file->read(&byte, 1);
    if (!n.ok()) reader->failed_read = n;
    return n.ok() && n.value() == 1 ? byte : -1;
}

}  // namespace

sys_result read_item_block(file_handle& item, item_block& block) {
    // Zero-filled so that fields past a short file's end read as zeros and
    // the name always finds an end inside the buffer.
    std::memset(block.bytes, 0, sizeof block.bytes);
    block.count = 0;
    const sys_result raw = item.read(block.bytes, sizeof block.bytes);
    if (!raw.ok()) return raw;
    file_reader reader{&item, sys_result(0L)};
    block.count = translate_read(block.bytes, static_cast<int>(raw.value()), read_one_more, &reader);
    // A failed read of the byte after a final CR leaves the block undecided:
    // the item could not be read.
    if (!reader.failed_read.ok()) return reader.failed_read;
    return sys_result(block.count);
}

}  // namespace ears
