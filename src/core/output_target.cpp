#include "core/output_target.h"

#include <cassert>
#include <cerrno>

namespace ears {

namespace {

// Later units know the run's file by its number, and a file system may
// give the number of a removed file to the next file made: without a hold,
// a neighbour who removes the output and makes another file under its name
// would have the rest of the run written there. Held only when it can be
// (a file kept from an old run may not be readable); without it, only that
// reuse goes unseen.
file_handle hold_output(system_interface& sys, const output_target& output, const file_identity& identity,
                        lease_budget* leases) {
    result<file_handle> held =
        file_handle::open(sys, output.folder(), output.written_name(), open_mode::hold, leases, output.shown());
    if (!held.ok()) return {};
    const result<file_facts> facts = held->describe();
    if (!facts.ok() || facts->identity != identity) return {};
    return held.take();
}

}  // namespace

sys_result output_target::remove_old(file_system& files) {
    const sys_result removed = files.remove_file(folder_, written_name_);
    if (!removed.ok() && !name_is_gone(removed.error())) keep_old_file();
    return removed;
}

void output_target::keep_old_file() {
    assert(!begun_);
    old_file_unremovable_ = true;
}

void output_target::write_as_part(std::string part_name, bool in_memory) {
    assert(!begun_ && !publishing());
    published_name_ = std::move(written_name_);
    written_name_ = std::move(part_name);
    in_memory_ = in_memory;
}

output_target::work_state& output_target::work() {
    if (!work_) work_ = std::make_unique<work_state>();
    return *work_;
}

output_target::open_files& output_target::open_state() {
    if (!open_) open_ = std::make_unique<open_files>();
    return *open_;
}

void output_target::set_finished() {
    finished_ = true;
    left_unchanged_ = unchanged();
    open_.reset();
    work_.reset();
}

void output_target::keep_writer(file_handle file) {
    assert(publishing() && !writer().is_open());
    writer() = std::move(file);
}

bool output_target::gather(std::string_view bytes) {
    assert(publishing());
    // Room for one piece, taken once: a piece is written before it would
    // grow past it.
    std::string& gathered = open_state().gathered;
    if (gathered.capacity() < PART_BUFFER_BYTES) gathered.reserve(PART_BUFFER_BYTES);
    gathered.append(bytes.data(), bytes.size());
    work().produced += bytes.size();
    return gathered.size() >= PART_BUFFER_BYTES;
}

result<file_handle> output_target::open_checked(system_interface& sys, lease_budget* leases) {
    assert(!in_memory_ && "a part of a dry run is never opened");
    // Checking the file after an open that may land on any file is not
    // enough: between the open and the check a neighbour can give the file
    // a second name and take it away again. So the first unit makes the
    // file itself, and every later unit must find that file.
    const bool first = !begun_;
    // A part is always made anew: nothing left under its name is written.
    const open_mode mode = !first ? open_mode::append
                           : old_file_unremovable_ && !publishing() ? open_mode::append_or_create
                                                                                 : open_mode::create_new;
    result<file_handle> file = file_handle::open(sys, folder_, written_name_, mode, leases, shown());
    if (!file.ok()) return file;
    const result<file_facts> described = file->describe();
    if (!described.ok()) return described.failure();
    const file_facts& facts = described.value();
    // A FIFO with a reader or a device opens, and must not be handed the
    // rows; a file with a second name may lie outside the directory.
    const bool the_runs_own = first || facts.identity == work().identity;
    if (facts.kind != file_kind::regular || facts.hard_links != 1 || !the_runs_own) return failure(EACCES);
    // An old file that could not be removed never keeps its old content;
    // it is emptied only once it has been seen to be the run's to write:
    // still, after the open, the one file of its name and that name its
    // only one. A neighbour's file linked under the name (where the run may
    // not remove it) and unlinked from it again around the open is left
    // alone, wherever its other name is.
    if (first && old_file_unremovable_) {
        const bool owners_ok = !only_runs_own_old_file_ || facts.owner == sys.files.run_user();
        const result<name_facts> now = owners_ok ? sys.files.describe_name(folder_, written_name_)
                                                 : failure(EACCES);
        if (!now.ok() || now->entry.identity != facts.identity || now->entry.hard_links != 1)
            return failure(EACCES);
        const sys_result emptied = file->empty();
        if (!emptied.ok()) return emptied.failure();
    }
    if (first) {
        begun_ = true;
        work().identity = facts.identity;
        // A part is held by its writer.
        if (!publishing()) open_state().hold = hold_output(sys, *this, facts.identity, leases);
    }
    return file;
}

}  // namespace ears
