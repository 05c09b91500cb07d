// The collector's site as one run with settings leaves it, in memory: the
// output folder, no page without a row, no page left from an earlier run,
// the summary and the pictures beside the pages.
#include "site/outputs.h"

#include "core/settings.h"
#include "model/ear.h"
#include "model/ear_tally.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "earlist/listing.h"
#include "earpages/pages.h"
#include "model/site_names.h"
#include "site/pictures.h"
#include "expected_output.h"
#include "generated_collection.h"
#include "memory_system.h"

namespace ears {
namespace {

using ears_test::call_kind;
using ears_test::item_bytes;
using ears_test::memory_system;
using ears_test::node_kind;

using ears_test::add_ears;

TEST(site_pages, page_numbers_are_read_only_from_the_pages_own_names) {
    struct number_case {
        const char* name;
        int number;
    };
    const number_case cases[] = {
        {"ears_zek1.htm", 1},     {"ears_zek12.htm", 12},  {"ears_zek03.htm", 0},
        {"ears_zek0.htm", 0},     {"ears_zek.htm", 0},     {"ears_zek1x.htm", 0},
        {"ears_zek-1.htm", 0},    {"ears_zek1.html", 0},   {"EARS_ZEK2.htm", 0},
        {"ears_zek2.HTM", 0},     {"xears_zek2.htm", 0},   {"ears_zek99999999999999999999.htm", INT_MAX},
    };
    for (const number_case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(page_number_of(c.name), c.number);
    }
}

// With settings a page after the first is begun only for the ear that is
// to go on it; without settings the pages stay as they always were.
TEST(site_pages, no_page_is_begun_without_a_row) {
    struct break_case {
        const char* what;
        bool settings;
        std::vector<bool> after_200;  // the items after 200 ears: an ear (true) or not
        bool page_2;
    };
    const break_case cases[] = {
        {"a non-ear after the 200th ear: one page", true, {false}, false},
        {"non-ears, then an ear: page 2 holds it", true, {false, false, true}, true},
        {"without settings, the empty page 2 as ever", false, {false}, true},
    };
    for (const break_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        add_ears(sys, 200);
        for (std::size_t i = 0; i < c.after_200.size(); ++i) {
            ears_test::item_fields item = ears_test::generated_ear(static_cast<int>(200 + i)).item;
            item.is_ear = c.after_200[i];
            sys.add_file("late" + std::to_string(i) + ".itm", item_bytes(item));
        }
        if (c.settings) sys.add_file("ears.ini", "summary = no\n");
        EXPECT_EQ(run_pages(sys), RUN_DONE);
        const std::string& page_1 = sys.at("ears_zek1.htm").content;
        EXPECT_EQ(page_1.find("Next Page") != std::string::npos, c.page_2);
        ASSERT_EQ(sys.has("ears_zek2.htm"), c.page_2);
        if (c.page_2 && c.settings) {
            EXPECT_NE(sys.at("ears_zek2.htm").content.find("<TR><TD>201.</TD>"), std::string::npos);
            // Page 1 is closed and page 2 opened just before the ear's row.
            const std::string& err = sys.err;
            EXPECT_LT(err.find("late2.itm\n"), err.find("Closing ears_zek1.htm\nOpening ears_zek2.htm\n"));
        }
    }
}

// With settings every page shows the numbers of all the pages, each a link
// to a page that is there but the page's own; the footers are written once
// the number of pages is known.
TEST(site_pages, every_page_shows_the_numbers_of_all_pages) {
    for (const int pages : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(pages) + " pages");
        memory_system sys;
        add_ears(sys, DEFAULT_PER_PAGE * (pages - 1) + 1);
        sys.add_file("ears.ini", "summary = no\ncounter =\n");
        ASSERT_EQ(run_pages(sys), RUN_DONE);
        for (int page = 1; page <= pages; ++page) {
            SCOPED_TRACE(page);
            const std::string& content = sys.at(page_file_name(page)).content;
            const std::string footer =
                ears_test::crlf(ears_test::page_footer_without_counter(page, page < pages, pages));
            ASSERT_GE(content.size(), footer.size());
            EXPECT_EQ(content.substr(content.size() - footer.size()), footer);
            for (int n = 1; n <= pages; ++n) {
                const bool linked = content.find("<A HREF=\"" + page_file_name(n) + "\">") != std::string::npos;
                EXPECT_EQ(linked, n != page) << n;
            }
        }
        EXPECT_FALSE(sys.has(page_file_name(pages + 1)));
        EXPECT_EQ(sys.open_descriptors(), 0);
    }
}

// With settings a run that fails publishes nothing: a page that cannot be
// begun ends the run as it does without, and the earlier site stays as it
// was, byte for byte, with none of the run's parts beside it.
TEST(site_pages, a_page_that_cannot_be_begun_publishes_nothing) {
    memory_system sys;
    add_ears(sys, 401);
    sys.add_file("ears.ini", "summary = no\ncounter =\n");
    sys.add_file("ears_zek1.htm", "old 1");
    sys.add_file("ears_zek4.htm", "old 4");
    sys.input = "\n";
    sys.fail({call_kind::open_output, ".earpages-ears_zek3.htm", 1, ears_test::ERROR_IO});
    EXPECT_EQ(run_pages(sys), RUN_FAILED);
    const std::string end = "\n unable to create ears file: ears_zek3.htm\n"
                            "Nothing published: the run failed; the site in . is as it was\n";
    ASSERT_GE(sys.err.size(), end.size());
    EXPECT_EQ(sys.err.substr(sys.err.size() - end.size()), end);
    EXPECT_EQ(sys.at("ears_zek1.htm").content, "old 1");
    EXPECT_EQ(sys.at("ears_zek4.htm").content, "old 4");
    std::vector<std::string> names = sys.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n[0] == '.'; }), 0);
    EXPECT_FALSE(sys.has("ears_zek2.htm"));
    EXPECT_EQ(sys.open_descriptors(), 0);
}

