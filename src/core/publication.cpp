#include "core/publication.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "core/folder_listing.h"

namespace ears {

std::optional<std::string> why_nothing_published(bool found_items, bool failed) {
    if (failed) return std::string("the run failed");
    if (!found_items) return std::string("no item files");
    return std::nullopt;
}

void publication::set_program(std::string prefix, std::function<bool(std::string_view)> is_output_name) {
    prefix_ = std::move(prefix);
    is_output_name_ = std::move(is_output_name);
}

bool publication::begin(run_record& run, const output_folder& folder) {
    run_ = &run;
    folder_ = &folder;
    const std::int64_t started = run.sys.clock.monotonic_ms();
    bool said = false;
    for (;;) {
        result<file_handle> locked = file_handle::lock_folder(run.sys.files, folder.id());
        if (locked.ok()) {
            lock_ = locked.take();
            break;
        }
        if (locked.error() != EWOULDBLOCK) {
            run.fail_with_error(folder.shown() + " could not be locked", locked.error());
            say_nothing_published("the run failed");
            return false;
        }
        if (run.sys.clock.monotonic_ms() - started >= PUBLICATION_WAIT_MS) {
            run.fail();
            say_nothing_published("another run is publishing there");
            return false;
        }
        if (!said) run.print_error("Waiting for another run publishing into " + folder.shown() + "\n");
        said = true;
        run.sys.clock.pause_ms(PUBLICATION_RETRY_MS);
    }
    // Under the lock, whatever parts are there were left by a run that was
    // killed.
    if (remove_left_parts()) return true;
    say_nothing_published("the run failed");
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
    const std::optional<std::vector<std::string>> left = pick_names(run, folder, folder_->shown(), is_left_part);
    if (!left) return false;
    bool all = true;
    for (const std::string& name : *left) {
        const sys_result removed = run.sys.files.remove_file(folder, name);
        if (removed.ok() || name_is_gone(removed.error())) continue;
        run.fail_with_error(folder_->shown_path_of(name) + " could not be removed", removed.error());
        all = false;
    }
    return all;
}

output_target publication::part(output_target target, placement how) {
    target.write_as_part(prefix_ + target.written_name());
    entries_.push_back({target.written_name(), target.final_name(), target.shown(), how});
    return target;
}

void publication::withdraw(const output_target& part) {
    (void)run_->sys.files.remove_file(folder_->id(), part.written_name());
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [&](const entry& e) { return e.part == part.written_name(); }),
                   entries_.end());
}

void publication::retire(const std::string& name, placement how) { retired_.push_back({name, how}); }

void publication::retire_leaving(const std::function<int(std::string_view)>& rank,
                                 const std::function<placement(std::string_view)>& how) {
    std::optional<std::vector<std::string>> leaving =
        pick_names(*run_, folder_->id(), folder_->shown(), [&](std::string_view name) { return rank(name) > 0; });
    if (!leaving) return;
    std::stable_sort(leaving->begin(), leaving->end(),
              [&](const std::string& a, const std::string& b) { return rank(a) > rank(b); });
    for (const std::string& name : *leaving) retire(name, how(name));
}

std::string publication::kept_name(const std::string& name) const {
    return prefix_ + std::string(KEPT_MARK) + name;
}

namespace {

// Why a name cannot be replaced by a rename, or 0 when it can.
int why_not_replaceable(file_system& files, folder_id folder, const std::string& name) {
    const result<name_facts> there = files.describe_name(folder, name);
    if (!there.ok()) return name_is_gone(there.error()) ? 0 : there.error();
    if (there->entry.kind == file_kind::directory) return EISDIR;
    const std::optional<std::uint32_t> user = files.run_user();
    if (there->entry.owner == user) return 0;
    const result<file_facts> facts = files.describe_folder(folder);
    if (!facts.ok()) return facts.error();
    return facts->sticky && facts->owner != user ? EPERM : 0;
}

// A file system that gives no file a second name: the old file is then
// moved aside just before the new one takes its name.
bool no_second_names(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EXDEV || error == EMLINK ||
           error == ENOSYS;
}

}  // namespace

