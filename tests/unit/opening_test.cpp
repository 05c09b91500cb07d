// The rules of opening, in memory, where another process's moves can be
// placed between two calls of a run: an output is always the file the run
// made, whatever a neighbour does to its name.
#include "core/folder_walk.h"
#include "core/opening.h"
#include "core/output_target.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "earlist/listing.h"
#include "earpages/pages.h"
#include "expected_output.h"
#include "memory_system.h"
#include "model/site_names.h"

namespace ears {
namespace {

using ears_test::BRAKK;
using ears_test::memory_system;
using ears_test::SLY;

// Someone else's file, outside the directory as far as the run is
// concerned: a neighbour who may write into the directory gives it the
// output's name just before the run's open, and takes the name away again
// just after it, so that the open lands on it and a later look at the name
// sees nothing amiss.
const std::string OUTSIDE = "../someone-elses-file";
const std::string OUTSIDE_BYTES = "not the run's to write\n";

struct race_case {
    const char* what;
    bool pages;           // earpages, otherwise earlist
    int open_of_output;   // which open of the output the neighbour races
    int status;
    std::string err;
};

TEST(output_race, a_name_linked_to_another_file_around_the_open_is_never_written) {
    const std::string listing_failed = "\n unable to create ears file: ears_dir.txt\n";
    const std::string page_failed = "\n unable to create ears file: ears_zek1.htm\n";
    const race_case cases[] = {
        {"the listing's first unit", false, 1, RUN_FAILED, listing_failed},
        {"a line of the listing: the run's own file is gone, and so is every later line", false,
         2, RUN_FAILED,
         "Working on a.itm\n" + listing_failed + "b.itm\n" + listing_failed},
        {"page 1's first unit", true, 1, RUN_FAILED,
         ears_test::PAGES_START + "Opening ears_zek1.htm\n" + page_failed},
        {"a row of page 1", true, 2, RUN_FAILED,
         ears_test::PAGES_START + "Opening ears_zek1.htm\nWorking on a.itm\n" + page_failed +
             "b.itm\n" + page_failed + "Closing ears_zek1.htm\n" + page_failed},
    };
    for (const race_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.add_file("a.itm", BRAKK.bytes()).add_file("b.itm", SLY.bytes());
        sys.add_file(OUTSIDE, OUTSIDE_BYTES);
        const std::string output = c.pages ? "ears_zek1.htm" : std::string(LISTING_NAME);
        int opens = 0;
        bool linked = false;
        sys.before_open = [&](const std::string& name) {
            if (name != output || ++opens != c.open_of_output) return;
            if (sys.has(output)) (void)sys.remove_file(ears::CURRENT_FOLDER, output);
            sys.add_hard_link(output, OUTSIDE);
            linked = true;
        };
        sys.after_open = [&](const std::string& name) {
            if (name != output || !linked) return;
            (void)sys.remove_file(ears::CURRENT_FOLDER, output);
            linked = false;
        };
        EXPECT_EQ(c.pages ? run_pages(sys) : run_listing(sys), c.status);
        EXPECT_EQ(sys.err, c.err);
        EXPECT_EQ(sys.at(OUTSIDE).content, OUTSIDE_BYTES);
        EXPECT_EQ(sys.open_descriptors(), 0);
    }
}

// Where the run may not remove a name (a sticky folder), a neighbour can
// put a file of theirs under the output's name before the run and take the
// name away around the open, so that the file then has one name again: the
// old output is rewritten only when, after the open, it is still the one
// file of its name and has no other. With settings it is never written:
// the new output replaces its name.
TEST(output_race, an_old_file_that_cannot_be_removed_is_rewritten_only_when_the_names_one_file) {
    struct kept_case {
        const char* what;
        unsigned owner;       // of the old file
        bool unlinked_after;  // the neighbour removes its name just after the open
        bool settings;        // a run with ears.ini: only the run user's own is rewritten
        int status;
        std::string content;  // of the old file afterwards
    };
    const std::string failed = "\n unable to create ears file: ears_dir.txt\n";
    const kept_case cases[] = {
        {"the run user's own old listing: rewritten", 0, false, false, RUN_DONE, ""},
        {"a neighbour's file, its name taken away after the open", 1000, true, false, RUN_FAILED,
         OUTSIDE_BYTES},
        {"another owner's file with no other name: rewritten", 1000, false, false, RUN_DONE, ""},
        {"with settings, the run user's own: rewritten", 0, false, true, RUN_DONE, ""},
        // With settings the new listing is published over the name: the
        // old file is replaced, never written.
        {"with settings, another owner's file with no other name: replaced", 1000, false, true,
         RUN_DONE, ""},
    };
    for (const kept_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.add_file("a.itm", BRAKK.bytes());
        if (c.settings) sys.add_file("ears.ini", "summary = no\n");
        sys.add_file(OUTSIDE, OUTSIDE_BYTES);
        sys.at(OUTSIDE).owner = c.owner;
        sys.add_hard_link(std::string(LISTING_NAME), OUTSIDE);
        if (!c.unlinked_after) (void)sys.remove_file(ears::CURRENT_FOLDER, OUTSIDE);
        sys.input = "\n";
        // The run's one removal of the old listing is refused.
        sys.fail({ears_test::call_kind::remove_file, std::string(LISTING_NAME), 1, EPERM});
        bool first = true;
        sys.after_open = [&](const std::string& name) {
            if (name != std::string(LISTING_NAME) || !first || !c.unlinked_after) return;
            first = false;
            (void)sys.remove_file(ears::CURRENT_FOLDER, std::string(LISTING_NAME));
        };
        EXPECT_EQ(run_listing(sys), c.status);
        const std::string listed = c.settings ? "Listed 1 item in ears_dir.txt\n" : "";
        EXPECT_EQ(sys.err, ears_test::LISTING_PROMPT + (c.status == RUN_DONE ? "Working on a.itm\n" + listed : failed));
        const std::string& kept = sys.has(OUTSIDE) ? OUTSIDE : std::string(LISTING_NAME);
        if (c.status == RUN_DONE) EXPECT_NE(sys.at(kept).content.find("Brakk"), std::string::npos);
        else EXPECT_EQ(sys.at(kept).content, c.content);
        EXPECT_EQ(sys.open_descriptors(), 0);
    }
}

// A name taken between the removal of the old output and the making of
// the new one is a creation failure, never a write into what took it.
TEST(output_race, a_name_taken_after_the_removal_is_not_written) {
    memory_system sys;
    sys.add_file("a.itm", BRAKK.bytes()).add_file(std::string(LISTING_NAME), "old listing\r\n");
    sys.input = "\n";
    sys.before_open = [&](const std::string& name) {
        if (name == std::string(LISTING_NAME) && !sys.has(std::string(LISTING_NAME))) sys.add_file(std::string(LISTING_NAME), "theirs");
    };
    EXPECT_EQ(run_listing(sys), RUN_FAILED);
    EXPECT_EQ(sys.err, ears_test::LISTING_PROMPT + "\n unable to create ears file: ears_dir.txt\n");
    EXPECT_EQ(sys.at(std::string(LISTING_NAME)).content, "theirs");
}

// A handle that holds no descriptor (made by default, or after its open
// failed) answers every call with EBADF, as a closed descriptor would.
TEST(file_handle, a_handle_without_a_file_answers_ebadf) {
    file_handle none;
    char byte = 0;
    EXPECT_EQ(none.read(&byte, 1).error(), EBADF);
    EXPECT_EQ(none.write(&byte, 1).error(), EBADF);
    EXPECT_EQ(none.describe().error(), EBADF);
    EXPECT_EQ(none.empty().error(), EBADF);
    EXPECT_TRUE(none.close().ok());
}

}  // namespace
}  // namespace ears