// A site of more pages than the run keeps open: past them a part is closed
// once full and opened again by its own name for its footer; every page is
// published whole, and no descriptor is left.
TEST(site_pages, a_site_of_many_pages_is_published_whole) {
    memory_system sys;
    const int pages = 70;
    add_ears(sys, DEFAULT_PER_PAGE * (pages - 1) + 1);
    sys.add_file("ears.ini", "summary = no\ncounter =\n");
    ASSERT_EQ(run_pages(sys), RUN_DONE) << sys.err.substr(sys.err.size() - 300);
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string& content = sys.at(page_file_name(page)).content;
        const std::string footer =
            ears_test::crlf(ears_test::page_footer_without_counter(page, page < pages, pages));
        ASSERT_GE(content.size(), footer.size());
        EXPECT_EQ(content.substr(content.size() - footer.size()), footer);
    }
    EXPECT_FALSE(sys.has(".earpages-ears_zek70.htm"));
    EXPECT_EQ(sys.open_descriptors(), 0);
    // The pages after the 64th were opened again for their footers.
    EXPECT_EQ(sys.calls_of(call_kind::open_output, ".earpages-ears_zek66.htm"), 2);
}

// At its end a run with settings says in one line what it made: the
// pictures are placed first, then the pages, then the pages of an earlier
// run go, the last first.
TEST(site_pages, the_run_ends_with_a_line_that_says_what_it_made) {
    memory_system sys;
    sys.add("www", node_kind::directory);
    add_ears(sys, 201);
    sys.add_file("ears.ini", "output = www\nsummary = no\n");
    sys.add_file(sys.inside("www", "ears_zek3.htm"), "old");
    sys.add_file(sys.inside("www", "ears_zek4.htm"), "old");
    sys.add_file(sys.inside("www", "lu.jpg"), "mine");
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    const std::string last = "Closing www/ears_zek2.htm\n";
    ASSERT_NE(sys.err.find(last), std::string::npos) << sys.err;
    EXPECT_EQ(sys.err.substr(sys.err.find(last) + last.size()),
              "Copying www/BACKGROUND.jpg\nCopying www/sor_ear.gif\nCopying www/war_ear.gif\n"
              "Copying www/rog_ear.gif\nCopying www/pla_ear.gif\nCopying www/unk_ear.gif\n"
              "Removed www/ears_zek4.htm\nRemoved www/ears_zek3.htm\n"
              "2 pages of 201 ears in www; 2 old pages removed, 6 pictures added\n");
}

// Pages with numbers beyond the run's last page go, the last first: a link
// as itself, never what it leads to. Names that are not such pages stay.
TEST(site_pages, pages_of_an_earlier_run_are_removed) {
    memory_system sys;
    add_ears(sys, 1);
    sys.add_file("ears.ini", "summary = no\n");
    for (const char* name : {"ears_zek7.htm", "ears_zek3.htm", "ears_zek03.htm", "ears_zek.htm",
                             "ears_zek2.html", "keep.txt", "ears_zek1.htm"})
        sys.add_file(name, "old");
    sys.add_link("ears_zek2.htm", "keep.txt");
    sys.input = "\n";
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    EXPECT_NE(sys.err.find("Removed ears_zek7.htm\nRemoved ears_zek3.htm\nRemoved ears_zek2.htm\n"
                           "1 page of 1 ear in .; 3 old pages removed"),
              std::string::npos)
        << sys.err;
    for (const char* gone : {"ears_zek2.htm", "ears_zek3.htm", "ears_zek7.htm"}) EXPECT_FALSE(sys.has(gone)) << gone;
    for (const char* kept : {"ears_zek03.htm", "ears_zek.htm", "ears_zek2.html", "keep.txt"}) {
        SCOPED_TRACE(kept);
        ASSERT_TRUE(sys.has(kept));
        EXPECT_EQ(sys.at(kept).content, "old");
    }
}

