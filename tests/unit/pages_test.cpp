// earpages' whole run in memory: every page break, every header and footer
// that cannot be written, links in the way, and the prompt.
#include "earpages/pages.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "expected_output.h"
#include "memory_system.h"

namespace ears {
namespace {

using ears_test::crlf;
using ears_test::expect_pages_run;
using ears_test::expected_run;
using ears_test::item_bytes;
using ears_test::item_fields;
using ears_test::memory_system;
using ears_test::page_footer;
using ears_test::page_name;

using ears_test::CLOCK_STAMP;

// A page as stored: the date stamp of the memory system's clock, CR LF.
std::string stored(std::string page_lf) {
    page_lf.replace(page_lf.find(ears_test::STAMP), ears_test::STAMP.size(), CLOCK_STAMP);
    return crlf(page_lf);
}

// A collection of `count` ear files; the ones at `non_ears` (positions in
// listing order) are other items.
struct collection {
    std::vector<std::string> order;
    std::map<std::string, ears_test::ear_fixture> items;
};

collection add_items(memory_system& sys, int count, const std::vector<int>& non_ears = {}) {
    collection c;
    for (int i = 0; i < count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ear%03d.itm", i);
        ears_test::ear_fixture f = ears_test::generated_ear(i);
        for (const int at : non_ears) f.item.is_ear = f.item.is_ear && (at < 0 ? count + at : at) != i;
        sys.add_file(name, item_bytes(f.item));
        c.order.push_back(name);
        c.items[name] = f;
    }
    return c;
}

void expect_pages(const memory_system& sys, const std::vector<std::string>& pages) {
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::string name = page_name(static_cast<int>(p + 1));
        SCOPED_TRACE(name);
        ASSERT_TRUE(sys.has(name));
        EXPECT_EQ(sys.at(name).content, stored(pages[p]));
    }
    EXPECT_FALSE(sys.has(page_name(static_cast<int>(pages.size() + 1))));
}

class paging_test : public ::testing::TestWithParam<ears_test::paging_case> {};

TEST_P(paging_test, breaks_after_every_two_hundredth_ear_when_another_item_follows) {
    const ears_test::paging_case& c = GetParam();
    memory_system sys;
    const collection items = add_items(sys, c.items, c.non_ears);
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    const expected_run e = expect_pages_run(items.order, items.items, c.rows_per_page);
    EXPECT_EQ(sys.out, "");
    EXPECT_EQ(sys.err, e.err);
    expect_pages(sys, e.pages);
    EXPECT_EQ(sys.open_descriptors(), 0);
}

INSTANTIATE_TEST_SUITE_P(run_pages, paging_test, ::testing::ValuesIn(ears_test::PAGING_CASES),
                         [](const ::testing::TestParamInfo<ears_test::paging_case>& param) {
                             return std::string(param.param.name);
                         });

// Names come from other players: & < > " become character references in
// both places of a row, so no name turns into markup.
TEST(run_pages, names_are_escaped_and_every_class_has_its_picture) {
    memory_system sys;
    collection c;
    for (const auto& [name, fields] : ears_test::CLASSES_AND_HOSTILE_NAMES) {
        sys.add_file(name, item_bytes(fields.item));
        c.order.push_back(name);
        c.items[name] = fields;
    }
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    const expected_run e = expect_pages_run(c.order, c.items, {9});
    EXPECT_EQ(sys.err, e.err);
    expect_pages(sys, e.pages);
    const std::string& page = sys.at("ears_zek1.htm").content;
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("onerror=\"x"), std::string::npos);
    EXPECT_NE(page.find("<TD>&lt;script&gt;alert(1)&lt;/script&gt;</TD>"), std::string::npos);
    EXPECT_NE(page.find("ALT=\"EAR OF Tom &amp; Jerry's &amp;amp;  LEVEL : 3\""),
              std::string::npos);
}

