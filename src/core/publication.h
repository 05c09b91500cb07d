// With settings a run publishes its outputs whole or not at all, and one
// publication owns them all, from the part each is written into to the
// name a visitor knows it by. Each output is written as a part of the
// run's own, under a name no page shows; only when the run has done its
// whole job, and every part is finished, does the commit give each part
// its name. Until then the earlier site stays byte for byte. A commit
// that fails part way puts every name back as it was, and says so only
// when it is so; one that is killed leaves every link resolving, and the
// next run clears what it left and completes the site. One run at a time
// publishes into a folder: the publication holds the folder's lock from
// the run's start to its end. A dry run makes every part in memory and
// touches nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/file_handle.h"
#include "core/output_folder.h"
#include "core/output_target.h"
#include "core/run_record.h"

namespace ears {

// How long a run waits for another run that publishes into its folder,
// and how often it looks again meanwhile.
constexpr int PUBLICATION_WAIT_MS = 5000;
constexpr int PUBLICATION_RETRY_MS = 100;

// What a part's name is marked with while the commit keeps the old file
// of that name: ".earpages-was-ears_zek1.htm".
constexpr std::string_view KEPT_MARK = "was-";

// The part of a page's stand-in while the commit gives the pages their
// names: a whole page without a link (the program's, set_program), under
// each name that no file had, so that no page of the folder ever links to
// a name that is not there yet (pages link to one another).
constexpr std::string_view STAND_IN_NAME = "being-published.htm";

// How a part takes its name at the commit, and when: the pictures first,
// then the pages, then the ways in, so that a visitor who follows a link
// never meets one to nothing.
enum class placement {
    picture,   // only where the name is still free: whatever has it is the owner's
    page,      // replacing what has the name, the last page made first
    entrance,  // replacing what has the name, last of all (index.html, the listing)
};

// Why a run publishes nothing, as its closing line says it ("Nothing
// published: WHY; the site in FOLDER is as it was").
enum class nothing_published {
    no_items,     // the folder holds no item file
    run_failed,   // the run failed: something it was to publish is missing
    another_run,  // another run was publishing into the folder
    dry_run,      // only asked what a run would publish
};
std::string_view why_text(nothing_published why);

// What a commit came to.
struct commit_outcome {
    int pictures_placed = 0;
    int unchanged = 0;  // names left as they were: their new files differed in the date stamp alone
    int replaced = 0;   // names that held a file before and hold the run's now
    int added = 0;      // names the run's files took where there was none
    std::vector<std::string> retired;  // the names moved out of the site, as messages show them
};

// What publishing came to: the commit's outcome, or why nothing was
// published.
using publish_outcome = result<commit_outcome, nothing_published>;

class publication {
public:
    // Whose parts are this program's: their names are `prefix` and the name
    // of an output `is_output_name` accepts, and the kept old files' are
    // `prefix`, KEPT_MARK and that name. Nothing else is ever taken for a
    // part, whoever owns it. `stand_in_page` is the bytes of the page that
    // stands in for a page while the commit places the pages.
    void set_program(std::string prefix, std::function<bool(std::string_view)> is_output_name,
                     std::string_view stand_in_page);
    // Only asked what a run would publish: the parts are made in memory,
    // no lock is taken and nothing in the folder is touched; publish() says
    // what a run would do, and publishes nothing.
    void set_dry_run() { dry_run_ = true; }
    // A part whose bytes are those of the file its name holds, but for the
    // date stamp, leaves that file as it is: its name, bytes and time.
    void keep_unchanged_files() { keeps_unchanged_ = true; }

    publication() = default;
    publication(const publication&) = delete;
    publication& operator=(const publication&) = delete;
    // The folder's lock let go, however the run ends.
    ~publication();

    // Before anything is written: takes the lock of `folder` (waiting a few
    // seconds for another run, and saying so), reads the folder's names once
    // (what the commit replaces, what is new, what leaves), then removes
    // what a killed run of this program left. False when the run must end
    // there, said, with nothing touched.
    bool begin(run_record& run, const output_folder& folder);

