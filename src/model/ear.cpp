#include "model/ear.h"

#include <cstring>

namespace ears {

ear ear_decoder::decode_ear_record(const item_block& block, std::string_view file_name, collected_time collected) {
    const unsigned char* b = block.bytes;
    ear decoded;

    // The name ends at the first zero byte, or at the end of the buffer.
    const auto* name = reinterpret_cast<const char*>(b + OFFSET_NAME);
    const std::size_t room = ITEM_BLOCK_SIZE - OFFSET_NAME;
    const void* zero = std::memchr(name, 0, room);
    const std::string_view stored(name, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - name) : room);
    name_.clear();
    file_.clear();
    if (writing_ == name_text::utf8) {
        append_player_name_utf8(name_, stored);
        decoded.name_width = character_count(name_);
        // With settings the outputs are UTF-8 as a whole: a file name that
        // is not (Linux allows any bytes) is read as a player's name is.
        append_player_name_utf8(file_, file_name);
    } else {
        name_.assign(stored.data(), stored.size());
        decoded.name_width = stored.size();
        file_.assign(file_name.data(), file_name.size());
    }
    decoded.name = name_;
    decoded.file = file_;

    std::size_t index = 0;
    while (index < classes_.size && !(b[OFFSET_CLASS] == classes_.rows[index].code && b[OFFSET_CLASS + 1] == 0))
        ++index;
    decoded.class_index = index == classes_.size ? UNKNOWN_INDEX : index;
    decoded.level = static_cast<signed char>(b[OFFSET_LEVEL]);
    decoded.is_ear = is_ear_block(block);
    decoded.collected = collected;
    return decoded;
}

}  // namespace ears