// A name that cannot be replaced (a folder, or in a sticky folder another
// owner's file) is found before anything is renamed.
bool publication::can_publish() {
    bool all = true;
    for (const entry& e : entries_) {
        if (e.how == placement::picture) continue;
        const int error = why_not_replaceable(run_->sys.files, folder_->id(), e.name);
        if (error == 0) continue;
        run_->fail_with_error(e.shown + " cannot be replaced", error);
        all = false;
    }
    return all;
}

bool publication::place(const entry& part, step& done, const std::set<std::string>& stood_in) {
    file_system& files = run_->sys.files;
    const folder_id folder = folder_->id();
    // A stand-in's own step puts the name back: it had no file.
    if (stood_in.count(part.name) != 0) {
        const sys_result renamed = files.rename_replacing(folder, part.part, part.name);
        if (renamed.ok()) return true;
        run_->fail_with_error(part.shown + " could not be published", renamed.error());
        return false;
    }
    done = {part.name, kept_name(part.name), part.shown};
    if (part.how == placement::picture) {
        const sys_result renamed = files.rename_no_replace(folder, part.part, part.name);
        if (renamed.ok()) done.new_placed = true;
        // A name taken meanwhile is left to whoever took it.
        if (renamed.error() == EEXIST) (void)files.remove_file(folder, part.part);
        if (renamed.ok() || renamed.error() == EEXIST) return true;
        run_->fail_with_error("The picture " + part.shown + " could not be copied", renamed.error());
        return false;
    }
    const result<name_facts> there = files.describe_name(folder, part.name);
    if (!there.ok() && !name_is_gone(there.error())) {
        run_->fail_with_error(part.shown + " could not be published", there.error());
        return false;
    }
    if (there.ok()) {
        // The old file keeps a second name until the commit is whole, so
        // that it can be put back; the name itself never goes missing.
        sys_result kept = files.link_name(folder, part.name, done.kept);
        if (!kept.ok() && no_second_names(kept.error())) {
            kept = files.rename_no_replace(folder, part.name, done.kept);
            done.old_aside = kept.ok();
        }
        if (!kept.ok()) {
            run_->fail_with_error(part.shown + " could not be published", kept.error());
            return false;
        }
        done.old_kept = true;
    }
    // Where nothing had the name, nothing that takes it meanwhile is replaced.
    const sys_result renamed = done.old_kept && !done.old_aside
                                              ? files.rename_replacing(folder, part.part, part.name)
                                              : files.rename_no_replace(folder, part.part, part.name);
    if (!renamed.ok()) {
        run_->fail_with_error(part.shown + " could not be published", renamed.error());
        return false;
    }
    done.new_placed = true;
    return true;
}

bool publication::retire_now(const retired_name& retired, step& done) {
    file_system& files = run_->sys.files;
    const folder_id folder = folder_->id();
    const std::string& name = retired.name;
    done = {name, kept_name(name), folder_->shown_path_of(name)};
    // A page keeps a second name while its stand-in takes the name; a way
    // in, or a page where there are no second names, is moved aside.
    const bool page = retired.how == placement::page;
    sys_result kept = page ? files.link_name(folder, name, done.kept) : sys_result(0L);
    if (!page || (!kept.ok() && no_second_names(kept.error()))) {
        // Moved aside: the name is gone at once.
        kept = files.rename_no_replace(folder, name, done.kept);
        done.old_aside = kept.ok();
    }
    if (!kept.ok() && name_is_gone(kept.error())) return true;
    if (!kept.ok()) {
        run_->fail_with_error(done.shown + " could not be removed", kept.error());
        return false;
    }
    done.old_kept = true;
    if (done.old_aside) return true;
    // The stand-in takes the page's name, and gets its own name back for
    // the next page that leaves.
    if (!make_stand_in()) return false;
    sys_result stood = files.rename_replacing(folder, stand_in_part(), name);
    done.new_placed = done.stands_in = stood.ok();
    if (stood.ok()) stood = files.link_name(folder, name, stand_in_part());
    if (stood.ok()) return true;
    run_->fail_with_error(done.shown + " could not be removed", stood.error());
    return false;
}