// 201 ears make two pages. ears_zek1.htm is opened for its header, once for
// each of the first 200 items and for its footer; ears_zek2.htm for its
// header, the last item and its footer.
TEST(run_pages, header_or_footer_that_cannot_be_written_ends_the_run) {
    const std::string unable1 = "\n unable to create ears file: ears_zek1.htm\n";
    const std::string unable2 = "\n unable to create ears file: ears_zek2.htm\n";
    memory_system reference;
    const collection items = add_items(reference, 201);
    const std::vector<std::string> first_200(items.order.begin(), items.order.begin() + 200);
    const expected_run two_pages = expect_pages_run(items.order, items.items, {200, 1});
    const expected_run one_page = expect_pages_run(first_200, items.items, {200});
    const expected_run page_2_fails = expect_pages_run(first_200, items.items, {200}, false, true);
    const std::string page1_body =
        one_page.pages[0].substr(0, one_page.pages[0].size() - page_footer(1, false).size());

    struct break_case {
        const char* what;
        const char* page;
        int nth_open;  // of that page
        std::string err;
        std::vector<std::string> pages;
    };
    const int after_200_rows = 1 + 200 + 1;  // header, rows, footer
    const break_case cases[] = {
        {"page 1's header: nothing is written", "ears_zek1.htm", 1,
         ears_test::PAGES_START + "Opening ears_zek1.htm\n" + unable1, {}},
        {"page 1's footer at the break: page 2 is never begun", "ears_zek1.htm", after_200_rows,
         one_page.err + unable1, {page1_body}},
        {"page 2's header at the break: page 1 links on to it all the same", "ears_zek2.htm", 1,
         page_2_fails.err, page_2_fails.pages},
        {"the last footer: page 2 is left without one", "ears_zek2.htm", 3, two_pages.err + unable2,
         {two_pages.pages[0],
          two_pages.pages[1].substr(0, two_pages.pages[1].size() - page_footer(2, false).size())}},
    };
    for (const break_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        add_items(sys, 201);
        sys.fail({ears_test::call_kind::open_output, c.page, c.nth_open, ears_test::ERROR_NO_SPACE});
        EXPECT_EQ(run_pages(sys), RUN_FAILED);
        EXPECT_EQ(sys.err, c.err);
        expect_pages(sys, c.pages);
        EXPECT_EQ(sys.open_descriptors(), 0);
    }
}

// A disk that fills up part-way: whatever the point, what is stored is the
// start of the page the run would have written, and the run fails.
TEST(run_pages, disk_that_fills_up_keeps_the_start_of_the_page_and_fails_the_run) {
    memory_system clean;
    add_items(clean, 3);
    ASSERT_EQ(run_pages(clean), RUN_DONE);
    const std::string whole = clean.at("ears_zek1.htm").content;
    for (std::size_t room = 0; room < whole.size(); room += 97) {
        SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
        memory_system sys;
        add_items(sys, 3);
        sys.space_left = room;
        EXPECT_EQ(run_pages(sys), RUN_FAILED);
        EXPECT_EQ(sys.at("ears_zek1.htm").content, whole.substr(0, room));
        EXPECT_EQ(sys.open_descriptors(), 0);
    }
}

TEST(run_pages, failed_close_of_a_page_is_said_fails_the_run_and_goes_on) {
    struct failure_case {
        const char* what;
        int close_call;     // header 1, rows 2 and 3, footer 4
        const char* after;  // the console line the message follows
    };
    const failure_case cases[] = {
        {"the header's close", 1, "Opening ears_zek1.htm\n"},
        {"a row's close", 2, "Working on ear000.itm\n"},
        {"the footer's close", 4, "Closing ears_zek1.htm\n"},
    };
    const std::string message = "\nError! closing ears_zek1.htm\nerrno = 5\n";
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        const collection items = add_items(sys, 2);
        sys.fail({ears_test::call_kind::close_output, "", c.close_call, ears_test::ERROR_IO});
        EXPECT_EQ(run_pages(sys), RUN_FAILED);
        const expected_run e = expect_pages_run(items.order, items.items, {2});
        std::string err = e.err;
        const std::size_t at = err.find(c.after);
        ASSERT_NE(at, std::string::npos);
        err.insert(at + std::string(c.after).size(), message);
        EXPECT_EQ(sys.err, err);
        expect_pages(sys, e.pages);
    }
}