// A name the run cannot replace (a folder, or in a sticky folder another
// owner's file) is found before anything is renamed: the run fails, and
// the site stays as it was.
TEST(site_pages, a_name_that_cannot_be_replaced_publishes_nothing) {
    struct replace_case {
        const char* what;
        bool folder;       // ears_zek1.htm is a folder; otherwise another owner's file
        unsigned mode;     // of the outputs' folder
        int status;
        unsigned folder_owner = 1000;
    };
    const replace_case cases[] = {
        {"a folder under the page's name", true, 0755, RUN_FAILED},
        {"another owner's page in a sticky folder", false, 01777, RUN_FAILED},
        {"another owner's page in a folder that is not sticky: replaced", false, 0755, RUN_DONE},
        {"another owner's page in the run user's own sticky folder: replaced", false, 01777, RUN_DONE, 0},
    };
    for (const replace_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        ears_test::node www;
        www.kind = node_kind::directory;
        www.mode = c.mode;
        www.owner = c.folder_owner;
        sys.add_node("www", www);
        add_ears(sys, 1);
        sys.add_file("ears.ini", "output = www\nsummary = no\n");
        ears_test::node old;
        old.kind = c.folder ? node_kind::directory : node_kind::file;
        old.owner = 1000;
        old.content = "theirs";
        sys.add_node(sys.inside("www", "ears_zek1.htm"), old);
        sys.input = "\n";
        EXPECT_EQ(run_pages(sys), c.status);
        const node_kind kind = sys.at(sys.inside("www", "ears_zek1.htm")).kind;
        if (c.status == RUN_DONE) {
            EXPECT_NE(sys.at(sys.inside("www", "ears_zek1.htm")).content.find("P0"), std::string::npos);
            continue;
        }
        EXPECT_EQ(kind, c.folder ? node_kind::directory : node_kind::file);
        if (!c.folder) {
            EXPECT_EQ(sys.at(sys.inside("www", "ears_zek1.htm")).content, "theirs");
        }
        EXPECT_NE(sys.err.find("\nwww/ears_zek1.htm cannot be replaced\n" +
                               ears_test::errno_in_words(c.folder ? EISDIR : EPERM)),
                  std::string::npos)
            << sys.err;
        EXPECT_NE(sys.err.find("Nothing published: the run failed; the site in www is as it was\n"),
                  std::string::npos);
        EXPECT_FALSE(sys.has(sys.inside("www", ".earpages-ears_zek1.htm")));
        EXPECT_FALSE(sys.has(sys.inside("www", "lu.jpg")));
    }
}

// Only a run that did its whole job, with settings, removes anything: a
// run that missed an ear, even for a passing lease, leaves the site's pages.
TEST(site_pages, pages_are_kept_after_a_run_that_failed_or_without_settings) {
    struct keep_case {
        const char* what;
        const char* ini;  // none when null
        std::optional<ears_test::fault> fails;
        bool leased;      // ear000.itm is leased for longer than the run may wait
        bool items;
    };
    const keep_case cases[] = {
        {"without settings", nullptr, std::nullopt, false, true},
        {"a page that could not be written", "summary = no\n",
         ears_test::fault{call_kind::write, ".earpages-ears_zek1.htm", 1, ears_test::ERROR_IO}, false, true},
        {"an ear that could not be read", "summary = no\n",
         ears_test::fault{call_kind::read, "ear000.itm", 0, ears_test::ERROR_IO}, false, true},
        {"a lease not let go in time", "summary = no\n", std::nullopt, true, true},
        {"no item file", "summary = no\n", std::nullopt, false, false},
    };
    for (const keep_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        if (c.items) add_ears(sys, 2);
        if (c.ini != nullptr) sys.add_file("ears.ini", c.ini);
        sys.add_file("ears_zek2.htm", "old");
        if (c.fails) sys.fail(*c.fails);
        if (c.leased) sys.leased_until_ms["ear000.itm"] = ears_test::LEASED_FOREVER;
        (void)run_pages(sys);
        ASSERT_TRUE(sys.has("ears_zek2.htm"));
        EXPECT_EQ(sys.at("ears_zek2.htm").content, "old");
        EXPECT_EQ(sys.err.find("Removed"), std::string::npos) << sys.err;
        if (c.ini == nullptr) continue;
        // With settings nothing at all is published, and the run says so.
        EXPECT_FALSE(sys.has("ears_zek1.htm"));
        const std::string why = c.items ? "the run failed" : "no item files";
        const std::string end = "Nothing published: " + why + "; the site in . is as it was\n";
        ASSERT_GE(sys.err.size(), end.size()) << sys.err;
        EXPECT_EQ(sys.err.substr(sys.err.size() - end.size()), end);
    }
}

// A page begun for the 201st ear that cannot be opened again for its row
// costs that item alone: the next ear is 201 on that page, and the page
// gets its footer. (With settings a page is held from its header to its
// footer: no row opens it.)
TEST(site_pages, a_row_that_cannot_open_the_new_page_skips_that_item_alone) {
    for (const bool settings : {false}) {
        SCOPED_TRACE(settings ? "with settings" : "without settings");
        memory_system sys;
        add_ears(sys, 202);
        if (settings) sys.add_file("ears.ini", "summary = no\n");
        // The header makes the page; the next open is the row's.
        sys.fail({call_kind::open_output, "ears_zek2.htm", 2, ears_test::ERROR_IO});
        EXPECT_EQ(run_pages(sys), RUN_FAILED);
        EXPECT_NE(sys.err.find("Opening ears_zek2.htm\n" + std::string(settings ? "" : "ear200.itm\n") +
                               "\n unable to create ears file: ears_zek2.htm\near201.itm\nClosing "
                               "ears_zek2.htm\n"),
                  std::string::npos)
            << sys.err;
        const std::string& page_2 = sys.at("ears_zek2.htm").content;
        EXPECT_NE(page_2.find("<TR><TD>201.</TD><TD>&nbsp;</TD><TD>" +
                              ears_test::generated_ear(201).item.name + "<"),
                  std::string::npos);
        EXPECT_EQ(page_2.find("<TD>202.</TD>"), std::string::npos);
        EXPECT_NE(page_2.find("</HTML>\r\n"), std::string::npos);
    }
}

