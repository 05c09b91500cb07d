#include "core/publication.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <set>
#include <utility>

#include "core/folder_entries.h"

namespace ears {

std::string_view why_text(nothing_published why) {
    switch (why) {
        case nothing_published::no_items: return "no item files";
        case nothing_published::run_failed: return "the run failed";
        case nothing_published::another_run: return "another run is publishing there";
        case nothing_published::dry_run: return "a dry run";
    }
    return "the run failed";
}

publication::~publication() {
    // A run that ended before its publication did (an early return) still
    // leaves no lock file behind; what its removal could say is moot.
    if (lock_.is_open() && folder_ != nullptr) (void)lock_.unlock_folder(folder_->id());
}

void publication::set_program(std::string prefix, std::function<bool(std::string_view)> is_output_name,
                              std::string_view stand_in_page) {
    prefix_ = std::move(prefix);
    is_output_name_ = std::move(is_output_name);
    stand_in_page_ = stand_in_page;
}

bool publication::begin(run_record& run, const output_folder& folder) {
    run_ = &run;
    folder_ = &folder;
    user_ = run.sys.files.run_user();
    // A dry run takes no lock that a real run would wait for, and leaves
    // what a killed run left for the next real one.
    if (!dry_run_ && !take_lock()) return false;
    if (!read_names()) {
        say_nothing_published(nothing_published::run_failed);
        return false;
    }
    // Under the lock, whatever parts are there were left by a run that was
    // killed.
    if (dry_run_ || remove_left_parts()) return true;
    say_nothing_published(nothing_published::run_failed);
    return false;
}

bool publication::read_names() {
    result<std::unique_ptr<folder_entries>> entries = run_->sys.files.list_folder(folder_->id());
    if (!entries.ok()) {
        run_->fail_unreadable(folder_->shown());
        return false;
    }
    // Only the names the site may own are kept: the folder may be the
    // collection's own, with an item for every ear.
    return read_all_entries(*run_, *entries.value(), folder_->shown(), [&](const directory_entry& entry) {
        if (entry.name.compare(0, prefix_.size(), prefix_) == 0 || !is_output_name_ || is_output_name_(entry.name))
            names_[entry.name] = entry.kind;
    });
}

bool publication::take_lock() {
    run_record& run = *run_;
    const std::int64_t started = run.sys.clock.monotonic_ms();
    bool said = false;
    for (;;) {
        result<file_handle> locked = file_handle::lock_folder(run.sys.files, folder_->id());
        if (locked.ok()) {
            lock_ = locked.take();
            return true;
        }
        if (locked.error() == EPERM) {
            // A lock file someone else made is not waited on.
            run.print_error("\n" + folder_->shown_path_of(std::string(LOCK_FILE_NAME)) +
                            " is another user's, or no lock file: remove it to publish there\n");
            run.fail();
            say_nothing_published(nothing_published::run_failed);
            return false;
        }
        if (locked.error() != EWOULDBLOCK) {
            run.fail_with_error(folder_->shown() + " could not be locked", locked.error());
            say_nothing_published(nothing_published::run_failed);
            return false;
        }
        if (run.sys.clock.monotonic_ms() - started >= PUBLICATION_WAIT_MS) {
            run.fail();
            say_nothing_published(nothing_published::another_run);
            return false;
        }
        if (!said) run.print_error("Waiting for another run publishing into " + folder_->shown() + "\n");
        said = true;
        run.sys.clock.pause_ms(PUBLICATION_RETRY_MS);
    }
}

bool publication::let_go_of_lock() {
    if (!lock_.is_open()) return true;
    const sys_result released = lock_.unlock_folder(folder_->id());
    if (released.ok()) return true;
    run_->say_with_error(folder_->shown_path_of(std::string(LOCK_FILE_NAME)) + " could not be removed",
                         released.error());
    ++names_left_;
    return false;
}

bool publication::remove_left_parts() {
    run_record& run = *run_;
    const folder_id folder = folder_->id();
    const auto is_left_part = [this](std::string_view name) {
        if (name.compare(0, prefix_.size(), prefix_) != 0) return false;
        name.remove_prefix(prefix_.size());
        if (name.compare(0, KEPT_MARK.size(), KEPT_MARK) == 0 && is_output_name_(name.substr(KEPT_MARK.size())))
            return true;
        return name == STAND_IN_NAME || is_output_name_(name);
    };
    std::vector<std::string> left;
    for (const auto& entry : names_) {
        if (is_left_part(entry.first)) left.push_back(entry.first);
    }
    bool all = true;
    for (const std::string& name : left) {
        const sys_result removed = run.sys.files.remove_file(folder, name);
        if (removed.ok() || name_is_gone(removed.error())) {
            names_.erase(name);
            continue;
        }
        run.fail_with_error(folder_->shown_path_of(name) + " could not be removed", removed.error());
        all = false;
    }
    return all;
}

output_target& publication::open(output_target target, placement how) {
    target.write_as_part(prefix_ + target.written_name(), dry_run_);
    // Only a regular file of the run user's own (or one the listing said
    // nothing of) may be the one a part leaves as it is; a picture is only
    // ever placed where its name is free.
    const auto there = names_.find(target.final_name());
    const bool may_be_regular =
        there != names_.end() && (there->second == entry_kind::regular || there->second == entry_kind::unknown);
    if (keeps_unchanged_ && how != placement::picture && may_be_regular) target.compare_with_old(user_);
    parts_.push_back({std::move(target), how});
    return parts_.back().target;
}

void publication::withdraw(output_target& withdrawn) {
    withdrawn.let_go();
    if (!withdrawn.in_memory()) (void)remove_own(withdrawn.written_name());
    parts_.remove_if([&](const part& p) { return &p.target == &withdrawn; });
}

void publication::retire_leaving(const std::function<int(std::string_view)>& rank,
                                 const std::function<placement(std::string_view)>& how) {
    std::vector<std::string> leaving;
    for (const auto& entry : names_) {
        if (rank(entry.first) > 0) leaving.push_back(entry.first);
    }
    // By rank, the highest first; names of one rank in one order every run.
    std::sort(leaving.begin(), leaving.end(), [&](const std::string& a, const std::string& b) {
        const int rank_a = rank(a), rank_b = rank(b);
        return rank_a != rank_b ? rank_a > rank_b : a < b;
    });
    for (const std::string& name : leaving) retired_.push_back({name, how(name)});
}

std::string publication::kept_name(const std::string& name) const {
    return prefix_ + std::string(KEPT_MARK) + name;
}

publish_outcome publication::publish(run_record& run, bool found_items) {
    assert(&run == run_ && "a publication ends with the run it began with");
    std::optional<nothing_published> why;
    if (run.failed() || !every_part_finished()) why = nothing_published::run_failed;
    else if (!found_items) why = nothing_published::no_items;
    else if (dry_run_) why = nothing_published::dry_run;
    if (why == nothing_published::dry_run) {
        std::string said = "A run would publish in " + folder_->shown() + ":\n";
        for (const std::string& step : plan()) said += "  " + step + "\n";
        run.conclude(said);
    }
    if (why) {
        abandon(*why);
        return failure(*why);
    }
    const int unchanged = set_unchanged_apart();
    // Counted before: a commit places every part, or none.
    int replacing = 0, adding = 0;
    for (const part& p : parts_) {
        if (p.how == placement::picture) continue;
        if (had(p.target.final_name())) ++replacing;
        else ++adding;
    }
    publish_outcome done = commit(run);
    if (done.ok()) {
        done.value().unchanged = unchanged;
        done.value().replaced = replacing;
        done.value().added = adding + done.value().pictures_placed;
    }
    return done;
}

int publication::set_unchanged_apart() {
    int unchanged = 0;
    for (auto it = parts_.begin(); it != parts_.end();) {
        if (!it->target.unchanged()) {
            ++it;
            continue;
        }
        // A part written as it went (the listing, a page without views)
        // was made before it was known to be the same.
        it->target.let_go();
        if (it->target.begun()) (void)remove_own(it->target.written_name());
        it = parts_.erase(it);
        ++unchanged;
    }
    return unchanged;
}

// A part that was never finished would be published cut short: only a
// fault of the run's own can leave one, and the run publishes nothing.
bool publication::every_part_finished() {
    bool all = true;
    for (const part& p : parts_) {
        if (p.target.finished()) continue;
        run_->print_error("\n" + p.target.shown() + " was not written to its end\n");
        run_->fail();
        all = false;
    }
    return all;
}

namespace {

// A file system that cannot do what was asked in one step (a second name,
// an exchange, a rename that never replaces; some answer that they may
// not, as FAT does for second names).
bool cannot(int error) {
    const error_meaning meaning = meaning_of(error);
    return meaning == error_meaning::unsupported || meaning == error_meaning::not_permitted;
}

}  // namespace

// A name that cannot be replaced (a folder, or in a sticky folder another
// owner's file) is found before anything is renamed: from what the
// folder's listing said, and where it said too little, or in a sticky
// folder, from a look at the name.
bool publication::can_publish() {
    file_system& files = run_->sys.files;
    std::optional<bool> others_may_not_replace;  // a sticky folder of another owner's
    bool all = true;
    for (const part& p : parts_) {
        if (p.how == placement::picture) continue;
        const std::string& name = p.target.final_name();
        const auto listed = names_.find(name);
        if (listed == names_.end()) continue;
        int error = 0;
        if (!others_may_not_replace) {
            const result<file_facts> facts = files.describe_folder(folder_->id());
            if (!facts.ok()) error = facts.error();
            others_may_not_replace = facts.ok() && facts->sticky && facts->owner != user_;
        }
        if (error == 0 && (listed->second != entry_kind::regular || *others_may_not_replace)) {
            const result<name_facts> there = files.describe_name(folder_->id(), name);
            if (!there.ok() && !name_is_gone(there.error())) error = there.error();
            else if (there.ok() && there->entry.kind == file_kind::directory) error = EISDIR;
            else if (there.ok() && there->entry.owner != user_ && *others_may_not_replace) error = EPERM;
        }
        if (error == 0) continue;
        run_->fail_with_error(p.target.shown() + " cannot be replaced", error);
        all = false;
    }
    return all;
}

// The pictures, the pages the last first, then the ways in; the names that
// leave the site come after, the last first.
std::vector<const publication::part*> publication::commit_order() const {
    std::vector<const part*> order;
    for (const part& p : parts_) {
        if (p.how == placement::picture) order.push_back(&p);
    }
    for (auto it = parts_.rbegin(); it != parts_.rend(); ++it) {
        if (it->how == placement::page) order.push_back(&*it);
    }
    for (const part& p : parts_) {
        if (p.how == placement::entrance) order.push_back(&p);
    }
    return order;
}

// Every part on the disk before any has its name, so that a power cut
// never leaves a name on a file without its bytes: one call for the whole
// file system where there is one, else each part by itself.
bool publication::sync_parts() {
    const sys_result all = lock_.sync_file_system();
    if (all.ok()) return true;
    if (all.error() != ENOTSUP) {
        run_->fail_with_error(folder_->shown() + " could not be flushed", all.error());
        return false;
    }
    for (const part& p : parts_) {
        result<file_handle> file = file_handle::open(run_->sys, folder_->id(), p.target.written_name(),
                                                     open_mode::append, &run_->leases, p.target.shown());
        sys_result synced = file.ok() ? file->sync() : file.failure();
        if (synced.ok()) synced = file->close();
        if (synced.ok()) continue;
        run_->fail_with_error(p.target.shown() + " could not be flushed", synced.error());
        return false;
    }
    return true;
}

// The stand-in's part, written and flushed once.
bool publication::make_stand_in() {
    if (stand_in_made_) return true;
    const std::string part_name = stand_in_part();
    const std::string shown = folder_->shown_path_of(part_name);
    result<file_handle> made =
        file_handle::open(run_->sys, folder_->id(), part_name, open_mode::create_new, &run_->leases, shown);
    sys_result written = made.ok() ? made->write_all(stand_in_page_) : made.failure();
    if (written.ok()) written = made->sync();
    if (written.ok()) written = made->close();
    if (!written.ok()) {
        run_->fail_with_error(shown + " could not be written", written.error());
        return false;
    }
    stand_in_made_ = true;
    return true;
}

// One commit as it goes: every step it has taken, each recorded before the
// call that may fail, with what putting it back takes.
class publication::committing {
public:
    explicit committing(publication& site) : site_(site), files_(site.run_->sys.files), folder_(site.folder_->id()) {}

