#include "core/item_block.h"

#include <cstring>

namespace ears {

namespace {

constexpr unsigned char CR = 0x0D;
constexpr unsigned char LF = 0x0A;
constexpr unsigned char END_OF_TEXT = 0x1A;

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
                if (next(context) == LF) break;
            }
        }
        bytes[delivered++] = c;
    }
    return delivered;
}

}  // namespace ears
