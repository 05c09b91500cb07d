// An output of a run, and the rules for opening it: written only when it
// is a regular file with one name and, after its first unit, the very
// file that the first unit made. A name swapped in between, a hard link to
// a file outside the directory, is closed unwritten.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/file_handle.h"
#include "core/lease_wait.h"
#include "core/sys_result.h"
#include "core/system.h"
#include "core/unchanged_check.h"

namespace ears {

// How much of a part is gathered before it is written.
constexpr std::size_t PART_BUFFER_BYTES = 64 * 1024;

// An output of a run (the listing, a page, a picture, ...) and what the run
// knows of it. Without settings it is the run's own, written under its own
// name a unit at a time. With them it is a part, which the publication
// alone makes and owns: written under a name of the run's own that no page
// shows, through one descriptor from its first unit to its last, finished
// (flushed and closed), and given its own name only when the run has done
// its whole job. A part is seen by no one until the commit, so its units
// are gathered and written in large pieces.
class output_target {
public:
    output_target() = default;
    // The output `name` of `folder`, said in messages as `shown_path`
    // (empty: as `name`). An old file it cannot remove is rewritten only
    // when it is the run user's own, with `only_runs_own_old_file` (a run
    // with settings): its owner could give another owner's file a name
    // outside the folder at any time.
    output_target(std::string name, folder_id folder, std::string shown_path, bool only_runs_own_old_file)
        : written_name_(std::move(name)), folder_(folder), shown_path_(std::move(shown_path)),
          only_runs_own_old_file_(only_runs_own_old_file) {}

    output_target(output_target&&) = default;
    output_target& operator=(output_target&&) = default;

    // The name it is written under in `folder()`: its part's, or its own.
    const std::string& written_name() const { return written_name_; }
    folder_id folder() const { return folder_; }
    // Its path as messages show it, with the folder the owner named in front.
    const std::string& shown() const { return shown_path_.empty() ? written_name_ : shown_path_; }
    // The name a visitor knows it by.
    const std::string& final_name() const { return publishing() ? published_name_ : written_name_; }
    bool publishing() const { return !published_name_.empty(); }
    // A part of a dry run: made in memory, never written to the folder.
    bool in_memory() const { return in_memory_; }
    // The first unit has made (or opened) its file.
    bool begun() const { return begun_; }
    // Its last unit is written and its file closed (finish_output): only
    // then may a part be published.
    bool finished() const { return finished_; }
    // What only its writing needed (descriptors, the piece gathered, the
    // comparison with the old file) is let go of: a site's parts all wait
    // for the commit, one for every page.
    void set_finished();

    // Removes the old file of its name, before the first unit; one that
    // cannot be removed is kept, as keep_old_file() says.
    sys_result remove_old(file_system& files);
    // The old file stays (a directory the run may not write, where no one
    // but its owner can change names): the first unit opens and empties it
    // instead of making the file anew.
    void keep_old_file();

    // Opens it for one unit of writing at its end. The first unit makes
    // the file (or opens and empties the old file that could not be
    // removed); every later unit must land on that same file. Anything
    // else, or a name taken between the removal and the making, fails the
    // open, and nothing is written.
    result<file_handle> open_checked(system_interface& sys, lease_budget* leases = nullptr);

    // A part's own descriptor, open from its first unit until it is set
    // aside or finished; closed otherwise.
    file_handle& writer() { return open_state().writer; }
    void keep_writer(file_handle file);
    // Gathers a unit's bytes of a part: true when enough waits to be written.
    bool gather(std::string_view bytes);
    // Whether `bytes` more fit the piece being gathered.
    bool has_room_for(std::size_t bytes) const { return gathered().size() + bytes <= PART_BUFFER_BYTES; }
    // What the part has gathered and not yet written.
    std::string_view gathered() const { return open_ ? std::string_view(open_->gathered) : std::string_view(); }
    // It was written: the part gathers anew in the same room.
    void clear_gathered() {
        if (open_) open_->gathered.clear();
    }
    // A part that waits keeps no room.
    void free_gathered_room() {
        if (open_) std::string().swap(open_->gathered);
    }
    // A part that waits for its last unit, its descriptor closed, keeps no
    // room and no descriptor (there may be hundreds of them).
    void set_aside() { open_.reset(); }
    // The last unit is written: the file need not be held any longer.
    void let_go_of_file() {
        if (open_) open_->hold = {};
    }

    // A part compared, as it is made, with the file its name holds (of
    // `owner`'s), which stays where the two differ in the date stamp alone.
    void compare_with_old(std::optional<std::uint32_t> owner) { work().unchanged.begin(folder_, published_name_, owner); }
    unchanged_check& old_file() { return work().unchanged; }
    bool unchanged() const { return work_ ? work_->unchanged.unchanged() : left_unchanged_; }
    // The bytes of the part gathered so far, written or not.
    std::uint64_t produced() const { return work_ ? work_->produced : 0; }
    // Lets go of every descriptor without a word: the run publishes
    // nothing of it, and what its close could say is moot.
    // (A withdrawn or abandoned part.)
    void let_go() {
        open_.reset();
        if (work_) work_->unchanged.pause();
    }

private:
    friend class publication;
    // Made a part by the publication: written under `part_name` until the
    // commit gives it its own; in memory alone, for a dry run.
    void write_as_part(std::string part_name, bool in_memory);

    std::string written_name_;
    folder_id folder_ = CURRENT_FOLDER;
    std::string published_name_;  // empty: written under its own name
    std::string shown_path_;
    bool only_runs_own_old_file_ = false;
    bool old_file_unremovable_ = false;
    bool begun_ = false;
    bool finished_ = false;
    bool in_memory_ = false;
    bool left_unchanged_ = false;  // once finished: the old file was left as it is

    // What an output needs from its first unit to its last, made at its
    // first need.
    struct work_state {
        file_identity identity;  // the file the first unit opened
        std::uint64_t produced = 0;
        unchanged_check unchanged;
    };
    // What it needs while it is open, between its set-asides.
    struct open_files {
        file_handle writer;
        std::string gathered;
        // The file, held open while the output is written, so that its
        // number cannot pass to a file made after a neighbour removes it.
        file_handle hold;
    };
    work_state& work();
    open_files& open_state();
    std::unique_ptr<work_state> work_;
    std::unique_ptr<open_files> open_;
};

}  // namespace ears