    // One name's step, and what putting it back takes.
    struct step {
        std::string name;
        std::string kept;  // where the old file is kept: a second name, or its only one
        std::string shown;
        placement how = placement::page;
        bool old_kept = false;    // the old file has its kept name
        bool old_aside = false;   // ... and no longer its own
        bool new_placed = false;  // the name holds this run's file, or the stand-in
        bool stands_in = false;   // ... the stand-in of a page that leaves
        std::string part_left;    // the part's own name, when it still names the file placed
    };

    // Gives one part its name; false, said, when it could not.
    bool place(const part& p);
    // The stand-in under every new page's name: whether every page's name
    // then has a file, or the stand-ins could not be placed.
    enum class stand_ins { failed, pages_missing, every_page_there };
    stand_ins place_stand_ins(const std::vector<const part*>& order);
    // Takes a name out of the site; false, said, when it could not.
    bool retire(const retired_name& retired);
    // Undoes the steps taken; what could not be undone is said.
    void put_back();
    // Once the commit is whole: the names the run still has of its own.
    void drop_what_is_left(commit_outcome& outcome);

    const std::vector<step>& steps() const { return steps_; }

private:
    step& new_step(const std::string& name, const std::string& shown, placement how) {
        steps_.push_back({name, site_.kept_name(name), shown, how, false, false, false, false, {}});
        return steps_.back();
    }
    // Gives `from` the name `to`, which had no file a moment ago, never
    // replacing what took it meanwhile where the file system can (a rename
    // that never replaces, or else a second name and the first removed);
    // recorded in `done` as soon as the name is placed.
    sys_result place_new(const std::string& from, const std::string& to, step& done);
    // Moves the old file of `done` to its kept name.
    sys_result move_aside(step& done);
    // Writes a copy of the stand-in under `name`, a name of the run's own
    // that no file has: where there are no second names, each name that
    // stands in needs its own.
    sys_result write_stand_in_copy(const std::string& name);
    // Puts the stand-in under a page's name, in place of whatever it
    // holds; false when it could not.
    bool stand_in_over(const std::string& name);

