// What the programs must write: the listing, pages and console streams
// expected of a run, stated in the tests' own texts. Shared by the
// in-memory tests and the end-to-end tests.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "item_builder.h"

namespace ears_test {

// Text as it is stored in an output file: every LF as CR LF.
std::string crlf(const std::string& text);

// earlist (texts with LF line ends).
extern const std::string RULE;
extern const std::string LISTING_PROMPT;
extern const std::string LISTING_NO_ITEMS;
std::string listing_header(const std::string& stamp);
std::string listing_line(int number, const std::string& file, const std::string& name,
                         const std::string& class_name, int level);

// earpages (texts with LF line ends; STAMP stands for the date stamp).
extern const std::string STAMP;
extern const std::string PAGES_START;
extern const std::string PAGES_PROMPT;
extern const std::string PAGES_NO_ITEMS;
std::string page_name(int page);
std::string page_header(int page);
std::string page_row(int number, const std::string& html_name, const std::string& class_name,
                     const std::string& graphic, int level);
std::string page_footer(int page, bool next);

// Pages made with an ears.ini: the META lines right after <HEAD> (the
// character set, the width on a phone), the owner's part of the heading
// (from the title to the "since" heading) as stated, the rest as always;
// and a footer without the counter paragraph (as "counter =" leaves it
// out), with the numbers of all `pages_in_all` pages.
// The lines a page made with settings carries right after <HEAD>: its
// character set, its width on a phone and its style. Constant, so that a
// table of another file's static data may be made of it.
constexpr const char* PAGE_HEAD_LINES =
    "\t<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n"
    "\t<META NAME=\"viewport\" CONTENT=\"width=device-width, initial-scale=1\">\n"
    "\t<STYLE>TD:first-child:nth-last-child(11), TD:first-child:nth-last-child(11) ~ TD { white-space: nowrap; } "
    "TR + TR > TD:first-child:nth-last-child(11) ~ TD:nth-child(3) { white-space: normal; overflow-wrap: anywhere; } "
    "A:link { color: #C0C0FF; } A:visited { color: #E0C0FF; }\n"
    "\t@media (max-width: 480px) { TD:nth-child(2):nth-last-child(10), TD:nth-child(4):nth-last-child(8), "
    "TD:nth-child(6):nth-last-child(6), TD:nth-child(7):nth-last-child(5), TD:nth-child(9):nth-last-child(3), "
    "TD:nth-child(10):nth-last-child(2) { display: none; } }</STYLE>\n";
extern const std::string META_UTF8;
std::string settings_page_header(int page, const std::string& owner_part);
std::string page_footer_without_counter(int page, bool next, int pages_in_all = 1);
// "<H2>Pages: ...</H2>" with its line ends: every number a link to its
// page but this page's own.
std::string page_numbers(int page, int pages_in_all);
// The owner's part of the programs' own heading.
extern const std::string DEFAULT_OWNER_PART;
// The summary that ends outputs made with settings, from its two stated
// lines ("1 ear: 1 Warrior", "Highest level: 37, Brakk"; the page's name
// escaped): the listing's last lines, and a page's footer with the summary
// paragraph above it.
std::string listing_summary(const std::string& counts, const std::string& highest);
// The byte-order mark a listing made with settings begins with.
inline const std::string BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// One bar of the collection's chart: its label and its count.
struct bar {
    std::string label;
    int count;
};
// The chart below the summary of the last page (LF line ends).
std::string chart(const std::vector<bar>& classes, const std::vector<bar>& levels);
std::string footer_with_summary(const std::string& footer, const std::string& counts,
                                const std::string& highest, const std::string& chart_lf = "");

// An ear as a test sets it up, with what its row must show stated outright:
// the name as the page writes it, the class and its picture.
// The line a run with settings gives an error number in: "errno = 5
// (Input/output error)" and LF, its words stated here as the C libraries of
// both systems give them.
std::string errno_in_words(int error);

struct ear_fixture {
    item_fields item;
    std::string shown_name;
    std::string class_name;
    std::string picture;

    std::string bytes() const { return item_bytes(item); }
    int level() const { return static_cast<signed char>(item.level); }
};

// The ears most tests use, each stated once: Brakk, a Warrior of level 37,
// and Sly, a Rogue of level 12 (classes both programs know alike).
extern const ear_fixture BRAKK;
extern const ear_fixture SLY;

// The listing's line and the page's row of a fixture's ear.
std::string listing_line(int number, const std::string& file, const ear_fixture& ear);
std::string page_row(int number, const ear_fixture& ear);

// Ear number i of a generated collection: named "P<i>", level i, the class
// codes cycling through 19 to 23 (every row of the class table, Unknown
// last).
ear_fixture generated_ear(int i);

// One page's worth of items, in this order: an ear of every class (and a
// code outside the table), a non-ear, and names that try to be markup,
// each with its row's texts stated.
extern const std::vector<std::pair<std::string, ear_fixture>> CLASSES_AND_HOSTILE_NAMES;

struct expected_run {
    std::vector<std::string> pages;
    std::string err;
};

// What an earpages run over `order` must leave: pages (LF line ends, STAMP
// in each header) and the standard error stream. The answer is stated, not
// worked out: page p holds the next `rows_per_page[p]` ears in order, and is
// closed right after its last row, before the next item's name, when a
// further page is stated. Entries missing from `items` give no row and no
// message (empty files). With `next_page_fails`, the run closes the last
// stated page for a page break (its footer links on) and then cannot
// create the next page.
expected_run expect_pages_run(const std::vector<std::string>& order,
                              const std::map<std::string, ear_fixture>& items,
                              const std::vector<int>& rows_per_page, bool prompt = false,
                              bool next_page_fails = false);

// The paging cases that both the in-memory and the end-to-end tests run:
// `items` ear files in listing order, those at `non_ears` (positions in
// listing order, negative from the end) made other items, and the rows
// each page must hold.
struct paging_case {
    const char* name;  // what the case shows, as the test instance's name
    int items;
    std::vector<int> non_ears;
    std::vector<int> rows_per_page;
};
extern const std::vector<paging_case> PAGING_CASES;
// Names a case in test output (gtest would print its bytes, padding and all).
void PrintTo(const paging_case& c, std::ostream* os);

}  // namespace ears_test