TEST(run_pages, short_field_write_in_a_row_is_reported_and_the_row_goes_on) {
    memory_system sys;
    add_items(sys, 1);
    // The row's one write stops after "\t<TR><TD>", and so does the rest
    // written once more; the number, written alone, finds the disk full;
    // the rest of the row finds room again.
    sys.fail({ears_test::call_kind::write, "", 2, ears_test::ERROR_NO_SPACE, 9});
    sys.fail({ears_test::call_kind::write, "", 3, ears_test::ERROR_NO_SPACE, 0});
    sys.fail({ears_test::call_kind::write, "", 4, ears_test::ERROR_NO_SPACE, 0});
    EXPECT_EQ(run_pages(sys), RUN_FAILED);
    EXPECT_EQ(sys.err, ears_test::PAGES_START + "Opening ears_zek1.htm\nWorking on ear000.itm\n"
                       "\nError! writing ear_count_string to ears_zek1.htm\nerrno = 28\n"
                       "Closing ears_zek1.htm\n");
    const std::string full_row = ears_test::page_row(1, "P0", "Sorcerer", "sor_ear.gif", 0);
    const std::string row_without_number =
        "\t<TR><TD>" + full_row.substr(std::string("\t<TR><TD>1").size());
    EXPECT_EQ(sys.at("ears_zek1.htm").content,
              stored(ears_test::page_header(1) + row_without_number + page_footer(1, false)));
}

TEST(run_pages, prompt_for_the_first_page_only_and_old_pages_removed_when_begun) {
    memory_system sys;
    const collection items = add_items(sys, 201);
    sys.add_file("ears_zek1.htm", "OLD PAGE 1\r\n", 0600);
    sys.add_file("ears_zek2.htm", "OLD PAGE 2\r\n", 0600);
    sys.add_file("ears_zek4.htm", "OLD PAGE 4\r\n");
    std::string during_wait;
    sys.on_wait = [&] { during_wait = sys.at("ears_zek1.htm").content; };
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    EXPECT_EQ(sys.waits, 1);
    EXPECT_EQ(during_wait, "OLD PAGE 1\r\n");
    const expected_run e = expect_pages_run(items.order, items.items, {200, 1}, /*prompt=*/true);
    EXPECT_EQ(sys.err, e.err);
    expect_pages(sys, e.pages);  // ears_zek3.htm is not there
    // Begun pages were removed and created again, with the creation mode.
    EXPECT_EQ(sys.at("ears_zek1.htm").mode, 0644u);
    EXPECT_EQ(sys.at("ears_zek2.htm").mode, 0644u);
    EXPECT_EQ(sys.at("ears_zek4.htm").content, "OLD PAGE 4\r\n");
}

TEST(run_pages, no_item_file_writes_nothing_even_after_the_prompt) {
    memory_system sys;
    sys.add_file("ears_zek1.htm", "OLD PAGE 1\r\n");
    sys.add_file("notes.txt", "x");
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    EXPECT_EQ(sys.out, ears_test::PAGES_NO_ITEMS);
    EXPECT_EQ(sys.err, ears_test::PAGES_START + ears_test::PAGES_PROMPT);
    EXPECT_EQ(sys.at("ears_zek1.htm").content, "OLD PAGE 1\r\n");
    EXPECT_EQ(sys.names(), (std::vector<std::string>{"ears_zek1.htm", "notes.txt"}));
}

// Page names taken by links: removed and replaced when the page is begun;
// a link that cannot be removed is never written through and ends the run.
TEST(run_pages, page_links_are_replaced_or_refused_never_followed) {
    for (const bool removable : {true, false}) {
        SCOPED_TRACE(removable ? "links that can be removed" : "links that cannot be removed");
        memory_system sys;
        const collection items = add_items(sys, 201);
        sys.add_file("victim", "NOT YOURS\r\n");
        sys.add_file("ears_zek1.htm", "OLD PAGE 1\r\n", 0666);
        sys.add_link("ears_zek2.htm", "victim");
        sys.writable_directory = removable;
        EXPECT_EQ(run_pages(sys) == RUN_DONE, removable);
        EXPECT_EQ(sys.at("victim").content, "NOT YOURS\r\n");
        const std::vector<std::string> first_200(items.order.begin(), items.order.begin() + 200);
        const expected_run e =
            removable ? expect_pages_run(items.order, items.items, {200, 1}, /*prompt=*/true)
                      : expect_pages_run(first_200, items.items, {200}, /*prompt=*/true,
                                         /*next_page_fails=*/true);
        EXPECT_EQ(sys.err, e.err);
        if (removable) {
            expect_pages(sys, e.pages);
        } else {
            EXPECT_EQ(sys.at("ears_zek1.htm").content, stored(e.pages[0]));
            EXPECT_EQ(sys.at("ears_zek2.htm").kind, ears_test::node_kind::link);
        }
    }
}

}  // namespace
}  // namespace ears