    publication& site_;
    file_system& files_;
    folder_id folder_;
    std::vector<step> steps_;
    // The new pages' names that hold the stand-in until their page takes them.
    std::set<std::string> stood_in_;
};

sys_result publication::committing::place_new(const std::string& from, const std::string& to, step& done) {
    const sys_result renamed = files_.rename_no_replace(folder_, from, to);
    if (renamed.ok()) done.new_placed = true;
    if (renamed.ok() || !cannot(renamed.error())) return renamed;
    const sys_result linked = files_.link_name(folder_, from, to);
    if (linked.ok()) {
        done.new_placed = true;
        done.part_left = from;
        if (files_.remove_file(folder_, from).ok()) done.part_left.clear();
        return linked;
    }
    if (!cannot(linked.error())) return linked;
    // Neither: the name was free a moment ago, and only a run that shares
    // the collector's rights could have taken it since.
    const result<name_facts> there = files_.describe_name(folder_, to);
    if (there.ok()) return failure(EEXIST);
    if (!name_is_gone(there.error())) return there.failure();
    const sys_result replaced = files_.rename_replacing(folder_, from, to);
    if (replaced.ok()) done.new_placed = true;
    return replaced;
}

sys_result publication::committing::move_aside(step& done) {
    // The kept name is the run's own: nothing else may have it.
    sys_result moved = files_.rename_no_replace(folder_, done.name, done.kept);
    if (!moved.ok() && cannot(moved.error())) moved = files_.rename_replacing(folder_, done.name, done.kept);
    if (moved.ok()) done.old_kept = done.old_aside = true;
    return moved;
}

sys_result publication::committing::write_stand_in_copy(const std::string& name) {
    result<file_handle> made = file_handle::open(site_.run_->sys, folder_, name, open_mode::create_new,
                                                 &site_.run_->leases, site_.folder_->shown_path_of(name));
    sys_result written = made.ok() ? made->write_all(site_.stand_in_page_) : made.failure();
    if (written.ok()) written = made->sync();
    if (written.ok()) written = made->close();
    return written;
}

bool publication::committing::place(const part& p) {
    run_record& run = *site_.run_;
    const std::string& part_name = p.target.written_name();
    const std::string& name = p.target.final_name();
    const std::string& shown = p.target.shown();
    // A stand-in's own step puts the name back: it had no file.
    if (stood_in_.count(name) != 0) {
        const sys_result renamed = files_.rename_replacing(folder_, part_name, name);
        if (renamed.ok()) stood_in_.erase(name);
        if (renamed.ok()) return true;
        run.fail_with_error(shown + " could not be published", renamed.error());
        return false;
    }
    step& done = new_step(name, shown, p.how);
    if (p.how == placement::picture) {
        const sys_result placed = place_new(part_name, name, done);
        // A name taken meanwhile is left to whoever took it.
        if (!placed.ok() && placed.error() == EEXIST) (void)files_.remove_file(folder_, part_name);
        if (placed.ok() || placed.error() == EEXIST) return true;
        run.fail_with_error("The picture " + shown + " could not be copied", placed.error());
        return false;
    }
    sys_result placed = sys_result(0L);
    if (!site_.had(name)) {
        // Where nothing had the name, nothing that takes it meanwhile is replaced.
        placed = place_new(part_name, name, done);
    } else {
        // The part and the old file exchange their names in one step: the
        // old file is kept under the part's name until the commit is
        // whole, so that it can be put back; the name itself never goes
        // missing.
        done.kept = part_name;
        placed = files_.exchange_names(folder_, part_name, name);
        done.old_kept = done.old_aside = done.new_placed = placed.ok();
        if (!placed.ok() && cannot(placed.error())) {
            // Without an exchange, the old file keeps a second name.
            done.kept = site_.kept_name(name);
            placed = files_.link_name(folder_, name, done.kept);
            if (placed.ok()) {
                done.old_kept = true;
                placed = files_.rename_replacing(folder_, part_name, name);
                done.new_placed = placed.ok();
            } else if (cannot(placed.error())) {
                // Without either, the name is briefly empty: moved aside,
                // then given the new file.
                placed = move_aside(done);
                if (placed.ok()) placed = place_new(part_name, name, done);
            }
        }
        // A name that went since the run read the folder is new again.
        if (!placed.ok() && name_is_gone(placed.error()) && !done.old_kept) placed = place_new(part_name, name, done);
    }
    if (placed.ok()) return true;
    run.fail_with_error(shown + " could not be published", placed.error());
    return false;
}

bool publication::committing::retire(const retired_name& retired) {
    run_record& run = *site_.run_;
    const std::string& name = retired.name;
    step& done = new_step(name, site_.folder_->shown_path_of(name), retired.how);
    sys_result kept = sys_result(0L);
    if (retired.how != placement::page) {
        // A way in leaves at once: no page links to it any more.
        kept = move_aside(done);
    } else {
        // A page keeps a second name while its stand-in takes the name.
        kept = files_.link_name(folder_, name, done.kept);
        if (kept.ok()) {
            done.old_kept = true;
            // The stand-in takes the page's name, and gets its own name
            // back for the next page that leaves.
            if (!site_.make_stand_in()) return false;
            sys_result stood = files_.rename_replacing(folder_, site_.stand_in_part(), name);
            done.new_placed = done.stands_in = stood.ok();
            if (stood.ok()) stood = files_.link_name(folder_, name, site_.stand_in_part());
            if (stood.ok()) return true;
            run.fail_with_error(done.shown + " could not be removed", stood.error());
            return false;
        }
        if (cannot(kept.error())) {
            // Without second names: a copy of the stand-in under the kept
            // name, which then exchanges its file with the page's name.
            kept = write_stand_in_copy(done.kept);
            if (kept.ok()) kept = files_.exchange_names(folder_, done.kept, name);
            if (kept.ok()) {
                done.old_kept = done.old_aside = done.new_placed = done.stands_in = true;
                return true;
            }
            const bool no_exchange = cannot(kept.error());
            if (!site_.remove_own(done.kept)) return false;
            // Without an exchange either, the page leaves at once.
            if (no_exchange) kept = move_aside(done);
        }
    }
    if (!kept.ok() && name_is_gone(kept.error())) return true;
    if (kept.ok()) return true;
    run.fail_with_error(done.shown + " could not be removed", kept.error());
    return false;
}

publication::committing::stand_ins publication::committing::place_stand_ins(const std::vector<const part*>& order) {
    std::vector<const part*> fresh;
    for (const part* p : order) {
        if (p->how == placement::page && !site_.had(p->target.final_name())) fresh.push_back(p);
    }
    if (fresh.empty()) return stand_ins::every_page_there;
    if (!site_.make_stand_in()) return stand_ins::failed;
    const std::string stand_in = site_.stand_in_part();
    for (const part* p : fresh) {
        const std::string& name = p->target.final_name();
        step& done = new_step(name, p->target.shown(), placement::page);
        sys_result placed = files_.link_name(folder_, stand_in, name);
        if (placed.ok()) done.new_placed = true;
        else if (cannot(placed.error())) {
            // Without second names, each new name gets a copy of its own,
            // made under the kept name that a new name never needs.
            placed = write_stand_in_copy(done.kept);
            if (placed.ok()) placed = place_new(done.kept, name, done);
            if (!placed.ok() && !site_.remove_own(done.kept)) return stand_ins::failed;
            if (!placed.ok() && cannot(placed.error()) && stood_in_.empty()) {
                steps_.pop_back();
                return stand_ins::pages_missing;
            }
        }
        if (!placed.ok()) {
            site_.run_->fail_with_error(p->target.shown() + " could not be published", placed.error());
            return stand_ins::failed;
        }
        stood_in_.insert(name);
    }
    return stand_ins::every_page_there;
}

bool publication::committing::stand_in_over(const std::string& name) {
    if (site_.make_stand_in()) {
        const std::string stand_in = site_.stand_in_part();
        if (files_.rename_replacing(folder_, stand_in, name).ok()) {
            // The stand-in gets its own name back for the next page; where
            // it cannot, it is made anew.
            if (!files_.link_name(folder_, name, stand_in).ok()) site_.stand_in_made_ = false;
            return true;
        }
    }
    const std::string copy = site_.kept_name(name);
    if (!site_.remove_own(copy)) return false;
    if (write_stand_in_copy(copy).ok() && files_.rename_replacing(folder_, copy, name).ok()) return true;
    (void)site_.remove_own(copy);
    return false;
}

void publication::committing::put_back() {
    std::vector<std::string> new_files;
    std::vector<std::string> kept_aside;
    // First every page that had no name before holds the stand-in, which
    // links to nothing; then the old files come back, the last step first;
    // only then do those names go, so that no page still there links to a
    // name that is gone.
    std::vector<const step*> stood_in;
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        const step& done = *it;
        // A new page's name that still holds the stand-in needs none put over it.
        if (done.new_placed && !done.old_kept && done.how == placement::page &&
            (stood_in_.count(done.name) != 0 || stand_in_over(done.name)))
            stood_in.push_back(&done);
    }
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
        const step& done = *it;
        if (!done.part_left.empty()) (void)site_.remove_own(done.part_left);
        if (std::find(stood_in.begin(), stood_in.end(), &done) != stood_in.end()) continue;
        if (done.new_placed && done.old_kept) {
            const sys_result back = files_.rename_replacing(folder_, done.kept, done.name);
            if (!back.ok())
                new_files.push_back(done.shown + " holds this run's file, its old one kept as " +
                                    site_.folder_->shown_path_of(done.kept));
        } else if (done.new_placed) {
            const sys_result removed = files_.remove_file(folder_, done.name);
            if (!removed.ok() && !name_is_gone(removed.error())) new_files.push_back(done.shown + " holds this run's file");
        } else if (done.old_aside) {
            sys_result back = files_.rename_no_replace(folder_, done.kept, done.name);
            // Where a rename always replaces, the name it had is still free:
            // nothing of the run's took it.
            if (!back.ok() && cannot(back.error())) back = files_.rename_replacing(folder_, done.kept, done.name);
            if (!back.ok()) kept_aside.push_back(done.shown + " as " + site_.folder_->shown_path_of(done.kept));
        } else if (done.old_kept) {
            (void)site_.remove_own(done.kept);
        }
    }
    for (const step* done : stood_in) {
        const sys_result removed = files_.remove_file(folder_, done->name);
        if (!removed.ok() && !name_is_gone(removed.error())) new_files.push_back(done->shown + " holds this run's file");
    }
    site_.remove_parts();
    (void)site_.let_go_of_lock();
    if (new_files.empty() && kept_aside.empty()) {
        site_.say_nothing_published(nothing_published::run_failed);
        return;
    }
    std::string message = "\nThe site in " + site_.folder_->shown() + " could not be put back as it was:";
    for (const std::string& name : new_files) message += "\n" + name;
    for (const std::string& name : kept_aside) message += "\nthe old " + name + " is kept";
    site_.run_->print_error(message + "\n");
    site_.run_->fail();
}