// The summary: how many ears, of each class in the table's order (none
// left out), and the highest level's first player, escaped on the pages.
TEST(site_summary, ends_the_listing_and_the_last_page) {
    memory_system sys;
    sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
    sys.add_file("b.itm", item_bytes({"Zed<&>", 19, 60, true}));
    sys.add_file("c.itm", item_bytes({"Sly", 21, 12, true}));
    sys.add_file("d.itm", item_bytes({"Ironhide", 22, 60, true}));
    sys.add_file("e.itm", item_bytes({"Morgana", 21, 20, true}));
    sys.add_file("f.itm", item_bytes({"Sword", 20, 90, false}));
    sys.add_file("ears.ini", "counter =\n");
    ASSERT_EQ(run_listing(sys), RUN_DONE);
    const std::string& listing = sys.at("ears_dir.txt").content;
    // With settings the listing knows Plate, as the pages do.
    const std::string listing_end =
        "5 ears: 1 Sorcerer, 1 Warrior, 2 Rogues, 1 Plate\r\nHighest level: 60, Zed<&>\r\n";
    EXPECT_EQ(listing.substr(listing.size() - listing_end.size()), listing_end);
    ASSERT_EQ(run_pages(sys), RUN_DONE);
    const std::string& page = sys.at("ears_zek1.htm").content;
    EXPECT_NE(page.find("</TABLE>\r\n\r\n<P>5 ears: 1 Sorcerer, 1 Warrior, 2 Rogues, 1 Plate<BR>\r\n"
                        "Highest level: 60, Zed&lt;&amp;&gt;</P>\r\n\r\n<P><svg "),
              std::string::npos)
        << page;

    // One ear, and none at all.
    ear_tally tally;
    EXPECT_EQ(tally_counts_text(tally, EARPAGES_CLASSES), "0 ears");
    item_block block {};
    const std::string one = item_bytes({"Sly", 21, 12, true});
    std::copy(one.begin(), one.end(), block.bytes);
    ear_decoder decoder(EARPAGES_CLASSES, name_text::as_stored);
    tally.add(decoder.decode_ear_record(block, "sly.itm"));
    EXPECT_EQ(tally_counts_text(tally, EARPAGES_CLASSES), "1 ear: 1 Rogue");
    EXPECT_EQ(tally_level_text(tally), "Highest level: 12");
}

// Only the last page sums up; summary = no leaves it out everywhere.
TEST(site_summary, is_on_the_last_page_only_and_can_be_left_out) {
    for (const bool summary : {true, false}) {
        SCOPED_TRACE(summary ? "summary" : "summary = no");
        memory_system sys;
        add_ears(sys, 201);
        sys.add_file("ears.ini", summary ? "counter =\n" : "counter =\nsummary = no\n");
        ASSERT_EQ(run_pages(sys), RUN_DONE);
        EXPECT_EQ(sys.at("ears_zek1.htm").content.find("201 ears"), std::string::npos);
        EXPECT_EQ(sys.at("ears_zek2.htm").content.find("<P>201 ears: ") != std::string::npos, summary);
        ASSERT_EQ(run_listing(sys), RUN_DONE);
        EXPECT_EQ(sys.at("ears_dir.txt").content.find("201 ears") != std::string::npos, summary);
    }
}

// Below the summary the collection is a picture too: a bar for each class
// that has ears and for each band of levels, with the same in words for a
// screen reader; summary = no leaves it out with the summary.
TEST(site_summary, the_last_page_shows_the_collection_as_bars) {
    memory_system sys;
    sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
    sys.add_file("b.itm", item_bytes({"Zed", 19, 5, true}));
    sys.add_file("c.itm", item_bytes({"Sly", 20, 31, true}));
    sys.add_file("d.itm", item_bytes({"Low", 20, 0xFD, true}));
    sys.add_file("ears.ini", "counter =\n");
    ASSERT_EQ(run_pages(sys), RUN_DONE);
    const std::string& page = sys.at("ears_zek1.htm").content;
    const auto count = [&](const std::string& what) {
        int n = 0;
        for (std::size_t at = page.find(what); at != std::string::npos; at = page.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<rect class=\"class-bar\""), 2);  // Sorcerer and Warrior
    EXPECT_EQ(count("<rect class=\"level-bar\""), 3);  // 0 and below, 1-10, 31-40
    EXPECT_NE(page.find("role=\"img\""), std::string::npos);
    EXPECT_NE(page.find("<desc id=\"chart-words\">Ears per class: Sorcerer 1, Warrior 3. Ears per band of "
                        "levels: 0 and below 1, 1-10 1, 31-40 2.</desc>"),
              std::string::npos)
        << page;
    // The bars come after the summary, before the footer's end.
    EXPECT_LT(page.find("<P>4 ears: "), page.find("<svg"));

    sys.add_file("ears.ini", "counter =\nsummary = no\n");
    ASSERT_EQ(run_pages(sys), RUN_DONE);
    EXPECT_EQ(sys.at("ears_zek1.htm").content.find("<svg"), std::string::npos);
}

