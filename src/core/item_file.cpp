#include "core/item_file.h"

#include <cstring>
#include <utility>

namespace ears {

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char END_OF_TEXT = 0x1A;

struct file_reader {
    file_handle* file;
    sys_result failed_read;  // the one-byte read, when it failed
};

bool read_one_more(void* context, unsigned char& byte) {
    auto* reader = static_cast<file_reader*>(context);
    const sys_result n = reader->file->read(&byte, 1);
    if (!n.ok()) reader->failed_read = n;
    return n.ok() && n.value() == 1;
}

// The number of leading bytes that the translation leaves as they are:
// those before the first CR or 0x1A.
int plain_prefix(const unsigned char* bytes, int raw) {
    const auto* cr =
        static_cast<const unsigned char*>(std::memchr(bytes, CR, static_cast<std::size_t>(raw)));
    const auto* stop = cr != nullptr ? cr : bytes + raw;
    const auto* eot = static_cast<const unsigned char*>(
        std::memchr(bytes, END_OF_TEXT, static_cast<std::size_t>(stop - bytes)));
    return static_cast<int>((eot != nullptr ? eot : stop) - bytes);
}

}  // namespace

bool is_ear_block(const item_block& block) {
    return block.bytes[OFFSET_TYPE] == EAR_TYPE_CODE && block.bytes[OFFSET_TYPE + 1] == 0;
}

int translate_read(unsigned char* bytes, int raw, next_byte_reader next, void* context) {
    // Most blocks hold no CR and no 0x1A: they are delivered whole, and the
    // byte-by-byte rules start only where the first such byte stands.
    int delivered = plain_prefix(bytes, raw);
    for (int i = delivered; i < raw; ++i) {
        const unsigned char c = bytes[i];
        if (c == END_OF_TEXT) break;
        if (c == CR) {
            if (i + 1 < raw) {
                if (bytes[i + 1] == LF) continue;  // the LF is delivered next
            } else {
                // The pair may straddle the end of the request: one more byte
                // decides, and stays out of the block either way.
                unsigned char extra = 0;
                if (next(context, extra) && extra == LF) break;
            }
        }
        bytes[delivered++] = c;
    }
    return delivered;
}

sys_result read_item_block(file_handle& item, item_block& block) {
    // Zero-filled so that fields past a short file's end read as zeros and
    // the name always finds an end inside the buffer.
    std::memset(block.bytes, 0, sizeof block.bytes);
    block.count = 0;
    const sys_result raw = item.read(block.bytes, sizeof block.bytes);
    if (!raw.ok()) return raw;
    file_reader reader{&item, 0L};
    block.count = translate_read(block.bytes, static_cast<int>(raw.value()), read_one_more, &reader);
    // A failed read of the byte after a final CR leaves the block undecided:
    // the item could not be read.
    if (!reader.failed_read.ok()) return reader.failed_read;
    return static_cast<long>(block.count);
}

ear_record decode_ear_record(const item_block& block, const class_table& classes,
                             name_text writing) {
    const unsigned char* b = block.bytes;
    ear_record record{};

    // The name ends at the first zero byte, or at the end of the buffer.
    const auto* name = reinterpret_cast<const char*>(b + OFFSET_NAME);
    const std::size_t room = ITEM_BLOCK_SIZE - OFFSET_NAME;
    const void* zero = std::memchr(name, 0, room);
    const std::string_view stored(name, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - name) : room);
    if (writing == name_text::utf8) {
        record.name = player_name_utf8(stored);
        record.name_width = character_count(record.name);
    } else {
        record.name = stored;
        record.name_width = stored.size();
    }

    record.class_index = 0;
    while (record.class_index < classes.size &&
           !(b[OFFSET_CLASS] == classes.rows[record.class_index].code && b[OFFSET_CLASS + 1] == 0))
        ++record.class_index;
    if (record.class_index == classes.size) record.class_index = UNKNOWN_INDEX;
    const ear_class& found = class_at(classes, record.class_index);
    record.class_name = found.name;
    record.graphic_ear = found.graphic_ear;
    record.level = static_cast<signed char>(b[OFFSET_LEVEL]);
    record.is_ear = is_ear_block(block);
    return record;
}

}  // namespace ears
