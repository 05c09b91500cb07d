#include "core/scan.h"

#include "core/publishing.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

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

namespace {

// The version of both programs, as the build gives it.
constexpr std::string_view EARS_VERSION_TEXT = EARS_VERSION;

}  // namespace

int run_program(system_interface& sys, int argc, const char* const* argv,
                std::string_view program_name, std::string_view usage_head, program_run run) {
    const std::string_view first = argc >= 2 && argv[1] != nullptr ? argv[1] : "";
    // A user asking for help or the version must never start a run, which
    // would write an output file wherever they happen to be.
    if (first == "--version") {
        std::string line(program_name);
        line += " ";
        line += EARS_VERSION_TEXT;
        line += "\n";
        sys.write_console(console_stream::output, line);
        return 0;
    }
    // "/?" is how a Windows user asks.
    if (first == "--help" || first == "/?" ||
        (first.size() >= 2 && first[0] == '-' &&
         (first[1] == '?' || first[1] == 'h' || first[1] == 'H'))) {
        const std::string program = argc >= 1 && argv[0] != nullptr ? argv[0] : "";
        std::string usage(usage_head);
        usage += "\nusage: " + program + "\n   or: " + program +
                 " -R (recursively works on subdirectories)\n\n";
        sys.write_console(console_stream::output, usage);
        return 0;
    }
    return run(sys);
}

bool confirm_overwrite(run_state& run, const output_target& output) {
    // A link counts as there, whether or not it leads anywhere.
    name_facts facts;
    if (!run.note(run.sys.describe_name(output.folder, output.final_name(), facts)).ok()) return false;
    run.print_error("\nears file exists: " + output.shown() + "\n");
    run.print_error("This will overwrite it.  Press CTRL-C to stop or ENTER to continue\n");
    run.sys.wait_for_enter();
    return true;
}

namespace {

// The next entry that matches *.itm, in listing order. A listing that
// fails ends like one that is over, but the run says so and remembers it:
// the items it did not yield are missing.
bool next_item(directory_listing& listing, directory_entry& entry, run_state& run) {
    for (;;) {
        switch (listing.next(entry)) {
            case listing_step::entry:
                if (matches_item_pattern(entry.name)) return true;
                break;
            case listing_step::end: return false;
            case listing_step::failed: run.fail_unreadable(COLLECTION_FOLDER); return false;
        }
    }
}

// The row of a read block, in the output the run has for it: when the
// steps say the next output is due, the one before is closed and the next
// begun and opened first. `opened` is the output as this item opened it,
// when the run holds no descriptor of its own for it.
row_outcome write_row_of(run_state& run, const item_block& block, const std::string& item_name,
                         file_handle& opened, const scan_steps& steps) {
    if (steps.output_due_before && steps.output_due_before(block)) {
        close_output_file(run, opened, run.output.shown());
        if (!steps.begin_next_output()) return row_outcome::run_ended;
        if (!run.output.writer.is_open()) {
            opened = open_output_file(run, run.output);
            // An output that cannot be opened for this row costs this item
            // alone: the creation failure is said, and the run goes on.
            if (!opened.is_open()) return row_outcome::not_listed;
        }
    }
    file_handle& output = run.output.writer.is_open() ? run.output.writer : opened;
    return steps.write_row(run, block, item_name, output) ? row_outcome::listed
                                                          : row_outcome::not_listed;
}

}  // namespace

row_outcome process_item_file(run_state& run, const directory_entry& entry, const scan_steps& steps) {
    item_open item = open_for_reading(run.sys, entry, CURRENT_FOLDER, &run.leases);
    run.note_error(item.error);
    switch (item.status) {
        case item_status::opened: break;
        case item_status::missing:
            run.print_error("Problem locating file!\n");
            return row_outcome::not_listed;
        case item_status::not_a_file:
            run.print_error("\n" + entry.shown() + " is not there\n");
            return row_outcome::not_listed;
        case item_status::unreadable: run.fail_unreadable(entry.shown()); return row_outcome::not_listed;
    }
    // A part the run holds takes the row through its own descriptor; any
    // other output is opened for this item's row alone.
    file_handle opened;
    if (!run.output.writer.is_open()) {
        opened = open_output_file(run, run.output);
        if (!opened.is_open()) return row_outcome::not_listed;
    }
    item_block block;
    const sys_result delivered = run.note(read_item_block(item.file, block));
    // An empty item gives no row and no message; a read that failed is no
    // empty item.
    row_outcome outcome = row_outcome::not_listed;
    if (!delivered.ok()) run.fail_unreadable(entry.shown());
    else if (delivered.value > 0) outcome = write_row_of(run, block, entry.shown(), opened, steps);
    // The number is taken, whether or not the row's writes succeeded.
    if (outcome == row_outcome::listed) ++run.ear_count;
    run.note(item.file.close());
    close_output_file(run, opened, run.output.shown());
    return outcome;
}

