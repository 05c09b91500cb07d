// Micro-benchmarks of the per-item work that does not touch the disk: the
// text-mode read translation and the building of a row.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/item_block.h"
#include "core/output_unit.h"
#include "model/ear.h"
#include "render/listing_text.h"
#include "render/page_text.h"

namespace {

// Builds a block of 'x' bytes holding one ear: the name, a class of 20, a level of 37 and a type
// of 23, and a count of a whole block.
ears::item_block sample_block(bool with_line_ends) {
    ears::item_block block{};
    std::memset(block.bytes, 'x', sizeof block.bytes);
    if (with_line_ends) {
        // Pairs start at 10, 47, … up to 491, 14 in all; the fields written below overwrite any
        // pair they overlap.
        for (int i = 10; i < 500; i += 37) {
            block.bytes[i] = '\r';
            block.bytes[i + 1] = '\n';
        }
    }
    // 15 bytes copies the 14 letters of the name and its terminating zero.
    std::memcpy(block.bytes + ears::OFFSET_NAME, "Brakk the Bold", 15);
    block.bytes[ears::OFFSET_CLASS] = 20;
    block.bytes[ears::OFFSET_CLASS + 1] = 0;
    block.bytes[ears::OFFSET_LEVEL] = 37;
    block.bytes[ears::OFFSET_TYPE] = 23;
    block.bytes[ears::OFFSET_TYPE + 1] = 0;
    block.count = ears::ITEM_BLOCK_SIZE;
    return block;
}

// The further-bytes source handed to translate_read; it ignores its argument and always answers
// -1.
int no_more_bytes(void*) { return -1; }

void translate_read(benchmark::State& state) {
    const ears::item_block source = sample_block(state.range(0) != 0);
    ears::item_block block;
    for (auto _ : state) {
        // Copied back each round so that every round translates the same bytes, not what the round
        // before left.
        block = source;
        benchmark::DoNotOptimize(
            ears::translate_read(block.bytes, ears::ITEM_BLOCK_SIZE, no_more_bytes, nullptr));
    }
}
// Arg 0 times the block without CR LF pairs, Arg 1 the one with them.
BENCHMARK(translate_read)->Arg(0)->Arg(1);

void build_page_row(benchmark::State& state) {
    const ears::item_block block = sample_block(false);
    int ear_count = 1;
    ears::ear_decoder decoder(ears::EARPAGES_CLASSES, ears::name_text::as_stored);
    for (auto _ : state) {
        ears::output_unit row;
        ears::ear shown = decoder.decode_ear_record(block, "brakk.itm");
        // Each round numbers its ear one higher, as the rows of a run are numbered.
        shown.number = ear_count++;
        ears::add_ear_row(row, ears::owner_settings{}, shown);
        benchmark::DoNotOptimize(row.bytes().data());
    }
}
BENCHMARK(build_page_row);

void build_listing_line(benchmark::State& state) {
    const ears::item_block block = sample_block(false);
    int ear_count = 1;
    ears::ear_decoder decoder(ears::EARLIST_CLASSES, ears::name_text::as_stored);
    for (auto _ : state) {
        ears::output_unit line;
        ears::ear listed = decoder.decode_ear_record(block, "brakk.itm");
        listed.number = ear_count++;
        ears::add_listing_line(line, listed);
        benchmark::DoNotOptimize(line.bytes().data());
    }
}
BENCHMARK(build_listing_line);

}  // namespace

BENCHMARK_MAIN();