// The bars at their edges: the highest band of levels (up to the largest
// level an item can hold), and a count so small beside the largest that
// its bar would have no width: it keeps one.
TEST(site_summary, the_chart_keeps_its_edges) {
    memory_system sys;
    for (int i = 0; i < 181; ++i) sys.add_file("w" + std::to_string(i) + ".itm", item_bytes({"W", 20, 37, true}));
    sys.add_file("s.itm", item_bytes({"Top", 19, 127, true}));
    sys.add_file("ears.ini", "counter =\n");
    ASSERT_EQ(run_pages(sys), RUN_DONE) << sys.err;
    const std::string& page = sys.at("ears_zek1.htm").content;
    const std::string expected =
        ears_test::crlf(ears_test::chart({{"Sorcerer", 1}, {"Warrior", 181}}, {{"31-40", 181}, {"121-130", 1}}));
    EXPECT_NE(page.find(expected), std::string::npos) << page.substr(page.find("<P><svg"));
    EXPECT_NE(page.find("width=\"1\" height=\"13\""), std::string::npos);
}

// With index = yes the site has a way in: index.html takes a visitor to
// page 1 by a refresh and by a link; without it no file of that name is
// written, and one that is there stays.
TEST(site_index, index_yes_publishes_a_way_in) {
    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "index = yes" : "no index");
        memory_system sys;
        add_ears(sys, 1);
        sys.add_file("ears.ini", std::string("owner = Vexa\nsummary = no\n") + (asked ? "index = yes\n" : ""));
        if (!asked) sys.add_file("index.html", "the owner's own");
        ASSERT_EQ(run_pages(sys), RUN_DONE) << sys.err;
        ASSERT_TRUE(sys.has("index.html"));
        const std::string& index = sys.at("index.html").content;
        if (!asked) {
            EXPECT_EQ(index, "the owner's own");
            continue;
        }
        EXPECT_NE(index.find("<meta http-equiv=\"refresh\" content=\"0; url=ears_zek1.htm\">"), std::string::npos);
        EXPECT_NE(index.find("<a href=\"ears_zek1.htm\""), std::string::npos);
        EXPECT_NE(index.find("<title>Vexa's Trophyroll</title>"), std::string::npos);
        EXPECT_EQ(index.find("<script"), std::string::npos);
    }
}

// Every page's title says its number, so that a browser's tabs and
// history tell them apart.
TEST(site_pages, every_title_says_its_page) {
    memory_system sys;
    add_ears(sys, 401);
    sys.add_file("ears.ini", "owner = Vexa\n");
    ASSERT_EQ(run_pages(sys), RUN_DONE);
    for (int page = 1; page <= 3; ++page) {
        EXPECT_NE(sys.at(page_file_name(page)).content.find("<TITLE>Vexa's Trophyroll, page " +
                                                            std::to_string(page) + "</TITLE>"),
                  std::string::npos);
    }
}

std::string built_in(const char* name) { return std::string(built_in_picture_named(name)->bytes); }

// The pictures the pages show are put beside them, from those earpages
// carries, unless something of that name is there: the owner's own
// picture, or a link, stays; one that shows no picture is said.
TEST(site_pictures, missing_ones_are_copied_and_the_owners_stay) {
    memory_system sys;
    sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
    sys.add_file("ears.ini", "summary = no\n");
    sys.add_file("lu.jpg", "my own");
    sys.add_link("war_ear.gif", "elsewhere.gif");
    sys.add_file("elsewhere.gif", "their own");
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    EXPECT_EQ(sys.at("BACKGROUND.jpg").content, built_in("BACKGROUND.jpg"));
    EXPECT_EQ(sys.at("lu.jpg").content, "my own");
    EXPECT_EQ(sys.at("war_ear.gif").kind, node_kind::link);
    for (const char* not_shown : {"sor_ear.gif", "rog_ear.gif", "pla_ear.gif", "unk_ear.gif"})
        EXPECT_FALSE(sys.has(not_shown)) << not_shown;
    EXPECT_NE(sys.err.find("Closing ears_zek1.htm\nCopying BACKGROUND.jpg\n1 page of 1 ear"), std::string::npos)
        << sys.err;
    std::vector<std::string> names = sys.names();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"BACKGROUND.jpg", "a.itm", "ears.ini", "ears_zek1.htm",
                                               "elsewhere.gif", "lu.jpg", "war_ear.gif"}));
    EXPECT_EQ(sys.open_descriptors(), 0);
    EXPECT_EQ(sys.open_folders(), 0);
    // Every picture the pages may show is carried, and a GIF or JPEG.
    for (const char* name : {"BACKGROUND.jpg", "lu.jpg", "sor_ear.gif", "war_ear.gif", "rog_ear.gif",
                             "pla_ear.gif", "unk_ear.gif"}) {
        SCOPED_TRACE(name);
        const std::string bytes = built_in(name);
        EXPECT_TRUE(bytes.rfind("GIF89a", 0) == 0 || bytes.rfind("\xff\xd8\xff", 0) == 0);
    }
}