    // The part of the output `target` names, the publication's own from now
    // on, to be placed as `how` says at the commit.
    output_target& open(output_target target, placement how);
    // A part given up before the commit (a picture not copied): removed,
    // and not published.
    void withdraw(output_target& part);
    // Retires every name of the folder (as begin() found it) that `rank`
    // ranks above 0, the highest first (the last page made goes first), each
    // placed as `how` says: it leaves the site at the commit. Kept aside
    // with the old files and dropped with them once the commit is whole; a
    // page is replaced by the stand-in meanwhile, so that the old pages
    // still there never link to a name that is gone.
    void retire_leaving(const std::function<int(std::string_view)>& rank,
                        const std::function<placement(std::string_view)>& how);

    // The one way a run with settings ends: its parts committed when it did
    // its whole job (`found_items`, nothing failed, every part finished);
    // otherwise, or for a dry run (which first says what a run would do),
    // its parts removed and why nothing was published said. `run` is the
    // run the publication began with. What the commit came to, or why
    // nothing was published.
    publish_outcome publish(run_record& run, bool found_items);
    // Publishes nothing: the parts removed, and the closing line says why.
    void abandon(nothing_published why);

    // The name of the kept old file of the output `name`.
    std::string kept_name(const std::string& name) const;

private:
    struct part {
        output_target target;
        placement how;
    };
    struct retired_name {
        std::string name;
        placement how;
    };
    class committing;

    bool take_lock();
    // The folder's names, read once: false, said, when they could not be
    // read to their end.
    bool read_names();
    // Whether the folder had the name when the run read it.
    bool had(const std::string& name) const { return names_.count(name) != 0; }
    // Lets go of the folder's lock; false, said, when its file stays.
    bool let_go_of_lock();
    bool remove_left_parts();
    bool every_part_finished();
    // The parts the same as their old files, but for the stamp, set apart
    // from those the commit places (their files removed): how many.
    int set_unchanged_apart();
    std::vector<const part*> commit_order() const;
    bool can_publish();
    bool sync_parts();
    bool make_stand_in();
    std::string stand_in_part() const { return prefix_ + std::string(STAND_IN_NAME); }
    // What a commit would do now, name by name in its order ("new NAME",
    // "replaced NAME", "unchanged NAME", "removed NAME", as messages show
    // them).
    std::vector<std::string> plan() const;
    publish_outcome commit(run_record& run);
    // Removes a name once the commit is whole: false, said, when it stays.
    bool drop(const std::string& name);
    // Removes a hidden name of the run's own (a part, a kept file, the
    // stand-in): true when it is gone, said and counted as left otherwise.
    bool remove_own(const std::string& name);
    void remove_parts();
    // "Nothing published: WHY; the site in FOLDER is as it was", only when
    // it is; otherwise the names the run left are said and so is that.
    void say_nothing_published(nothing_published why);

    run_record* run_ = nullptr;
    const output_folder* folder_ = nullptr;
    std::string prefix_;
    std::function<bool(std::string_view)> is_output_name_;
    std::string_view stand_in_page_;
    bool dry_run_ = false;
    bool keeps_unchanged_ = false;
    // The folder's lock, held from begin() to the run's end.
    file_handle lock_;
    // The folder's names the program may own (its outputs' and its parts')
    // and what its listing said of each, read once under the lock; and the
    // run's user, asked once.
    std::unordered_map<std::string, entry_kind> names_;
    std::optional<std::uint32_t> user_;
    // Names of the run's own that it could not remove: said as it met
    // them, and the folder is not as it was.
    int names_left_ = 0;
    // A list: a part keeps its place while others are opened or withdrawn.
    std::list<part> parts_;
    std::vector<retired_name> retired_;
    bool stand_in_made_ = false;
};

}  // namespace ears