void publication::committing::drop_what_is_left(commit_outcome& outcome) {
    // The pages that left first: no page links to their stand-ins any more.
    if (site_.stand_in_made_) (void)site_.drop(site_.stand_in_part());
    for (const step& done : steps_) {
        if (done.stands_in && site_.drop(done.name)) outcome.retired.push_back(done.shown);
    }
    for (const step& done : steps_) {
        if (done.old_kept) (void)site_.drop(done.kept);
        if (!done.part_left.empty()) (void)site_.drop(done.part_left);
    }
}

publish_outcome publication::commit(run_record& run) {
    if (run.failed() || !can_publish() || !sync_parts()) {
        abandon(nothing_published::run_failed);
        return failure(nothing_published::run_failed);
    }
    commit_outcome outcome;
    const std::vector<const part*> order = commit_order();
    committing commit(*this);
    std::set<const part*> placed_early;
    bool whole = true;
    bool stand_ins_placed = false;
    for (const part* p : order) {
        if (p->how != placement::picture && !stand_ins_placed) {
            stand_ins_placed = true;
            const committing::stand_ins placed = commit.place_stand_ins(order);
            whole = placed != committing::stand_ins::failed;
            const bool every_page_there = placed == committing::stand_ins::every_page_there;
            // A new way in (a feed the pages link to) comes before the
            // pages once every page's name has a file to link to.
            for (const part* way_in : order) {
                if (!whole || !every_page_there || way_in->how != placement::entrance) continue;
                if (had(way_in->target.final_name())) continue;
                whole = commit.place(*way_in);
                placed_early.insert(way_in);
            }
            if (!whole) break;
        }
        if (placed_early.count(p) != 0) continue;
        whole = commit.place(*p);
        if (!whole) break;
        if (p->how == placement::picture && commit.steps().back().new_placed) ++outcome.pictures_placed;
    }
    for (std::size_t i = 0; whole && i < retired_.size(); ++i) {
        whole = commit.retire(retired_[i]);
        const committing::step& done = commit.steps().back();
        if (whole && done.old_aside && !done.stands_in) outcome.retired.push_back(done.shown);
    }
    // The names themselves on the disk, before the old files go.
    if (whole) {
        const sys_result synced = run.sys.files.sync_folder(folder_->id());
        if (!synced.ok()) run.fail_with_error(folder_->shown() + " could not be flushed", synced.error());
        whole = synced.ok();
    }
    if (!whole) {
        commit.put_back();
        return failure(nothing_published::run_failed);
    }
    // The site is whole: what is left of the commit goes, and what cannot
    // is said; the next run removes it.
    commit.drop_what_is_left(outcome);
    (void)let_go_of_lock();
    retired_.clear();
    return outcome;
}