// A picture's name taken by something that shows no picture (a folder, a
// link that leads nowhere, a FIFO) stays the owner's, and the picture the
// pages will miss is said; the run still publishes.
TEST(site_pictures, a_name_that_shows_no_picture_is_said) {
    const std::function<void(memory_system&)> takers[] = {
        [](memory_system& s) { s.add("lu.jpg", node_kind::directory); },
        [](memory_system& s) { s.add_link("lu.jpg", "nowhere"); },
        [](memory_system& s) { s.add("lu.jpg", node_kind::fifo); },
    };
    for (const auto& take : takers) {
        memory_system sys;
        sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
        sys.add_file("ears.ini", "summary = no\n");
        take(sys);
        const node_kind kind = sys.at("lu.jpg").kind;
        SCOPED_TRACE(static_cast<int>(kind));
        EXPECT_EQ(run_pages(sys), RUN_DONE);
        EXPECT_NE(sys.err.find("\nThe pages will miss the picture lu.jpg: something that is no picture has "
                               "its name\n"),
                  std::string::npos)
            << sys.err;
        EXPECT_EQ(sys.at("lu.jpg").kind, kind);
        EXPECT_TRUE(sys.has("ears_zek1.htm"));
    }
}

// A picture is only ever seen whole under its name: whatever fails on the
// way is said and fails the run, which then publishes nothing and leaves
// none of its parts; a part left by a run cut short goes at the start of
// the next.
TEST(site_pictures, a_picture_that_cannot_be_put_there_is_said_and_never_left_cut_short) {
    struct picture_case {
        const char* what;
        std::optional<call_kind> fails;  // the call that fails, on the picture or its part
        int error;
        bool part_left;                  // by an earlier run
        std::string err;                 // after the page's closing
        bool part_stays;
    };
    const std::string part = ".earpages-lu.jpg";
    const std::string copying = "Copying BACKGROUND.jpg\nCopying lu.jpg\n";
    const std::string said = "\nThe picture lu.jpg could not be copied\n";
    const std::string nothing = "Nothing published: the run failed; the site in . is as it was\n";
    const std::string published = "1 page of 1 ear in .; 0 old pages removed, ";
    const picture_case cases[] = {
        // A full disk ends the copying: nothing after could be published.
        {"a full disk", call_kind::write, ears_test::ERROR_NO_SPACE, false, copying + said + ears_test::errno_in_words(28) + nothing, false},
        {"a close that fails", call_kind::close_output, ears_test::ERROR_IO, false,
         copying + said + ears_test::errno_in_words(5) + "Copying war_ear.gif\n" + nothing, false},
        {"a name that cannot be given", call_kind::rename, ears_test::ERROR_IO, false,
         copying + "Copying war_ear.gif\n" + said + ears_test::errno_in_words(5) + nothing, false},
        {"a name taken meanwhile: the taker's", call_kind::rename, ears_test::ERROR_EXISTS, false,
         copying + "Copying war_ear.gif\n" + published + "2 pictures added\n", false},
        {"a part that cannot be made", call_kind::open_output, ears_test::ERROR_IO, false,
         copying + said + ears_test::errno_in_words(5) + "Copying war_ear.gif\n" + nothing, false},
        // The run ends before it reads an item.
        {"an earlier run's part that cannot be removed", call_kind::remove_file, ears_test::ERROR_ACCESS,
         true, "\n.earpages-lu.jpg could not be removed\n" + ears_test::errno_in_words(13) + nothing, true},
        {"an earlier run's part: removed, and the picture made whole", std::nullopt, 0, true,
         copying + "Copying war_ear.gif\n" + published + "3 pictures added\n", false},
    };
    for (const picture_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
        sys.add_file("ears.ini", "summary = no\n");
        if (c.part_left) sys.add_file(part, built_in("lu.jpg").substr(0, 10));
        if (c.fails) {
            ears_test::fault f;
            f.call = c.fails;
            // A name is given to the picture; everything else is done to its part.
            f.name = *c.fails == call_kind::rename ? "lu.jpg" : part;
            f.error = c.error;
            sys.fail(f);
        }
        const bool fails = c.err.find(nothing) != std::string::npos;
        EXPECT_EQ(run_pages(sys), fails ? RUN_FAILED : RUN_DONE);
        const bool placed = !fails && c.error != ears_test::ERROR_EXISTS;
        const std::string closing = "Closing ears_zek1.htm\n";
        const std::size_t closed = sys.err.find(closing);
        EXPECT_EQ(closed == std::string::npos ? sys.err : sys.err.substr(closed + closing.size()), c.err);
        EXPECT_EQ(sys.has("ears_zek1.htm"), !fails);
        EXPECT_EQ(sys.has("lu.jpg"), placed);
        if (sys.has("lu.jpg")) {
            EXPECT_EQ(sys.at("lu.jpg").content, built_in("lu.jpg"));
        }
        EXPECT_EQ(sys.has(part), c.part_stays);
        EXPECT_FALSE(sys.has(".earpages-ears_zek1.htm"));
        EXPECT_EQ(sys.open_descriptors(), 0);
    }
}

