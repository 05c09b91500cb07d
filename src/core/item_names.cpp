#include "core/item_names.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/folder_entries.h"
#include "core/output_folder.h"

namespace ears {

namespace {

// A byte with the letters A-Z as a-z, the one case folding of names.
unsigned char folded(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

}  // namespace

bool matches_item_pattern(std::string_view name) {
    constexpr std::string_view extension = ".itm";
    if (name.size() < extension.size()) return false;
    const std::string_view tail = name.substr(name.size() - extension.size());
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (folded(tail[i]) != static_cast<unsigned char>(extension[i])) return false;
    }
    return true;
}

entry_step next_item_unsaid(folder_entries& entries, directory_entry& entry) {
    entry_step step;
    while ((step = entries.next(entry)) == entry_step::entry) {
        if (matches_item_pattern(entry.name)) break;
    }
    return step;
}

entry_step said_item_step(run_record& run, entry_step step) {
    if (step == entry_step::failed) run.fail_unreadable(COLLECTION_FOLDER);
    return step;
}

entry_step next_item(run_record& run, folder_entries& entries, directory_entry& entry) {
    return said_item_step(run, next_item_unsaid(entries, entry));
}

bool name_order_before(std::string_view a, std::string_view b) {
    const auto by_folded = [](char x, char y) { return folded(x) < folded(y); };
    if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), by_folded)) return true;
    if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), by_folded)) return false;
    // Names that differ only in case: by their bytes.
    const auto by_byte = [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    };
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), by_byte);
}

namespace {

// The item entries of the directory, all read before the run goes on, in
// the order the owner chose. Memory grows with their number, so each is
// kept once and packed: its names in one buffer shared by all, and a small
// record of where they lie, its kind and its time; the records are sorted.
class ordered_entries final : public folder_entries {
public:
    struct item {
        std::size_t name_at = 0;  // in names_: the name, then the shown name if any
        std::uint32_t name_size = 0;
        std::uint32_t shown_size = 0;  // 0: shown as it is named
        entry_kind kind = entry_kind::unknown;
        std::uint64_t number = 0;  // as the listing gave it
        bool has_time = false;
        file_time time;
    };

    void add(const directory_entry& entry) {
        item packed;
        packed.name_at = names_.size();
        packed.name_size = static_cast<std::uint32_t>(entry.name.size());
        packed.shown_size = static_cast<std::uint32_t>(entry.shown_name.size());
        packed.kind = entry.kind;
        packed.number = entry.number;
        names_ += entry.name;
        names_ += entry.shown_name;
        items_.push_back(packed);
    }

    std::vector<item>& items() { return items_; }

    std::string_view name_of(const item& packed) const {
        return std::string_view(names_).substr(packed.name_at, packed.name_size);
    }
    std::string_view shown_of(const item& packed) const {
        if (packed.shown_size == 0) return name_of(packed);
        return std::string_view(names_).substr(packed.name_at + packed.name_size, packed.shown_size);
    }
    directory_entry entry_of(const item& packed) const {
        directory_entry entry;
        entry.name = name_of(packed);
        if (packed.shown_size != 0) entry.shown_name = shown_of(packed);
        entry.kind = packed.kind;
        entry.number = packed.number;
        return entry;
    }

    // Both systems compare names in their UTF-8 form, so that one
    // directory gives one order on either; names that show alike by their
    // own bytes.
    bool named_before(const item& a, const item& b) const {
        const std::string_view shown_a = shown_of(a);
        const std::string_view shown_b = shown_of(b);
        if (shown_a != shown_b) return name_order_before(shown_a, shown_b);
        return name_order_before(name_of(a), name_of(b));
    }

    // Oldest first, ties by name; an entry without a time after all others.
    bool collected_before(const item& a, const item& b) const {
        if (a.has_time != b.has_time) return a.has_time;
        if (a.has_time && (a.time < b.time || b.time < a.time)) return a.time < b.time;
        return named_before(a, b);
    }

    entry_step next(directory_entry& entry) override {
        if (at_ == items_.size()) return entry_step::end;
        entry = entry_of(items_[at_++]);
        return entry_step::entry;
    }

private:
    std::string names_;
    std::vector<item> items_;
    std::size_t at_ = 0;
};

}  // namespace

items_read items_in_order(run_record& run, folder_entries& entries, item_order order) {
    auto ordered = std::make_unique<ordered_entries>();
    directory_entry entry;
    entry_step step;
    while ((step = next_item(run, entries, entry)) == entry_step::entry) ordered->add(entry);
    if (step == entry_step::failed) return {};
    std::vector<ordered_entries::item>& items = ordered->items();
    const ordered_entries& listed = *ordered;
    using item = ordered_entries::item;
    if (order == item_order::collected) {
        for (item& packed : items) {
            const directory_entry timed_entry = listed.entry_of(packed);
            const result<file_time> timed = run.sys.files.modification_time(timed_entry);
            packed.has_time = timed.ok();
            if (timed.ok()) packed.time = timed.value();
            // An entry gone since it was read gets its turn, last, and its
            // own open says so. Any other entry without a time still gets
            // its turn, last, but the ears after it in the collection are
            // numbered one less than they should be: said, and the run fails.
            if (!timed.ok() && !name_is_gone(timed.error())) {
                run.fail_with_error("The time of " + timed_entry.shown() + " could not be read", timed.error());
            }
        }
        std::sort(items.begin(), items.end(),
                  [&listed](const item& a, const item& b) { return listed.collected_before(a, b); });
    } else if (order == item_order::name) {
        std::sort(items.begin(), items.end(),
                  [&listed](const item& a, const item& b) { return listed.named_before(a, b); });
    }
    const std::size_t count = items.size();
    return {std::move(ordered), count};
}

}  // namespace ears
