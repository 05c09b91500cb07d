/*
 * Stores the ears in packed form, gives the orders that views and the feed show them in, and keeps
 * the newest ears while items stream in. collection::add appends an ear's file name and player
 * name to one text block and records their offsets and sizes in a packed row, and at and name_at
 * read them back from that block. newest_ears collects offered ears, trims them to the `most`
 * newest whenever enough pile up, and sorts what remains on request.
 */
#include "model/collection.h"

#include <algorithm>
#include <numeric>

#include "core/item_names.h"

namespace ears {

// Zero rows give zero pages; otherwise it is the page of the last row, so 25 rows at 10 a page
// give page_of(25, 10) = 3.
int pages_for(std::size_t rows, int per_page) {
    return rows == 0 ? 0 : page_of(rows, per_page);
}

// Ceiling of number / per_page: at 10 a page, row 10 is on page 1 and row 11 on page 2.
int page_of(std::size_t number, int per_page) {
    const auto size = static_cast<std::size_t>(per_page);
    return static_cast<int>((number + size - 1) / size);
}

// The later time comes first; equal times fall back to the lower place, so no two distinct places
// tie and a plain sort gives one fixed order.
bool newest_before(const collected_time& a, std::size_t a_place, const collected_time& b, std::size_t b_place) {
    if (!(a == b)) return b < a;
    return a_place < b_place;
}

void collection::add(const ear& kept) {
    packed p;
    // Offsets and sizes are stored in 32 bits, so the text block must stay below 4 GiB; level is
    // narrowed to 16 bits and class_index to 8.
    p.text_at = static_cast<std::uint32_t>(texts_.size());
    p.file_size = static_cast<std::uint32_t>(kept.file.size());
    p.name_size = static_cast<std::uint32_t>(kept.name.size());
    p.name_width = static_cast<std::uint32_t>(kept.name_width);
    p.collected = kept.collected;
    p.number = kept.number;
    p.level = static_cast<std::int16_t>(kept.level);
    p.class_index = static_cast<std::uint8_t>(kept.class_index);
    p.is_ear = kept.is_ear;
    texts_.append(kept.file.data(), kept.file.size());
    texts_.append(kept.name.data(), kept.name.size());
    ears_.push_back(p);
}

ear collection::at(std::size_t place) const {
    const packed& p = ears_[place];
    ear e;
    e.file = std::string_view(texts_).substr(p.text_at, p.file_size);
    e.name = std::string_view(texts_).substr(p.text_at + p.file_size, p.name_size);
    e.name_width = p.name_width;
    e.class_index = p.class_index;
    e.level = p.level;
    e.is_ear = p.is_ear;
    e.collected = p.collected;
    e.number = p.number;
    return e;
}

ear_order in_collection_order(const collection& ears) {
    ear_order order(ears.size());
    std::iota(order.begin(), order.end(), 0U);
    return order;
}

ear_order newest_first(const collection& ears) {
    ear_order order = in_collection_order(ears);
    // std::sort is enough here because newest_before never lets two places tie.
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return newest_before(ears.collected_at(a), a, ears.collected_at(b), b);
    });
    return order;
}

ear_order highest_first(const collection& ears) {
    ear_order order = in_collection_order(ears);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return ears.level_at(a) > ears.level_at(b); });
    return order;
}

ear_order of_class(const collection& ears, std::size_t class_index) {
    ear_order order;
    for (std::uint32_t i = 0; i < ears.size(); ++i) {
        if (ears.class_at_place(i) == class_index) order.push_back(i);
    }
    return order;
}

ear_order by_name(const collection& ears) {
    ear_order order = in_collection_order(ears);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return name_order_before(ears.name_at(a), ears.name_at(b));
    });
    return order;
}

void newest_ears::offer(const ear& offered) {
    // place counts every offer, whether kept or trimmed away later, so ears of one time still rank
    // by arrival.
    const std::size_t place = offered_++;
    kept_.add(offered);
    places_.push_back(place);
    // Trimmed once twice as many wait: a few copies per ear, however many
    // are offered.
    if (kept_.size() >= 2 * most_ + 16) trim();
}

// With most at 50, trim runs once 116 ears are kept and leaves the 50 newest.
void newest_ears::trim() {
    std::vector<std::size_t> order(kept_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return newest_before(kept_.collected_at(a), places_[a], kept_.collected_at(b), places_[b]);
    });
    if (order.size() > most_) order.resize(most_);
    // Kept in the order they came, as they were.
    std::sort(order.begin(), order.end());
    // Rebuilding into a fresh collection drops the removed ears' texts from the block too.
    collection trimmed;
    std::vector<std::size_t> places;
    for (const std::size_t i : order) {
        trimmed.add(kept_.at(i));
        places.push_back(places_[i]);
    }
    kept_ = std::move(trimmed);
    places_ = std::move(places);
}

// Sorts and cuts again because the offers made since the last trim can go past most; kept_ is left
// unchanged.
collection newest_ears::newest() const {
    std::vector<std::size_t> order(kept_.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return newest_before(kept_.collected_at(a), places_[a], kept_.collected_at(b), places_[b]);
    });
    if (order.size() > most_) order.resize(most_);
    collection newest;
    for (const std::size_t i : order) newest.add(kept_.at(i));
    return newest;
}

}  // namespace ears
