// The collection a site shows: the ears kept as a run reads them (their
// texts side by side in one block, in little memory), with the orders
// the views and the feed show them in, each defined once, and the paging
// every paged output shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/ear.h"

namespace ears {

// How many pages `rows` rows fill, `per_page` a page.
int pages_for(std::size_t rows, int per_page);
// The page that holds row `number` (1 for the first row) of a paged
// output, `per_page` a page: the same answer for the pages, the views'
// pages and the feed's links to them.
int page_of(std::size_t number, int per_page);

// The one newest-first order, of the views and of the feed: the later
// collected first, ears of one time in the collection's order (`a_place`
// and `b_place`, their places in it).
bool newest_before(const collected_time& a, std::size_t a_place, const collected_time& b, std::size_t b_place);

// The ears, in the collection's order.
class collection {
public:
    // Keeps a copy of the ear, its texts included.
    void add(const ear& kept);

    std::size_t size() const { return ears_.size(); }
    // The ear at a place, its texts the collection's own.
    ear at(std::size_t place) const;
    // What an order compares, without the rest of the ear.
    const collected_time& collected_at(std::size_t place) const { return ears_[place].collected; }
    int level_at(std::size_t place) const { return ears_[place].level; }
    std::string_view name_at(std::size_t place) const {
        return std::string_view(texts_).substr(ears_[place].text_at + ears_[place].file_size, ears_[place].name_size);
    }
    std::size_t class_at_place(std::size_t place) const { return ears_[place].class_index; }

private:
    struct packed {
        std::uint32_t text_at = 0;  // the file's name, then the player's, in texts_
        std::uint32_t file_size = 0;
        std::uint32_t name_size = 0;
        std::uint32_t name_width = 0;
        collected_time collected;
        std::int32_t number = 0;
        std::int16_t level = 0;
        std::uint8_t class_index = 0;
        bool is_ear = false;
    };
    std::vector<packed> ears_;
    std::string texts_;
};

// The places of a collection's ears in an order of theirs.
using ear_order = std::vector<std::uint32_t>;

// The collection's own order.
ear_order in_collection_order(const collection& ears);
// Newest first (newest_before).
ear_order newest_first(const collection& ears);
// The highest levels first, ears of one level in the collection's order.
ear_order highest_first(const collection& ears);
// The ears of one class, in the collection's order.
ear_order of_class(const collection& ears, std::size_t class_index);
// By the player's name as a visitor reads it, with the one folding of
// names the item files are ordered by (A-Z as a-z), ears of one name in
// the collection's order.
ear_order by_name(const collection& ears);

// The newest ears, as the items are read, without keeping the others: at
// most `most` of them, in newest_before's order.
class newest_ears {
public:
    explicit newest_ears(std::size_t most) : most_(most) {}

    void offer(const ear& offered);
    // The kept ears, newest first.
    collection newest() const;

private:
    // The kept ears in the order they came, each with its place among all
    // that were offered; trimmed to the `most` newest now and then.
    void trim();
    std::size_t most_;
    collection kept_;
    std::vector<std::size_t> places_;  // of kept_'s ears among all offered
    std::size_t offered_ = 0;
};

}  // namespace ears
