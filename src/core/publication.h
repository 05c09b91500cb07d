// With settings a run publishes its outputs whole or not at all, and one
// publication owns them all, from the part each is written into to the
// name a visitor knows it by. Each output is written as a part of the
// run's own, under a name no page shows; only when the run has done its
// whole job does the commit give each part its name. Until then the
// earlier site stays byte for byte. A commit that fails part way puts
// every name back as it was; one that is killed leaves every link
// resolving, and the next run clears what it left and completes the site.
// One run at a time publishes into a folder: the publication holds the
// folder's lock from the run's start to its end.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_handle.h"
#include "core/output_target.h"
#include "core/output_folder.h"
#include "core/run_record.h"

namespace ears {

// How long a run waits for another run that publishes into its folder,
// and how often it looks again meanwhile.
constexpr int PUBLICATION_WAIT_MS = 5000;
constexpr int PUBLICATION_RETRY_MS = 100;

// What a part's name is marked with while the commit keeps the old file
// of that name: ".earpages-was-ears_zek1.htm".
constexpr std::string_view KEPT_MARK = "was-";

// A page's stand-in while the commit gives the pages their names: a whole
// page without a link, under each name that no file had, so that no page
// of the folder ever links to a name that is not there yet (pages link to
// one another). Its part is named after it.
constexpr std::string_view STAND_IN_NAME = "being-published.htm";
constexpr std::string_view STAND_IN_PAGE =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n<HTML>\r\n<HEAD><TITLE>Being published</TITLE>"
    "</HEAD>\r\n<BODY BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\"><P>This page is being published: look again in a "
    "moment.</P></BODY>\r\n</HTML>\r\n";

// How a part takes its name at the commit, and when: the pictures first,
// then the pages, then the ways in, so that a visitor who follows a link
// never meets one to nothing.
enum class placement {
    picture,   // only where the name is still free: whatever has it is the owner's
    page,      // replacing what has the name, the last page made first
    entrance,  // replacing what has the name, last of all (index.html, the listing)
};

// What a commit came to.
struct commit_outcome {
    bool committed = false;
    int pictures_placed = 0;
    std::vector<std::string> retired;  // the names moved out of the site, as messages show them
};

// Why a run publishes nothing, said in its closing line: it found no item
// file (and failed in nothing else), or it failed; none when it may
// publish.
std::optional<std::string> why_nothing_published(bool found_items, bool failed);

class publication {
public:
    // Whose parts are this program's: their names are `prefix` and the name
    // of an output `is_output_name` accepts, and the kept old files' are
    // `prefix`, KEPT_MARK and that name. Nothing else is ever taken for a
    // part, whoever owns it.
    void set_program(std::string prefix, std::function<bool(std::string_view)> is_output_name);

    // Before anything is written: takes the lock of `folder` (waiting a few
    // seconds for another run, and saying so), then removes what a killed
    // run of this program left. False when the run must end there, said,
    // with nothing touched.
    bool begin(run_record& run, const output_folder& folder);

    // The part of the output `target` names, to be placed as `how` says.
    output_target part(output_target target, placement how);
    // A part given up before the commit (a picture not copied): removed,
    // and not published.
    void withdraw(const output_target& part);
    // A name that leaves the site at the commit (a page of an earlier,
    // larger collection): kept aside with the old files, and dropped with
    // them once the commit is whole. A page is replaced by the stand-in
    // meanwhile, so that the old pages still there never link to a name
    // that is gone. Retired in the order given.
    void retire(const std::string& name, placement how);
    // Retires every name of the folder that `rank` ranks above 0, the
    // highest first (the last page made goes first), each placed as `how`
    // says. A folder that cannot be listed to its end is said and fails
    // the run.
    void retire_leaving(const std::function<int(std::string_view)>& rank,
                        const std::function<placement(std::string_view)>& how);

    // Gives every part its name, the old files kept aside until every
    // step is done; any step that fails puts the site back whole and says
    // so. The parts must be closed.
    commit_outcome commit();
    // Publishes nothing: the parts removed, and the closing line that says
    // why ("Nothing published: WHY; the site in FOLDER is as it was").
    void abandon(std::string_view why);
    // What a commit would do now, name by name in its order ("new NAME",
    // "replaced NAME", "removed NAME", as messages show them).
    std::vector<std::string> plan() const;

    // The name of the kept old file of the output `name`.
    std::string kept_name(const std::string& name) const;

private:
    struct entry {
        std::string part;  // the part's name in the folder
        std::string name;  // the name it is published under
        std::string shown;
        placement how;
    };
    // One name's step of a commit, and what putting it back takes.
    struct step {
        std::string name;
        std::string kept;
        std::string shown;
        bool old_kept = false;    // the old file has its kept name
        bool old_aside = false;   // ... and no longer its own
        bool new_placed = false;  // the part has the name
        bool stands_in = false;   // ... and it is the stand-in of a page that leaves
    };
    struct retired_name {
        std::string name;
        placement how;
    };

    bool remove_left_parts();
    std::vector<const entry*> commit_order() const;
    bool can_publish();
    bool sync_parts();
    bool place(const entry& part, step& done, const std::set<std::string>& stood_in);
    bool make_stand_in();
    enum class stand_ins { failed, pages_missing, every_page_there };
    stand_ins place_stand_ins(const std::vector<const entry*>& order, std::vector<step>& steps,
                              std::set<std::string>& stood_in);
    std::string stand_in_part() const { return prefix_ + std::string(STAND_IN_NAME); }
    bool retire_now(const retired_name& retired, step& done);
    void put_back(std::vector<step>& steps);
    // Removes a name once the commit is whole: false, said, when it stays.
    bool drop(const std::string& name);
    void remove_parts();
    void say_nothing_published(std::string_view why);

    run_record* run_ = nullptr;
    const output_folder* folder_ = nullptr;
    std::string prefix_;
    std::function<bool(std::string_view)> is_output_name_;
    file_handle lock_;
    std::vector<entry> entries_;
    std::vector<retired_name> retired_;
    bool stand_in_made_ = false;
};

}  // namespace ears
