#include "core/scan.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/folder_entries.h"
#include "core/helper_thread.h"
#include "core/item_file.h"
#include "core/item_names.h"
#include "core/lease_wait.h"
#include "core/opening.h"
#include "core/output_file.h"

namespace ears {

namespace {

// Says why an item that did not open gives no row.
void say_not_opened(run_record& run, const directory_entry& entry, item_status status) {
    switch (status) {
        case item_status::opened: break;
        case item_status::missing:
            run.narrate("Problem locating file!\n");
            if (!run.narrating()) run.print_error("\n" + entry.shown() + " could not be found\n");
            break;
        case item_status::refused: run.print_error("\n" + entry.shown() + " is not there\n"); break;
        case item_status::system_failed: run.fail_unreadable(entry.shown()); break;
    }
}

// Hands an item's block to the sink, as its read delivered it. An empty
// item gives no row and no message; a read that failed is no empty item.
row_outcome take_block(run_record& run, item_sink& sink, const directory_entry& entry, const sys_result& delivered,
                       const item_block& block, const file_facts* facts, file_handle* opened) {
    if (!delivered.ok()) {
        run.fail_unreadable(entry.shown());
        return row_outcome::not_listed;
    }
    if (delivered.value() == 0) return row_outcome::not_listed;
    const file_facts none;
    return sink.take({entry, block, facts != nullptr ? *facts : none}, opened);
}

// Takes one item file through the opens, the read and the sink.
row_outcome process_item_file(run_record& run, const directory_entry& entry, item_sink& sink) {
    result<file_handle> item = open_for_reading(run.sys, entry, CURRENT_FOLDER, &run.leases);
    if (!item.ok()) {
        say_not_opened(run, entry, item_status_of(item));
        return row_outcome::not_listed;
    }
    output_target* per_item = sink.output_opened_per_item();
    file_handle opened;
    if (per_item != nullptr) {
        opened = open_output_file(run, *per_item);
        if (!opened.is_open()) return row_outcome::not_listed;
    }
    item_block block;
    const sys_result delivered = read_item_block(item.value(), block);
    const row_outcome outcome =
        take_block(run, sink, entry, delivered, block, item->described(), per_item != nullptr ? &opened : nullptr);
    (void)item->close();
    if (per_item != nullptr) close_output_file(run, opened, per_item->shown());
    return outcome;
}

// How far the items are read ahead of the one the run takes: enough to keep
// both threads busy, little enough to cost nothing in memory.
constexpr std::size_t READ_AHEAD_ITEMS = 64;

// One item as it was read ahead: the listing's step that gave it (or
// ended the listing), how its open went and what its read delivered.
struct read_slot {
    entry_step step = entry_step::end;
    directory_entry entry;
    int open_error = 0;  // 0: it opened; else as open_for_reading failed
    sys_result delivered{0L};
    item_block block;
    file_facts facts;
    bool described = false;
    bool ready = false;  // read, or the listing's last step
};

// The items read by two threads, the run's own and a helper, while the run
// takes them in the listing's order: each thread steps the listing and
// reads the item it stepped to, and the run takes each item once it and
// those before it are read. The run says and writes what one thread would:
// only it speaks, in order, and an open that meets another's lease is made
// again by the run in its turn, waiting and saying so as it always does.
class read_ahead {
public:
    read_ahead(system_interface& sys, folder_entries& items) : sys_(sys), items_(items), slots_(READ_AHEAD_ITEMS) {
        no_waits_.waits = false;
    }
    read_ahead(const read_ahead&) = delete;
    read_ahead& operator=(const read_ahead&) = delete;
    ~read_ahead() { stop(); }

    // The helper started on the entries after those already taken; false
    // when none could be.
    bool start() { return helper_.start(&read_ahead::help, this); }

    // The next item, in the listing's order, once it is read: read by the
    // run itself while the helper reads another, when one is left to read.
    read_slot& next() {
        std::unique_lock<std::mutex> held(mutex_);
        read_slot& wanted = slots_[taken_ % slots_.size()];
        while (!wanted.ready) {
            if (!claim_and_read(held)) changed_.wait(held);
        }
        return wanted;
    }

    // The item next() gave is taken: its room is free for another.
    void taken() {
        std::lock_guard<std::mutex> held(mutex_);
        slots_[taken_ % slots_.size()].ready = false;
        ++taken_;
        changed_.notify_all();
    }

