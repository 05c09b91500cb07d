#include "core/scan.h"

#include "core/item_names.h"
#include "core/output_file.h"
#include "core/run_start.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "earlist/listing.h"
#include "earpages/pages.h"
#include "expected_output.h"
#include "memory_system.h"
#include "model/site_names.h"

namespace ears {
namespace {

using ears_test::BRAKK;
using ears_test::SLY;
using ears_test::item_bytes;
using ears_test::memory_system;
using ears_test::node;
using ears_test::node_kind;

TEST(matches_item_pattern, any_case_extension_only_at_the_end) {
    const std::pair<const char*, bool> cases[] = {
        {"a.itm", true}, {"A.ITM", true}, {".itm", true},      {"a.b.itm", true},
        {"x.Itm", true}, {"a.itmx", false}, {"a.itm.bak", false}, {"a.itm~", false},
        {"itm", false},  {"aitm", false},  {".", false},         {"..", false},
    };
    for (const auto& [name, match] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(matches_item_pattern(name), match);
    }
}

// The name order: A-Z as a-z, every other byte by its value; names that
// differ only in case by their bytes.
TEST(name_order_before, folds_a_to_z_alone) {
    struct order_case {
        const char* a;
        const char* b;
        bool before;
    };
    const order_case cases[] = {
        {"a", "B", true},    {"B", "a", false},
        {"[", "Z", true},    {"Z", "[", false},   // 'Z' folds to 'z', after '['
        {"Z", "z", true},    {"z", "Z", false},   // the same but for case: by bytes
        {"zA", "Zb", true},  {"Zb", "zA", false},
        {"@", "A", true},    {"`", "a", true},    // the bytes just before each range
        {"\xC3\xA9", "z", false},
        {"a", "a", false},   {"", "a", true},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " before " + c.b);
        EXPECT_EQ(name_order_before(c.a, c.b), c.before);
    }
}

// A sink that writes each item's name into out.txt, which each item opens
// for its row as the programs do without settings, and keeps a trace of
// the steps it is told of.
class name_sink final : public item_sink {
public:
    explicit name_sink(run_state& run) : run_(run), output_(run.open_output("out.txt", placement::entrance)) {}

    std::string trace;
    bool first_goes_on = true;
    int between_stops_at = 0;  // the between step that ends the run; 0: none
    std::string lists_nothing;  // the item whose row lists no record
    int listed = 0;