// The outputs go to the folder ears.ini names, held from the start, and
// messages name them by their path there.
TEST(site_folder, outputs_go_to_the_named_folder) {
    memory_system sys;
    sys.add("www", node_kind::directory);
    sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
    sys.add_file("ears.ini", "output = www\nsummary = no\n");
    sys.add_file(sys.inside("www", "ears_zek1.htm"), "old");
    sys.add_file(sys.inside("www", "ears_zek2.htm"), "old");
    sys.input = "\n";
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    EXPECT_EQ(sys.err, ears_test::PAGES_START +
                           "\nears file exists: www/ears_zek1.htm\nThis will overwrite it.  Press "
                           "CTRL-C to stop or ENTER to continue\nOpening www/ears_zek1.htm\n"
                           "Working on a.itm\nClosing www/ears_zek1.htm\n"
                           "Copying www/BACKGROUND.jpg\nCopying www/lu.jpg\nCopying www/war_ear.gif\n"
                           "Removed www/ears_zek2.htm\n"
                           "1 page of 1 ear in www; 1 old page removed, 3 pictures added\n");
    EXPECT_NE(sys.at(sys.inside("www", "ears_zek1.htm")).content.find("Brakk"), std::string::npos);
    EXPECT_TRUE(sys.has(sys.inside("www", "lu.jpg")));
    EXPECT_EQ(run_listing(sys), RUN_DONE);
    EXPECT_NE(sys.at(sys.inside("www", "ears_dir.txt")).content.find("Brakk"), std::string::npos);
    EXPECT_EQ(sys.names(), (std::vector<std::string>{"www", "a.itm", "ears.ini"}));
    EXPECT_EQ(sys.open_folders(), 0);
}

// Every spelling of the owner's folder, and the owner's own link to it,
// leads the outputs there.
TEST(site_folder, every_spelling_of_the_folder_leads_there) {
    for (const char* spelled : {"www", "www/", "www/.", "mine", "mine/", "mine/."}) {
        SCOPED_TRACE(spelled);
        memory_system sys;
        sys.add("www", node_kind::directory);
        sys.add_link("mine", "www");
        sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
        sys.add_file("ears.ini", std::string("output = ") + spelled + "\n");
        EXPECT_EQ(run_pages(sys), RUN_DONE) << sys.err;
        EXPECT_TRUE(sys.has(sys.inside("www", "ears_zek1.htm")));
        EXPECT_TRUE(sys.has(sys.inside("www", "war_ear.gif")));
        EXPECT_EQ(sys.names(), (std::vector<std::string>{"www", "mine", "a.itm", "ears.ini"}));
    }
}

// The folder is walked one name at a time, each opened in the folder the
// step before holds: a neighbour's link swapped once the run has read it
// leads the outputs nowhere new, and the folder that was walked is the one
// written.
TEST(site_folder, a_link_swapped_between_two_steps_leads_nowhere_new) {
    memory_system sys;
    ears_test::node theirs;
    theirs.kind = node_kind::directory;
    theirs.owner = 1000;
    sys.add_node("theirs", theirs);
    sys.add(sys.inside("theirs", "site"), node_kind::directory);
    sys.add("mine", node_kind::directory);
    sys.add(sys.inside("mine", "site"), node_kind::directory);
    sys.add_link("nl", "theirs", 1000);
    sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
    sys.add_file("ears.ini", "output = nl/site\nsummary = no\n");
    int swaps = 0;
    sys.after_look = [&](const std::string& name) {
        if (name == "nl" && swaps++ == 0) sys.add_link("nl", "mine", 1000);
    };
    EXPECT_EQ(run_pages(sys), RUN_DONE) << sys.err;
    EXPECT_EQ(swaps, 1);
    EXPECT_TRUE(sys.has(sys.inside(sys.inside("theirs", "site"), "ears_zek1.htm")));
    EXPECT_FALSE(sys.has(sys.inside(sys.inside("mine", "site"), "ears_zek1.htm")));
    EXPECT_FALSE(sys.has(sys.inside(sys.inside("mine", "site"), "lu.jpg")));
}

// A path with ".." and "." is walked as written, each a step.
TEST(site_folder, dots_are_steps_like_any_other) {
    for (const char* spelled : {"www/../www", "./www", "www/sub/..", "www/./sub/../"}) {
        SCOPED_TRACE(spelled);
        memory_system sys;
        sys.add("www", node_kind::directory);
        sys.add(sys.inside("www", "sub"), node_kind::directory);
        sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
        sys.add_file("ears.ini", std::string("output = ") + spelled + "\n");
        EXPECT_EQ(run_pages(sys), RUN_DONE) << sys.err;
        EXPECT_TRUE(sys.has(sys.inside("www", "ears_zek1.htm")));
    }
}

// A wait for another program's lease names the output by its path there
// too.
TEST(site_folder, a_wait_names_the_output_by_its_path_there) {
    memory_system sys;
    sys.add("www", node_kind::directory);
    sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
    sys.add_file("ears.ini", "output = www\nsummary = no\n");
    sys.leased_until_ms[sys.inside("www", ".earpages-ears_zek1.htm")] = 1500;
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    EXPECT_NE(sys.err.find("Opening www/ears_zek1.htm\nWaiting for another program to let go of "
                           "www/ears_zek1.htm\nWorking on a.itm\n"),
              std::string::npos)
        << sys.err;
}

