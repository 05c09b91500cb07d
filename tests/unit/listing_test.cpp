// earlist's whole run in memory: the listing's bytes, the prompt, links in
// the way, and every output failure.
#include "earlist/listing.h"

#include <gtest/gtest.h>

#include <string>

#include "expected_output.h"
#include "memory_system.h"
#include "model/site_names.h"

namespace ears {
namespace {

using ears_test::BRAKK;
using ears_test::SLY;
using ears_test::crlf;
using ears_test::item_bytes;
using ears_test::LISTING_NO_ITEMS;
using ears_test::LISTING_PROMPT;
using ears_test::listing_header;
using ears_test::listing_line;
using ears_test::memory_system;

using ears_test::CLOCK_STAMP;

// ok is whether run_listing returned RUN_DONE; listing is the listing file's bytes, or empty when
// no file has that name, so a listing never made and an empty one compare alike.
struct listing_run {
    bool ok;
    std::string listing;
};

// Runs earlist once and checks that every descriptor it opened was closed, on success and on
// failure alike, before the listing is read back.
listing_run run(memory_system& sys) {
    const bool ok = run_listing(sys) == RUN_DONE;
    EXPECT_EQ(sys.open_descriptors(), 0) << "a descriptor was left open";
    return {ok, sys.has(std::string(LISTING_NAME)) ? sys.at(std::string(LISTING_NAME)).content : ""};
}

// empty.itm is named on err but gets no line, so p.itm is numbered 3; notes.txt is skipped, while
// the upper-case .ITM counts as an item.
TEST(run_listing, one_padded_line_per_item_file_in_listing_order) {
    memory_system sys;
    sys.add_file("b.itm", BRAKK.bytes())
        .add_file("notes.txt", "not an item")
        .add_file("s.ITM", item_bytes({"ExactlyEighteenChr", 19, 0xFF, false}))
        .add_file("empty.itm", "")
        .add_file("p.itm", item_bytes({"", 22, 0x80, true}));
    const listing_run r = run(sys);
    EXPECT_TRUE(r.ok);
    // Nothing goes to out when at least one item was found; the next test shows the message
    // printed when none was.
    EXPECT_EQ(sys.out, "");
    EXPECT_EQ(sys.err, "Working on b.itm\ns.ITM\nempty.itm\np.itm\n");
    EXPECT_EQ(r.listing, crlf(listing_header(CLOCK_STAMP) +
                              listing_line(1, "b.itm", BRAKK) +
                              listing_line(2, "s.ITM", "ExactlyEighteenChr", "Sorcerer", -1) +
                              listing_line(3, "p.itm", "", "Unknown", -128)));
    EXPECT_EQ(sys.at(std::string(LISTING_NAME)).mode, 0644u);  // 0664 less the creation mask 022
}

TEST(run_listing, no_item_file_leaves_the_header_only) {
    memory_system sys;
    sys.add_file("readme.txt", "x");
    const listing_run r = run(sys);
    EXPECT_TRUE(r.ok);
    // Even with no items the listing is written, holding the header alone.
    EXPECT_EQ(sys.out, LISTING_NO_ITEMS);
    EXPECT_EQ(r.listing, crlf(listing_header(CLOCK_STAMP)));
}

// An old listing is announced and waited for while it is still whole, then
// removed and created anew: the new file has the creation mode, not the
// old file's, and none of its lines.
TEST(run_listing, existing_listing_is_announced_waited_for_removed_and_created_again) {
    memory_system sys;
    sys.add_file(std::string(LISTING_NAME), "OLD LINE THAT MUST GO\r\n", 0600);
    sys.add_file("a.itm", BRAKK.bytes());
    // One line end answers the prompt that announces the old listing.
    sys.input = "\n";
    std::string during_wait;
    // Captures the old file as the wait sees it, to prove it is still whole until the prompt is
    // answered.
    sys.on_wait = [&] { during_wait = sys.at(std::string(LISTING_NAME)).content; };
    const listing_run r = run(sys);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(sys.waits, 1);
    EXPECT_EQ(during_wait, "OLD LINE THAT MUST GO\r\n");
    EXPECT_EQ(sys.err, LISTING_PROMPT + "Working on a.itm\n");
    EXPECT_EQ(r.listing, crlf(listing_header(CLOCK_STAMP) +
                              listing_line(1, "a.itm", BRAKK)));
    // 0644 even though the old file was 0600, so the listing was made anew, not reopened.
    EXPECT_EQ(sys.at(std::string(LISTING_NAME)).mode, 0644u);
}

TEST(run_listing, old_listing_that_cannot_be_removed_starts_empty_all_the_same) {
    memory_system sys;
    sys.add_file(std::string(LISTING_NAME), "OLD LINES THAT MUST NOT STAY\r\n", 0666);
    sys.add_file("a.itm", BRAKK.bytes());
    // The directory refuses removal, so the old file stays in place; the listing must still hold
    // only the new header and line.
    sys.writable_directory = false;
    const listing_run r = run(sys);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(sys.err, LISTING_PROMPT + "Working on a.itm\n");
    EXPECT_EQ(r.listing, crlf(listing_header(CLOCK_STAMP) +
                              listing_line(1, "a.itm", BRAKK)));
}

// The listing's name taken by a link: it counts as there, and is removed
// and replaced; a link that cannot be removed is never written through.
TEST(run_listing, listing_link_is_replaced_or_refused_never_followed) {
    struct link_case {
        const char* what;
        bool removable;
        bool ok;
        const char* err_after_prompt;
    };
    const link_case cases[] = {
        {"a link that can be removed: replaced by a file", true, true, "Working on a.itm\n"},
        {"a link that cannot be removed: the listing is refused", false, false,
         "\n unable to create ears file: ears_dir.txt\n"},
    };
    for (const link_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        // The link points at this file, so any write through the link would show up in victim.
        sys.add_file("victim", "NOT YOURS\r\n");
        sys.add_link(std::string(LISTING_NAME), "victim");
        sys.add_file("a.itm", BRAKK.bytes());
        sys.writable_directory = c.removable;
        const listing_run r = run(sys);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(sys.err, LISTING_PROMPT + c.err_after_prompt);
        // In both cases the link's target keeps its bytes.
        EXPECT_EQ(sys.at("victim").content, "NOT YOURS\r\n");
        // A removable link leaves a plain file under the name; otherwise the link is left as it
        // was.
        EXPECT_EQ(sys.at(std::string(LISTING_NAME)).kind,
                  c.removable ? ears_test::node_kind::file : ears_test::node_kind::link);
    }
}

TEST(run_listing, every_output_failure_fails_the_run) {
    struct failure_case {
        const char* what;
        // Installs the failure on the fresh memory system before the run starts.
        std::function<void(memory_system&)> fault;
        std::string err;
        std::string listing;
    };
    const std::string header = crlf(listing_header(CLOCK_STAMP));
    const std::string line_a = crlf(listing_line(1, "a.itm", BRAKK));
    const std::string line_b_as_1 = crlf(listing_line(1, "b.itm", SLY));
    const failure_case cases[] = {
        {"the header cannot be created: no item is visited",
         [](memory_system& s) { s.fail({ears_test::call_kind::open_output, "", 1, ears_test::ERROR_ACCESS}); },
         "\n unable to create ears file: ears_dir.txt\n", ""},
        {"the listing's close fails after the header",
         [](memory_system& s) { s.fail({ears_test::call_kind::close_output, "", 1, ears_test::ERROR_IO}); },
         "\nError! closing ears_dir.txt\nerrno = 5\nWorking on a.itm\nb.itm\n", header + line_a +
             crlf(listing_line(2, "b.itm", SLY))},
        {"the listing cannot be opened for one item: that item is left out",
         [](memory_system& s) { s.fail({ears_test::call_kind::open_output, "", 2, ears_test::ERROR_ACCESS}); },
         "Working on a.itm\n\n unable to create ears file: ears_dir.txt\nb.itm\n",
         header + line_b_as_1},
        {"a line's close fails",
         [](memory_system& s) { s.fail({ears_test::call_kind::close_output, "", 2, ears_test::ERROR_IO}); },
         "Working on a.itm\n\nError! closing ears_dir.txt\nerrno = 5\nb.itm\n", header + line_a +
             crlf(listing_line(2, "b.itm", SLY))},
        // The rest, written once more, finds the disk full: its error number
        // is said, never the one the existence test of the listing left.
        {"the name field of a line falls short; the line goes on",
         [](memory_system& s) {
             // The line's one write stores 13 bytes, "1\ta.itm\t\tBrak", stopping inside "Brakk".
             // The retry of the rest stores nothing (28), and the padding and later pieces are
             // then written on their own.
             s.fail({ears_test::call_kind::write, "", 2, ears_test::ERROR_NO_SPACE, 13});
             s.fail({ears_test::call_kind::write, "", 3, ears_test::ERROR_NO_SPACE, 0});
         },
         "Working on a.itm\n\nError! writing offset_name to ears_dir.txt\nerrno = 28\nb.itm\n",
         header + "1\ta.itm\t\tBrak" + crlf(std::string(13, ' ') + "Warrior   37\n" +
                                             ears_test::RULE + "\n") +
             crlf(listing_line(2, "b.itm", SLY))},
        {"the directory stops listing after the first item",
         [](memory_system& s) { s.fail({ears_test::call_kind::list, "", 2}); },
         "Working on a.itm\n\n. could not be read\n", header + line_a},
        {"the second item cannot be read: an I/O error",
         [](memory_system& s) { s.fail({ears_test::call_kind::read, "b.itm", 0, ears_test::ERROR_IO}); },
         "Working on a.itm\nb.itm\n\nb.itm could not be read\n", header + line_a},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        // Every case starts from the same two items, a.itm then b.itm.
        sys.add_file("a.itm", BRAKK.bytes());
        sys.add_file("b.itm", SLY.bytes());
        c.fault(sys);
        const listing_run r = run(sys);
        // Each of these faults makes the run fail, even when both lines reached the listing.
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(sys.err, c.err);
        EXPECT_EQ(r.listing, c.listing);
    }
}

}  // namespace
}  // namespace ears