// The pictures, the pages the last first, then the ways in; the names that
// leave the site come after, the last first.
std::vector<const publication::entry*> publication::commit_order() const {
    std::vector<const entry*> order;
    for (const entry& e : entries_) {
        if (e.how == placement::picture) order.push_back(&e);
    }
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->how == placement::page) order.push_back(&*it);
    }
    for (const entry& e : entries_) {
        if (e.how == placement::entrance) order.push_back(&e);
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
    for (const entry& e : entries_) {
        result<file_handle> part = file_handle::open(run_->sys, folder_->id(), e.part, open_mode::append,
                                                     &run_->leases, e.shown);
        sys_result synced = part.ok() ? part->sync() : part.failure();
        if (synced.ok()) synced = part->close();
        if (synced.ok()) continue;
        run_->fail_with_error(e.shown + " could not be flushed", synced.error());
        return false;
    }
    return true;
}

// The stand-in's part, written and flushed once.
bool publication::make_stand_in() {
    if (stand_in_made_) return true;
    const std::string part = stand_in_part();
    const std::string shown = folder_->shown_path_of(part);
    result<file_handle> made =
        file_handle::open(run_->sys, folder_->id(), part, open_mode::create_new, &run_->leases, shown);
    sys_result written = made.ok() ? made->write_all(STAND_IN_PAGE) : made.failure();
    if (written.ok()) written = made->sync();
    if (written.ok()) written = made->close();
    if (!written.ok()) {
        run_->fail_with_error(shown + " could not be written", written.error());
        return false;
    }
    stand_in_made_ = true;
    return true;
}

publication::stand_ins publication::place_stand_ins(const std::vector<const entry*>& order,
                                                    std::vector<step>& steps, std::set<std::string>& stood_in) {
    file_system& files = run_->sys.files;
    const folder_id folder = folder_->id();
    std::vector<const entry*> fresh;
    for (const entry* e : order) {
        if (e->how == placement::page && !files.describe_name(folder, e->name).ok()) fresh.push_back(e);
    }
    if (fresh.empty()) return stand_ins::every_page_there;
    if (!make_stand_in()) return stand_ins::failed;
    const std::string part = stand_in_part();
    for (const entry* e : fresh) {
        const sys_result linked = files.link_name(folder, part, e->name);
        // Without second names, no stand-ins: the pages come as before.
        if (!linked.ok() && no_second_names(linked.error()) && stood_in.empty()) return stand_ins::pages_missing;
        if (!linked.ok()) {
            run_->fail_with_error(e->shown + " could not be published", linked.error());
            return stand_ins::failed;
        }
        step stand_in{e->name, kept_name(e->name), e->shown};
        stand_in.new_placed = true;
        steps.push_back(stand_in);
        stood_in.insert(e->name);
    }
    return stand_ins::every_page_there;
}

commit_outcome publication::commit() {
    commit_outcome outcome;
    if (run_->failed() || !can_publish() || !sync_parts()) {
        abandon("the run failed");
        return outcome;
    }
    const std::vector<const entry*> order = commit_order();
    std::vector<step> steps;
    steps.reserve(2 * order.size() + retired_.size());
    std::set<std::string> stood_in;
    std::set<const entry*> placed_early;
    bool whole = true;
    bool stand_ins_placed = false;
    for (const entry* e : order) {
        if (e->how != placement::picture && !stand_ins_placed) {
            stand_ins_placed = true;
            const stand_ins placed = place_stand_ins(order, steps, stood_in);
            whole = placed != stand_ins::failed;
            const bool every_page_there = placed == stand_ins::every_page_there;
            // A new way in (a feed the pages link to) comes before the
            // pages once every page's name has a file to link to.
            for (const entry* way_in : order) {
                if (!whole || !every_page_there || way_in->how != placement::entrance) continue;
                if (run_->sys.files.describe_name(folder_->id(), way_in->name).ok()) continue;
                steps.emplace_back();
                whole = place(*way_in, steps.back(), stood_in);
                placed_early.insert(way_in);
            }
            if (!whole) break;
        }
        if (placed_early.count(e) != 0) continue;
        steps.emplace_back();
        whole = place(*e, steps.back(), stood_in);
        if (!whole) break;
        if (e->how == placement::picture && steps.back().new_placed) ++outcome.pictures_placed;
    }
    for (std::size_t i = 0; whole && i < retired_.size(); ++i) {
        steps.emplace_back();
        whole = retire_now(retired_[i], steps.back());
        if (whole && steps.back().old_aside) outcome.retired.push_back(steps.back().shown);
    }
    // The names themselves on the disk, before the old files go.
    if (whole) {
        const sys_result synced = lock_.sync();
        if (!synced.ok()) run_->fail_with_error(folder_->shown() + " could not be flushed", synced.error());
        whole = synced.ok();
    }
    if (!whole) {
        put_back(steps);
        return {};
    }
    // The site is whole: what is left of the commit goes, and what cannot
    // is said; the next run removes it. The pages that left first: no page
    // links to their stand-ins any more.
    if (stand_in_made_) (void)drop(stand_in_part());
    for (const step& done : steps) {
        if (done.stands_in && drop(done.name)) outcome.retired.push_back(done.shown);
    }
    for (const step& done : steps) {
        if (done.old_kept) (void)drop(done.kept);
    }
    entries_.clear();
    retired_.clear();
    outcome.committed = true;
    return outcome;
}