// Messages name an output by its path in the folder, joined as the owner
// wrote the folder.
TEST(site_folder, outputs_are_named_by_their_path_there) {
    struct path_case {
        const char* folder;
        const char* shown;
    };
    const path_case cases[] = {
        {"", "ears_zek1.htm"},
        {"www", "www/ears_zek1.htm"},
        {"www/", "www/ears_zek1.htm"},
        {"/srv/www", "/srv/www/ears_zek1.htm"},
        {"C:\\site", "C:\\site\\ears_zek1.htm"},
        {"..\\site\\", "..\\site\\ears_zek1.htm"},
        {"C:\\my site/pages", "C:\\my site/pages/ears_zek1.htm"},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.folder);
        memory_system sys;
        run_state run(sys);
        run.destination = output_folder(c.folder, folder_handle());
        const output_target target = run.output_named("ears_zek1.htm");
        EXPECT_EQ(target.shown(), c.shown);
        EXPECT_EQ(target.written_name(), "ears_zek1.htm");
    }
}

// A path to the folder follows at most 40 links, as the system's own
// lookups do; one more is a bad settings file that says so.
TEST(site_folder, the_40th_link_is_followed_and_the_41st_is_not) {
    for (const int links : {40, 41}) {
        SCOPED_TRACE(std::to_string(links) + " links");
        memory_system sys;
        sys.add("www", node_kind::directory);
        add_ears(sys, 1);
        for (int i = 0; i < links; ++i)
            sys.add_link("l" + std::to_string(i), i + 1 < links ? "l" + std::to_string(i + 1) : "www");
        sys.add_file("ears.ini", "output = l0\nsummary = no\n");
        if (links == 40) {
            EXPECT_EQ(run_pages(sys), RUN_DONE) << sys.err;
            EXPECT_TRUE(sys.has(sys.inside("www", "ears_zek1.htm")));
        } else {
            EXPECT_EQ(run_pages(sys), RUN_BAD_SETTINGS);
            EXPECT_EQ(sys.err, "\nears.ini:1: \"output\" folder \"l0\" has more than 40 links on its way\n");
            EXPECT_EQ(sys.calls_of(call_kind::open_output), 0);
        }
    }
}

// A folder that is not there, or not one the run may use, is a bad
// settings file: exit 2, and nothing touched.
TEST(site_folder, a_folder_that_cannot_be_used_is_a_bad_settings_file) {
    struct folder_case {
        const char* what;
        std::string value;
        std::string message;
        int status;
    };
    const folder_case cases[] = {
        {"not there", "nowhere", "\nears.ini:2: \"output\" folder \"nowhere\" does not exist\n", RUN_BAD_SETTINGS},
        {"a file", "a.itm", "\nears.ini:2: \"output\" folder \"a.itm\" is not a folder\n", RUN_BAD_SETTINGS},
        {"a link to another owner's folder", "theirs",
         "\nears.ini:2: \"output\" folder \"theirs\" may not be used (its permissions, or a link "
         "to another owner's)\n",
         RUN_BAD_SETTINGS},
        {"a link to another owner's folder, with a slash", "theirs/",
         "\nears.ini:2: \"output\" folder \"theirs/\" may not be used (its permissions, or a link "
         "to another owner's)\n",
         RUN_BAD_SETTINGS},
        {"a link to another owner's folder, with a dot", "theirs/.",
         "\nears.ini:2: \"output\" folder \"theirs/.\" may not be used (its permissions, or a link "
         "to another owner's)\n",
         RUN_BAD_SETTINGS},
        {"a folder inside another owner's, through a link", "theirs/sub/",
         "\nears.ini:2: \"output\" folder \"theirs/sub/\" may not be used (its permissions, or a "
         "link to another owner's)\n",
         RUN_BAD_SETTINGS},
        {"a folder the run may not write", "read_only",
         "\nears.ini:2: \"output\" folder \"read_only\" may not be used (its permissions, or a link "
         "to another owner's)\n",
         RUN_BAD_SETTINGS},
        {"a failure of the system", "www",
         "\nears.ini:2: \"output\" folder \"www\" could not be opened\n" + ears_test::errno_in_words(5), RUN_FAILED},
    };
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
        sys.add("www", node_kind::directory);
        ears_test::node other;
        other.kind = node_kind::directory;
        other.owner = 1000;
        sys.add_node("their_www", other);
        sys.add_link("theirs", "their_www");
        sys.add_node(sys.inside("their_www", "sub"), other);
        ears_test::node read_only;
        read_only.kind = node_kind::directory;
        read_only.mode = 0555;
        sys.add_node("read_only", read_only);
        sys.add_file("ears.ini", "# site\noutput = " + c.value + "\n");
        if (c.status == RUN_FAILED) sys.fail({call_kind::look_up, "www", 0, ears_test::ERROR_IO});
        const std::vector<std::string> before = sys.names();
        for (const bool pages : {false, true}) {
            sys.err.clear();
            EXPECT_EQ(pages ? run_pages(sys) : run_listing(sys), c.status);
            EXPECT_EQ(sys.err, c.message);
            EXPECT_EQ(sys.names(), before);
        }
    }
}

}  // namespace
}  // namespace ears