    bool first_found() override {
        trace += "first";
        return first_goes_on;
    }
    bool before_next(bool was_listed) override {
        trace += was_listed ? ";between(listed)" : ";between";
        return ++betweens_ != between_stops_at;
    }
    output_target* output_opened_per_item() override { return &output_; }
    row_outcome take(const item_read& item, file_handle* opened) override {
        trace += ";row(" + item.entry.shown() + ")";
        output_unit row;
        row.add_text(item.entry.shown() + "\n");
        write_unit_to_file(run_, *opened, output_.shown(), row);
        if (item.entry.name == lists_nothing) return row_outcome::not_listed;
        ++listed;
        return row_outcome::listed;
    }
    void end() override { trace += ";end"; }
    // The scan is over: the output need not be held.
    void let_go() { output_.let_go(); }

private:
    run_state& run_;
    output_target& output_;
    int betweens_ = 0;
};

struct scanned {
    std::string err, out, output;
    bool failed;
    int listed;
    std::string trace;
};

scanned scan(memory_system& sys, const std::function<void(name_sink&)>& set_up = {}) {
    run_state run(sys);
    name_sink sink(run);
    if (set_up) set_up(sink);
    const auto entries = open_item_entries(run);
    if (entries) scan_item_files(run, *entries, sink, "no items\n");
    sink.let_go();
    EXPECT_EQ(sys.open_descriptors(), 0) << "a descriptor was left open";
    return {sys.err, sys.out, sys.has("out.txt") ? sys.at("out.txt").content : "", run.failed(), sink.listed,
            sink.trace};
}

// Every kind of entry the directory may hold under an item name, listed in
// this order; what each gets, and that nothing but a regular file is opened.
TEST(scan_item_files, each_kind_of_entry_gets_its_row_or_message) {
    for (const bool says_kind : {true, false}) {
        SCOPED_TRACE(says_kind ? "the listing says each entry's kind" : "the listing does not");
        memory_system sys;
        sys.listing_says_kind = says_kind;
        sys.add_file("file.itm", item_bytes({}))
            .add_file("empty.itm", "")
            .add_file("eof.itm", "\x1A" + item_bytes({}))
            .add("dir.itm", node_kind::directory)
            .add("fifo.itm", node_kind::fifo)
            .add("device.itm", node_kind::device)
            .add("socket.itm", node_kind::socket)
            .add_file("notes.txt", "not an item")
            .add("pipe", node_kind::fifo)
            .add_link("alias.itm", "file.itm")
            .add_link("tofifo.itm", "pipe")
            .add_link("todir.itm", "dir.itm")
            .add_link("dangling.itm", "nowhere")
            .add_link("loop.itm", "loop.itm");
        node unreadable;
        unreadable.content = item_bytes({});
        unreadable.mode = 0200;
        sys.add_node("locked.itm", unreadable);

        const scanned s = scan(sys);
        EXPECT_EQ(s.err,
                  "Working on file.itm\n"
                  "empty.itm\n"
                  "eof.itm\n"
                  "dir.itm\n\ndir.itm is not there\n"
                  "fifo.itm\n\nfifo.itm is not there\n"
                  "device.itm\n\ndevice.itm is not there\n"
                  "socket.itm\n\nsocket.itm is not there\n"
                  "alias.itm\n"
                  "tofifo.itm\n\ntofifo.itm is not there\n"
                  "todir.itm\n\ntodir.itm is not there\n"
                  "dangling.itm\nProblem locating file!\n"
                  "loop.itm\nProblem locating file!\n"
                  "locked.itm\n\nlocked.itm is not there\n");
        EXPECT_EQ(s.output, "file.itm\r\nalias.itm\r\n");
        EXPECT_EQ(s.listed, 2);
        EXPECT_FALSE(s.failed);
        for (const char* never : {"dir.itm", "fifo.itm", "device.itm", "socket.itm", "pipe"}) {
            EXPECT_EQ(sys.at(never).opens, 0) << never << " was opened";
        }
    }
}

TEST(scan_item_files, item_gone_between_the_listing_and_its_turn_is_not_located) {
    memory_system sys;
    sys.add_file("a.itm", item_bytes({})).add_file("b.itm", item_bytes({}));
    sys.before_open = [&](const std::string& name) {
        if (name == "b.itm") (void)sys.remove_file(ears::CURRENT_FOLDER, name);
    };
    const scanned s = scan(sys);
    EXPECT_EQ(s.err, "Working on a.itm\nb.itm\nProblem locating file!\n");
    EXPECT_EQ(s.output, "a.itm\r\n");
    EXPECT_FALSE(s.failed);
}

TEST(scan_item_files, items_that_give_no_row_still_open_the_output) {
    struct no_row_case {
        const char* what;
        std::string bytes;
    };
    const no_row_case cases[] = {
        {"empty item file", ""},
        {"0x1A first", "\x1A" "abc"},
    };
    for (const no_row_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.add_file("a.itm", c.bytes);
        const scanned s = scan(sys);
        EXPECT_EQ(s.err, "Working on a.itm\n");
        EXPECT_TRUE(sys.has("out.txt")) << "the output was not created";
        EXPECT_EQ(s.output, "");
        EXPECT_EQ(s.listed, 0);
        EXPECT_FALSE(s.failed);
    }
}

// An item that is there but cannot be read through a failure of the system
// is no empty item: the run says so, goes on with the next, and fails. Its
// own state (gone, not a file, not readable by its permissions) is not a
// failure of the run.
TEST(scan_item_files, item_the_system_cannot_read_is_said_and_fails_the_run) {
    struct unreadable_case {
        const char* what;
        void (*fault)(memory_system&);
        const char* err;  // after "Working on a.itm\n"
        bool output_opened;
        bool failed;
    };
    const unreadable_case cases[] = {
        {"no descriptors left for the open",
         [](memory_system& s) { s.fail({ears_test::call_kind::open_for_reading, "a.itm", 0, ears_test::ERROR_TOO_MANY_OPEN}); },
         "\na.itm could not be read\n", false, true},
        {"an I/O error on the open",
         [](memory_system& s) { s.fail({ears_test::call_kind::open_for_reading, "a.itm", 0, ears_test::ERROR_IO}); },
         "\na.itm could not be read\n", false, true},
        {"an I/O error on the read",
         [](memory_system& s) { s.fail({ears_test::call_kind::read, "a.itm", 0, ears_test::ERROR_IO}); },
         "\na.itm could not be read\n", true, true},
        {"the read of the byte after a final CR fails",
         [](memory_system& s) {
             s.at("a.itm").content = std::string(511, 'x') + "\r\n";
             s.fail({ears_test::call_kind::read, "", 2, ears_test::ERROR_IO});
         },
         "\na.itm could not be read\n", true, true},
        {"permissions forbid reading: its own state",
         [](memory_system& s) { s.unreadable("a.itm"); }, "\na.itm is not there\n",
         false, false},
    };
    for (const unreadable_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.add_file("a.itm", item_bytes({})).add_file("b.itm", item_bytes({}));
        c.fault(sys);
        const scanned s = scan(sys);
        EXPECT_EQ(s.err, std::string("Working on a.itm\n") + c.err + "b.itm\n");
        EXPECT_EQ(s.output, "b.itm\r\n");
        EXPECT_EQ(s.listed, 1);
        EXPECT_EQ(s.failed, c.failed);
        EXPECT_EQ(sys.calls_of(ears_test::call_kind::open_output), c.output_opened ? 2 : 1);
    }
}

// What was opened is checked, not what was listed or looked up: an entry
// swapped for a FIFO or a directory after that is never read as an item.
TEST(scan_item_files, entry_swapped_after_its_lookup_is_not_read) {
    for (const bool says_kind : {true, false}) {
        for (const node_kind swapped_in : {node_kind::fifo, node_kind::directory}) {
            SCOPED_TRACE(std::string(says_kind ? "listed by kind" : "listed unclassified") +
                         (swapped_in == node_kind::fifo ? ", a FIFO" : ", a directory"));
            memory_system sys;
            sys.listing_says_kind = says_kind;
            sys.add_file("file.itm", item_bytes({})).add_file("target", item_bytes({}));
            sys.add_link("link.itm", "target");
            sys.before_open = [&](const std::string& name) {
                if (!matches_item_pattern(name)) return;
                node n;
                n.kind = swapped_in;
                n.content = item_bytes({});  // what a writer would put into the FIFO
                sys.add_node(name == "link.itm" ? "target" : name, n);
            };
            const scanned s = scan(sys);
            EXPECT_EQ(s.err,
                      "Working on file.itm\n\nfile.itm is not there\n"
                      "link.itm\n\nlink.itm is not there\n");
            EXPECT_EQ(s.output, "");
            EXPECT_FALSE(s.failed);
        }
    }
}

// An item read through a link is read only when the name is still that
// link once its file is open: a link swapped in meanwhile, by another
// owner, is not the owner's word for what to publish.
TEST(scan_item_files, link_swapped_after_the_open_is_not_read) {
    memory_system sys;
    sys.add_file("target", item_bytes({}));
    sys.add_link("link.itm", "target");
    sys.after_open = [&](const std::string& name) {
        if (name == "link.itm") sys.add_link("link.itm", "target", 1000);
    };
    const scanned s = scan(sys);
    EXPECT_EQ(s.err, "Working on link.itm\n\nlink.itm is not there\n");
    EXPECT_EQ(s.output, "");
    EXPECT_EQ(sys.open_descriptors(), 0);
}

TEST(scan_item_files, output_that_cannot_be_opened_for_one_item_skips_it_and_fails_the_run) {
    memory_system sys;
    sys.add_file("a.itm", item_bytes({})).add_file("b.itm", item_bytes({}));
    sys.fail({ears_test::call_kind::open_output, "", 1, ears_test::ERROR_ACCESS});
    const scanned s = scan(sys);
    EXPECT_EQ(s.err, "Working on a.itm\n\n unable to create ears file: out.txt\nb.itm\n");
    EXPECT_EQ(s.output, "b.itm\r\n");
    EXPECT_EQ(s.listed, 1);
    EXPECT_TRUE(s.failed);
}

TEST(scan_item_files, failed_close_of_the_output_fails_the_run) {
    memory_system sys;
    sys.add_file("a.itm", item_bytes({}));
    sys.fail({ears_test::call_kind::close_output, "", 1, ears_test::ERROR_IO});
    const scanned s = scan(sys);
    EXPECT_EQ(s.err, "Working on a.itm\n\nError! closing out.txt\nerrno = 5\n");
    EXPECT_TRUE(s.failed);
}

TEST(scan_item_files, listing_that_fails_ends_the_scan_as_its_end_would_and_fails_the_run) {
    struct listing_case {
        const char* what;
        int fails_at;  // entry index: notes.txt, a.itm, b.itm, c.itm
        const char* trace;
        const char* out;
        const char* rows;
    };
    const listing_case cases[] = {
        {"fails at once: the no-item message", 0, "", "no items\n", ""},
        {"fails after a non-item entry: the no-item message", 1, "", "no items\n", ""},
        {"fails after two items: the end step", 3, "first;row(a.itm);between(listed);row(b.itm);end", "",
         "a.itm\r\nb.itm\r\n"},
    };
    for (const listing_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.add_file("notes.txt", "x").add_file("a.itm", "a").add_file("b.itm", "b");
        sys.add_file("c.itm", "c");
        sys.fail({ears_test::call_kind::list, "", c.fails_at + 1});
        const scanned s = scan(sys);
        EXPECT_EQ(s.trace, c.trace);
        EXPECT_EQ(s.err.find("\n. could not be read\n") != std::string::npos, true)
            << "the failed listing is not said";
        EXPECT_EQ(s.out, c.out);
        EXPECT_EQ(s.output, c.rows);
        EXPECT_TRUE(s.failed);
    }
}

TEST(scan_item_files, steps_run_in_order_and_the_first_or_between_step_can_end_the_run) {
    struct step_case {
        const char* what;
        bool first_goes_on;
        int between_stops_at;  // the between step that ends the run; 0: none
        const char* trace;
    };
    const step_case cases[] = {
        // b.itm's row writer lists nothing, and the between step after it
        // is told so.
        {"all steps", true, 0,
         "first;row(a.itm);between(listed);row(b.itm);between;row(c.itm);end"},
        {"the first step ends it", false, 0, "first"},
        {"the second between step ends it", true, 2,
         "first;row(a.itm);between(listed);row(b.itm);between"},
    };
    for (const step_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.add_file("a.itm", "a").add_file("b.itm", "b").add_file("c.itm", "c");
        const scanned s = scan(sys, [&](name_sink& sink) {
            sink.first_goes_on = c.first_goes_on;
            sink.between_stops_at = c.between_stops_at;
            sink.lists_nothing = "b.itm";
        });
        EXPECT_EQ(s.trace, c.trace);
    }
}

TEST(confirm_overwrite, announces_any_name_that_is_taken_and_waits) {
    struct prompt_case {
        const char* what;
        bool present, link;
    };
    const prompt_case cases[] = {
        {"no such file: no prompt", false, false},
        {"a file", true, false},
        {"a dangling link counts", true, true},
    };
    for (const prompt_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        if (c.present && c.link) sys.add_link("out.txt", "../elsewhere/file");
        else if (c.present) sys.add_file("out.txt", "old");
        sys.input = "\nnext line\n";
        run_state run(sys);
        EXPECT_EQ(confirm_overwrite(run, run.output_named("out.txt")), c.present);
        EXPECT_EQ(sys.waits, c.present ? 1 : 0);
        EXPECT_EQ(sys.err, c.present ? "\nears file exists: out.txt\nThis will overwrite it.  "
                                       "Press CTRL-C to stop or ENTER to continue\n"
                                     : "");
        EXPECT_EQ(sys.input, c.present ? "next line\n" : "\nnext line\n");
    }
}

// A directory that cannot be listed at all is found out before anything
// else: no prompt, no start line, nothing removed or written.
TEST(open_item_entries, unlistable_directory_touches_nothing_in_either_program) {
    struct listing_case {
        const char* what;
        const char* ini;  // ears.ini, when there is one
        int fails_at;     // the listing's step that fails; 0: it cannot start
    };
    // With an order of the owner's choosing the whole listing is read first,
    // so one that fails part way touches nothing either.
    const listing_case cases[] = {
        {"a directory that cannot be listed at all", nullptr, 0},
        {"order = name, a listing that fails part way", "order = name\n", 2},
        {"order = collected, a listing that fails part way", "order = collected\n", 2},
    };
    for (const auto run : {run_listing, run_pages}) {
        for (const listing_case& c : cases) {
            SCOPED_TRACE(std::string(run == run_listing ? "earlist: " : "earpages: ") + c.what);
            memory_system sys;
            sys.add_file("a.itm", BRAKK.bytes()).add_file("b.itm", SLY.bytes());
            sys.add_file("ears_dir.txt", "OLD\r\n").add_file("ears_zek1.htm", "OLD\r\n");
            if (c.ini != nullptr) sys.add_file("ears.ini", c.ini);
            if (c.fails_at == 0) sys.listable_directory = false;
            else sys.fail({ears_test::call_kind::list, "", c.fails_at, ears_test::ERROR_IO});
            sys.input = "\n";
            const auto names = sys.names();
            EXPECT_EQ(run(sys), RUN_FAILED);
            EXPECT_EQ(sys.err, "\n. could not be read\n");
            EXPECT_EQ(sys.out, "");
            EXPECT_EQ(sys.waits, 0);
            EXPECT_EQ(sys.at("ears_dir.txt").content, "OLD\r\n");
            EXPECT_EQ(sys.at("ears_zek1.htm").content, "OLD\r\n");
            EXPECT_EQ(sys.names(), names);
            EXPECT_EQ(sys.at("a.itm").opens + sys.at("b.itm").opens, 0);
        }
    }
}

// A link is followed only to a file of the link's own owner; a
// neighbour's link to someone else's file is not there.
TEST(scan_item_files, link_is_read_only_within_one_owner) {
    for (const bool says_kind : {true, false}) {
        SCOPED_TRACE(says_kind ? "the listing says each entry's kind" : "the listing does not");
        memory_system sys;
        sys.listing_says_kind = says_kind;
        sys.add_file("secret", item_bytes({"Secret", 19, 1, true}));
        sys.add_file("mine", item_bytes({"Mine", 19, 1, true}));
        sys.add_link("own.itm", "mine");
        sys.add_link("planted.itm", "secret", 65534);
        const scanned s = scan(sys);
        EXPECT_EQ(s.err, "Working on own.itm\nplanted.itm\n\nplanted.itm is not there\n");
        EXPECT_EQ(s.output, "own.itm\r\n");
        EXPECT_FALSE(s.failed);
        EXPECT_EQ(sys.at("secret").opens, 0);
    }
}

}  // namespace
}  // namespace ears

namespace ears {
namespace {

// A name the system shows otherwise than it names it (on Windows, one that
// is no valid UTF-16) keeps both through a sorted order: the item is opened
// by its own name, sorted and written by the name as shown.
TEST(item_order, a_name_shown_otherwise_keeps_both_through_a_sorted_order) {
    memory_system sys;
    const std::string named = "b\xED\xA0\x80.itm";  // an unpaired surrogate, in WTF-8
    const std::string shown = "b\xEF\xBF\xBD.itm";  // U+FFFD in its place
    sys.add_file(named, BRAKK.bytes());
    sys.shown_names[named] = shown;
    sys.add_file("a.itm", SLY.bytes());
    sys.add_file("ears.ini", "order = name\nsummary = no\n");
    ASSERT_EQ(run_listing(sys), RUN_DONE) << sys.err;
    EXPECT_EQ(sys.err, "Working on a.itm\n" + shown + "\nListed 2 items in ears_dir.txt\n");
    const std::string& listing = sys.at(std::string(LISTING_NAME)).content;
    EXPECT_NE(listing.find("2\t" + shown + "\t\tBrakk"), std::string::npos) << listing;
}

}  // namespace
}  // namespace ears