    // The helper told to end and waited for: no read is left going on.
    void stop() {
        {
            std::lock_guard<std::mutex> held(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        helper_.join();
    }

private:
    static void help(void* self) {
        auto* ahead = static_cast<read_ahead*>(self);
        std::unique_lock<std::mutex> held(ahead->mutex_);
        while (!ahead->stopping_ && !ahead->listed_all_) {
            if (!ahead->claim_and_read(held)) ahead->changed_.wait(held);
        }
    }

    // Steps the listing to the next item, while there is room for it, and
    // reads it with the lock let go; false when there is nothing to do.
    bool claim_and_read(std::unique_lock<std::mutex>& held) {
        if (stopping_ || listed_all_ || claimed_ - taken_ >= slots_.size()) return false;
        read_slot& slot = slots_[claimed_ % slots_.size()];
        ++claimed_;
        slot.step = next_item_unsaid(items_, slot.entry);
        if (slot.step == entry_step::entry) {
            held.unlock();
            read(slot);
            held.lock();
        } else {
            listed_all_ = true;
        }
        slot.ready = true;
        changed_.notify_all();
        return true;
    }

    void read(read_slot& slot) {
        result<file_handle> item = open_for_reading(sys_, slot.entry, CURRENT_FOLDER, &no_waits_);
        slot.open_error = item.ok() ? 0 : item.error();
        slot.described = false;
        if (!item.ok()) return;
        slot.delivered = read_item_block(item.value(), slot.block);
        if (const file_facts* facts = item->described()) {
            slot.facts = *facts;
            slot.described = true;
        }
        (void)item->close();
    }

    system_interface& sys_;
    folder_entries& items_;  // stepped only with the lock held
    lease_budget no_waits_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<read_slot> slots_;  // item i in slots_[i % size]
    std::size_t claimed_ = 0;       // items the listing has been stepped to
    std::size_t taken_ = 0;         // items the run has taken
    bool listed_all_ = false;
    bool stopping_ = false;
    helper_thread helper_;
};

// Takes an item read ahead as process_item_file() would have taken it.
row_outcome take_read_ahead(run_record& run, const read_slot& slot, item_sink& sink) {
    if (slot.open_error != 0 && leased_elsewhere(slot.open_error)) return process_item_file(run, slot.entry, sink);
    if (slot.open_error != 0) {
        say_not_opened(run, slot.entry, item_status_of_error(slot.open_error));
        return row_outcome::not_listed;
    }
    return take_block(run, sink, slot.entry, slot.delivered, slot.block, slot.described ? &slot.facts : nullptr,
                      nullptr);
}

}  // namespace

void scan_item_files(run_record& run, folder_entries& items, item_sink& sink, std::string_view no_items_message) {
    directory_entry entry;
    if (next_item(run, items, entry) != entry_step::entry) {
        run.print_output(no_items_message);
        return;
    }
    if (!sink.first_found()) return;
    // The items after the first are read ahead where a second thread may
    // call the system, and where no output is opened between an item's
    // open and its read.
    std::unique_ptr<read_ahead> ahead;
    if (sink.output_opened_per_item() == nullptr && run.sys.files.takes_calls_from_two_threads()) {
        ahead = std::make_unique<read_ahead>(run.sys, items);
        if (!ahead->start()) ahead.reset();
    }
    run.say_item(entry.shown(), true);
    row_outcome outcome = process_item_file(run, entry, sink);
    sink.after_item(outcome == row_outcome::listed);
    // A run that can no longer publish anything has nothing left to do.
    while (outcome != row_outcome::run_ended && !run.stopped()) {
        const read_slot* slot = ahead ? &ahead->next() : nullptr;
        const entry_step step = slot != nullptr ? said_item_step(run, slot->step) : next_item(run, items, entry);
        if (step != entry_step::entry) break;
        if (!sink.before_next(outcome == row_outcome::listed)) return;
        const directory_entry& current = slot != nullptr ? slot->entry : entry;
        run.say_item(current.shown(), false);
        outcome = slot != nullptr ? take_read_ahead(run, *slot, sink) : process_item_file(run, entry, sink);
        if (ahead) ahead->taken();
        sink.after_item(outcome == row_outcome::listed);
    }
    if (ahead) ahead->stop();
    if (outcome == row_outcome::run_ended || run.stopped()) return;
    sink.end();
}

}  // namespace ears