bool publication::drop(const std::string& name) {
    const sys_result removed = run_->sys.files.remove_file(folder_->id(), name);
    if (removed.ok() || name_is_gone(removed.error())) return true;
    run_->say_with_error(folder_->shown_path_of(name) + " could not be removed", removed.error());
    return false;
}

bool publication::remove_own(const std::string& name) {
    const sys_result removed = run_->sys.files.remove_file(folder_->id(), name);
    if (removed.ok() || name_is_gone(removed.error())) return true;
    run_->say_with_error(folder_->shown_path_of(name) + " could not be removed", removed.error());
    ++names_left_;
    return false;
}

void publication::remove_parts() {
    // A part of a dry run was never in the folder.
    if (dry_run_) return;
    // The stand-in may be there even where it could not be written whole.
    (void)remove_own(stand_in_part());
    stand_in_made_ = false;
    for (part& p : parts_) {
        p.target.let_go();
        // A name with the run's part prefix is the run's own, made or not.
        (void)remove_own(p.target.written_name());
    }
    retired_.clear();
}

std::vector<std::string> publication::plan() const {
    std::vector<std::string> plan;
    for (const part* p : commit_order()) {
        const char* step = p->target.unchanged() ? "unchanged " : had(p->target.final_name()) ? "replaced " : "new ";
        plan.push_back(step + p->target.shown());
    }
    for (const retired_name& retired : retired_) plan.push_back("removed " + folder_->shown_path_of(retired.name));
    return plan;
}

void publication::abandon(nothing_published why) {
    remove_parts();
    (void)let_go_of_lock();
    say_nothing_published(why);
}

void publication::say_nothing_published(nothing_published why) {
    std::string line = "Nothing published: ";
    line += why_text(why);
    line += "; the site in " + folder_->shown() + " is as it was";
    // A name the run could not remove was said as it was met: the folder
    // is not as it was, but for those.
    line += names_left_ == 0 ? "\n" : " but for the names said above\n";
    run_->conclude(line);
}

}  // namespace ears