bool publication::drop(const std::string& name) {
    const sys_result removed = run_->sys.files.remove_file(folder_->id(), name);
    if (removed.ok() || name_is_gone(removed.error())) return true;
    run_->say_with_error(folder_->shown_path_of(name) + " could not be removed", removed.error());
    return false;
}

// Undoes the steps done, the last first; what could not be undone is said.
void publication::put_back(std::vector<step>& steps) {
    file_system& files = run_->sys.files;
    const folder_id folder = folder_->id();
    std::vector<std::string> new_files;
    std::vector<std::string> kept_aside;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const step& done = *it;
        const sys_result undone = done.new_placed && done.old_kept ? files.rename_replacing(folder, done.kept, done.name)
                                  : done.new_placed               ? files.remove_file(folder, done.name)
                                  : done.old_aside ? files.rename_no_replace(folder, done.kept, done.name)
                                  : done.old_kept  ? files.remove_file(folder, done.kept)
                                                   : sys_result(0L);
        if (undone.ok()) continue;
        if (done.new_placed) new_files.push_back(done.shown);
        else if (done.old_aside) kept_aside.push_back(done.shown + " as " + folder_->shown_path_of(done.kept));
    }
    remove_parts();
    if (new_files.empty() && kept_aside.empty()) {
        say_nothing_published("the run failed");
        return;
    }
    std::string message = "\nThe site in " + folder_->shown() + " could not be put back as it was:";
    for (const std::string& name : new_files) message += "\n" + name + " holds this run's file";
    for (const std::string& name : kept_aside) message += "\nthe old " + name + " is kept";
    run_->print_error(message + "\n");
    run_->fail();
}

void publication::remove_parts() {
    (void)run_->sys.files.remove_file(folder_->id(), stand_in_part());
    for (const entry& e : entries_) {
        // A name with the run's part prefix is the run's own, made or not.
        (void)run_->sys.files.remove_file(folder_->id(), e.part);
    }
    entries_.clear();
    retired_.clear();
}

std::vector<std::string> publication::plan() const {
    std::vector<std::string> plan;
    const auto there = [this](const std::string& name) {
        return run_->sys.files.describe_name(folder_->id(), name).ok();
    };
    for (const entry* e : commit_order()) plan.push_back((there(e->name) ? "replaced " : "new ") + e->shown);
    for (const retired_name& retired : retired_) {
        if (there(retired.name)) plan.push_back("removed " + folder_->shown_path_of(retired.name));
    }
    return plan;
}

void publication::abandon(std::string_view why) {
    remove_parts();
    say_nothing_published(why);
}

void publication::say_nothing_published(std::string_view why) {
    std::string line = "Nothing published: ";
    line += why;
    line += "; the site in " + folder_->shown() + " is as it was\n";
    run_->conclude(line);
}

}  // namespace ears
