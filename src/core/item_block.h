// The item file's first 512 bytes, the block every program reads: its
// layout, the text-mode translation a read gives it, and what marks an
// ear. Bytes only; reading them is item_file's.
#pragma once

#include <cstddef>

namespace ears {

constexpr int ITEM_BLOCK_SIZE = 512;

constexpr std::size_t OFFSET_NAME = 100;
constexpr std::size_t OFFSET_CLASS = 224;
constexpr std::size_t OFFSET_LEVEL = 228;
constexpr std::size_t OFFSET_TYPE = 392;
constexpr unsigned char EAR_TYPE_CODE = 23;

struct item_block {
    unsigned char bytes[ITEM_BLOCK_SIZE];
    int count;  // bytes delivered by the text-mode read, when it succeeded
};

// One more byte of the file, when the raw bytes end in CR: the byte, or -1
// at the end of the file.
using next_byte_reader = int (*)(void* context);

// Applies the text-mode read rules to the `raw` bytes already in `bytes`,
// in place: CR LF becomes LF, 0x1A ends the data, and a CR that is the last
// raw byte is settled by one further byte from `next`. Returns the number of
// bytes delivered; positions from there to `raw` keep their raw bytes.
int translate_read(unsigned char* bytes, int raw, next_byte_reader next, void* context);

// Whether the block holds an ear, by its type code.
bool is_ear_block(const item_block& block);

}  // namespace ears