std::unique_ptr<directory_listing> open_item_listing(run_state& run) {
    std::unique_ptr<directory_listing> listing = run.sys.list_directory(CURRENT_FOLDER);
    if (!listing) run.fail_unreadable(COLLECTION_FOLDER);
    return listing;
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
class ordered_listing final : public directory_listing {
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

    listing_step next(directory_entry& entry) override {
        if (at_ == items_.size()) return listing_step::end;
        entry = entry_of(items_[at_++]);
        return listing_step::entry;
    }

private:
    std::string names_;
    std::vector<item> items_;
    std::size_t at_ = 0;
};

// Reads the whole listing's item entries and puts them in `order`. Null
// when the listing fails part way: the run must then end, having touched
// nothing, as for a directory that cannot be listed at all.
std::unique_ptr<directory_listing> listing_in_order(run_state& run, directory_listing& listing,
                                                    item_order order) {
    auto ordered = std::make_unique<ordered_listing>();
    const bool read = read_whole_listing(run, listing, COLLECTION_FOLDER, [&](const directory_entry& entry) {
        if (matches_item_pattern(entry.name)) ordered->add(entry);
    });
    if (!read) return nullptr;
    std::vector<ordered_listing::item>& items = ordered->items();
    const ordered_listing& names = *ordered;
    using item = ordered_listing::item;
    if (order == item_order::collected) {
        for (item& packed : items) {
            const directory_entry timed_entry = names.entry_of(packed);
            const sys_result timed = run.note(run.sys.modification_time(timed_entry, packed.time));
            packed.has_time = timed.ok();
            // An entry gone since the listing gets its turn, last, and its
            // own open says so. Any other entry without a time still gets
            // its turn, last, but the ears after it in the collection are
            // numbered one less than they should be: said, and the run fails.
            if (!timed.ok() && !name_is_gone(timed.error)) {
                run.fail_with_error("The time of " + timed_entry.shown() + " could not be read", timed.error);
            }
        }
        std::sort(items.begin(), items.end(),
                  [&names](const item& a, const item& b) { return names.collected_before(a, b); });
    } else {
        std::sort(items.begin(), items.end(),
                  [&names](const item& a, const item& b) { return names.named_before(a, b); });
    }
    return ordered;
}

}  // namespace

std::unique_ptr<directory_listing> start_run(run_state& run, int& status) {
    std::unique_ptr<directory_listing> listing = open_item_listing(run);
    status = RUN_FAILED;
    if (!listing) return nullptr;
    settings_result loaded = load_settings(run.sys, &run.leases);
    if (!loaded.ok()) {
        run.note_error(loaded.error_number);
        run.print_error(loaded.error);
        status = loaded.system_failure ? RUN_FAILED : RUN_BAD_SETTINGS;
        return nullptr;
    }
    run.settings = std::move(loaded.settings);
    run.output_folder = std::move(loaded.output_folder);
    if (run.settings.order != item_order::directory) {
        listing = listing_in_order(run, *listing, run.settings.order);
        if (!listing) return nullptr;
    }
    // What an earlier run cut short left goes before anything is written.
    if (run.settings.from_file) remove_left_parts(run);
    status = RUN_DONE;
    return listing;
}

namespace {

void scan_items(run_state& run, directory_listing& listing, const scan_steps& steps) {
    directory_entry entry;
    if (!next_item(listing, entry, run)) {
        run.print_output(steps.no_items_message);
        return;
    }
    if (steps.first && !steps.first()) return;

    run.print_error("Working on " + entry.shown() + "\n");
    row_outcome outcome = process_item_file(run, entry, steps);
    while (outcome != row_outcome::run_ended && next_item(listing, entry, run)) {
        if (steps.between && !steps.between(outcome == row_outcome::listed)) return;
        run.print_error(entry.shown() + "\n");
        outcome = process_item_file(run, entry, steps);
    }
    if (outcome == row_outcome::run_ended) return;
    if (steps.end) steps.end();
}

}  // namespace

void scan_item_files(run_state& run, directory_listing& listing, const scan_steps& steps) {
    scan_items(run, listing, steps);
    // The last unit is written: the output's file need not be held.
    run.output.held = {};
}

}  // namespace ears
