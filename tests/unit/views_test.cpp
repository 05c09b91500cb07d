// The views of `ears site`, in memory: for a table of collections, every
// view's rows and their order, and the counts of the navigation line,
// against a count made here; and every link of the whole site, followed
// from index.html, leads to a file that is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ears/site_command.h"
#include "expected_output.h"
#include "memory_system.h"
#include "site_walk.h"

namespace ears {
namespace {

using ears_test::item_bytes;
using ears_test::memory_system;

// An item of a collection, with what its rows must show stated outright.
struct item {
    std::string name;         // as stored
    unsigned char class_code;
    int level;                // -128 to 127
    bool is_ear;
    std::int64_t modified;    // seconds since 1970
    std::string shown_name;   // as the views write it (UTF-8, HTML-escaped)
};

const char* class_of(unsigned char code) {
    switch (code) {
        case 19: return "Sorcerer";
        case 20: return "Warrior";
        case 21: return "Rogue";
        case 22: return "Plate";
        default: return "Unknown";
    }
}

const char* slug_of_class(const std::string& name) {
    if (name == "Sorcerer") return "sorcerers";
    if (name == "Warrior") return "warriors";
    if (name == "Rogue") return "rogues";
    if (name == "Plate") return "plates";
    return "unknown";
}

std::string date_of(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &t);
#else
    gmtime_r(&t, &utc);
#endif
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &utc);
    return text;
}

constexpr std::int64_t DAY = 86400;
constexpr std::int64_t DEC_14_2026 = 1797206400;  // 2026-12-14 00:00 UTC

item ear(const std::string& name, unsigned char code, int level, std::int64_t modified, std::string shown = "") {
    return {name, code, level, true, modified, shown.empty() ? name : shown};
}

struct collection_case {
    const char* what;
    std::vector<item> items;
    int per_page;
};

std::vector<item> many(int count) {
    std::vector<item> items;
    for (int i = 0; i < count; ++i) {
        items.push_back(ear("P" + std::to_string(i), static_cast<unsigned char>(19 + i % 5), i % 60,
                            DEC_14_2026 - (i * 7 % 50) * DAY));
    }
    return items;
}

const std::vector<collection_case>& cases() {
    static const std::vector<collection_case> table = {
        {"the sample's kind",
         {ear("Brakk the Bold", 20, 37, DEC_14_2026), ear("Ironhide", 22, 55, DEC_14_2026 - DAY),
          ear("Morgana", 19, 40, DEC_14_2026 - 3 * DAY), {"Sword", 20, 9, false, DEC_14_2026, ""},
          ear("Ren & Stimpy", 21, -1, DEC_14_2026 + 5, "Ren &amp; Stimpy"), ear("Stranger", 30, 1, DEC_14_2026 - DAY)},
         200},
        {"one class only", {ear("A", 20, 3, DEC_14_2026), ear("B", 20, 5, DEC_14_2026), ear("C", 20, 4, 1)}, 200},
        {"every class",
         {ear("S", 19, 1, 1), ear("W", 20, 2, 2), ear("R", 21, 3, 3), ear("P", 22, 4, 4), ear("U", 23, 5, 5),
          ear("X", 99, 6, 6)},
         200},
        {"levels 0, 1, 127 and negative",
         {ear("zero", 20, 0, 10), ear("one", 20, 1, 20), ear("top", 20, 127, 30), ear("low", 20, -128, 40),
          ear("minus", 20, -1, 50)},
         200},
        {"names in several scripts and in Windows-1252",
         {ear("\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F", 19, 10, 100), ear("\xCE\x9A\xCF\x8E\xCF\x83", 20, 11, 200),
          ear("\xE3\x82\xAB\xE3\x83\x8A", 21, 12, 300), ear("M\xFC" "ller", 22, 13, 400, "M\xC3\xBCller"),
          ear("<b>\"x\"", 20, 14, 500, "&lt;b&gt;&quot;x&quot;")},
         200},
        {"equal times", {ear("A", 19, 5, 7 * DAY), ear("B", 20, 6, 7 * DAY), ear("C", 21, 7, 7 * DAY)}, 200},
        {"201 ears at per_page = 200", many(201), 200},
        {"3 ears at per_page = 1", {ear("A", 19, 5, 3), ear("B", 20, 6, 2), ear("C", 21, 7, 1)}, 1},
    };
    return table;
}

// A text with A-Z as a-z, the one folding of the order by name.
std::string folded(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The name of a row "number|name|..." as the item gave it, its HTML
// references read back.
std::string name_in(const std::string& row) {
    std::string name = row.substr(row.find('|') + 1);
    name = name.substr(0, name.find('|'));
    for (const auto& [reference, text] : {std::pair<std::string, std::string>{"&lt;", "<"}, {"&gt;", ">"},
                                          {"&quot;", "\""}, {"&amp;", "&"}}) {
        for (std::size_t at = name.find(reference); at != std::string::npos; at = name.find(reference, at + 1))
            name.replace(at, reference.size(), text);
    }
    return name;
}

// The rows of a view's pages, as "number|name|class|level|date".
std::vector<std::string> rows_of_view(const memory_system& sys, const std::string& slug, int& pages) {
    static const std::regex row("<tr(?: id=\"r[0-9]+\")?><td>([0-9]+)\\.</td><td class=\"name\">(.*?)</td><td>([A-Za-z]+)</td>"
                                "<td>(-?[0-9]+)</td><td>([0-9-]+)</td></tr>");
    std::vector<std::string> rows;
    pages = 0;
    for (int page = 1; sys.has("ears_" + slug + "_" + std::to_string(page) + ".htm"); ++page) {
        pages = page;
        const std::string& text = sys.at("ears_" + slug + "_" + std::to_string(page) + ".htm").content;
        for (std::sregex_iterator it(text.begin(), text.end(), row), end; it != end; ++it) {
            const std::smatch& m = *it;
            rows.push_back(m[1].str() + "|" + m[2].str() + "|" + m[3].str() + "|" + m[4].str() + "|" + m[5].str());
        }
    }
    return rows;
}

// Every name that a page links or shows, followed from index.html: each
// must be there, and every page of the site must be among them. The first
// name that is not there, or a page that no link reaches.
std::string broken_link(const memory_system& sys) {
    std::set<std::string> reached;
    const std::string problem = ears_test::site_walk_problem(
        [&](const std::string& name) -> std::optional<std::string> {
            if (!sys.has(name)) return std::nullopt;
            return sys.at(name).content;
        },
        {"index.html"}, &reached);
    if (!problem.empty()) return problem;
    for (const std::string& name : sys.names()) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".htm") == 0 && reached.count(name) == 0)
            return "no link reaches " + name;
    }
    return "";
}

TEST(ears_views, every_view_holds_its_rows_in_its_order) {
    for (const collection_case& c : cases()) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        int i = 0;
        for (const item& it : c.items) {
            ears_test::node n;
            n.content = item_bytes({it.name, it.class_code, static_cast<unsigned char>(it.level), it.is_ear});
            n.modified = {it.modified, 0};
            char file[32];
            std::snprintf(file, sizeof file, "i%03d.itm", i++);
            sys.add_node(file, n);
        }
        sys.add_file("ears.ini", "owner = Vexa\nper_page = " + std::to_string(c.per_page) + "\n");
        ASSERT_EQ(run_site(sys, {}), RUN_DONE) << sys.err;

        // The count made here: the ears in the collection's order, numbered.
        struct expected_ear {
            std::string row;
            int level;
            std::int64_t modified;
            std::string class_name;
        };
        std::vector<expected_ear> ears;
        for (const item& it : c.items) {
            if (!it.is_ear) continue;
            const std::string number = std::to_string(ears.size() + 1);
            ears.push_back({number + "|" + it.shown_name + "|" + class_of(it.class_code) + "|" +
                                std::to_string(it.level) + "|" + date_of(it.modified),
                            it.level, it.modified, class_of(it.class_code)});
        }
        std::map<std::string, std::vector<std::string>> expected;
        for (const expected_ear& e : ears) expected["all"].push_back(e.row);
        std::vector<expected_ear> sorted = ears;
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.modified > b.modified; });
        for (const expected_ear& e : sorted) expected["newest"].push_back(e.row);
        sorted = ears;
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.level > b.level; });
        for (const expected_ear& e : sorted) expected["level"].push_back(e.row);
        for (const expected_ear& e : ears) expected[slug_of_class(e.class_name)].push_back(e.row);
        // By name: A-Z as a-z, then byte by byte, ears of one name as listed.
        sorted = ears;
        std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) {
            const std::string x = name_in(a.row), y = name_in(b.row);
            return folded(x) != folded(y) ? folded(x) < folded(y) : x < y;
        });
        for (const expected_ear& e : sorted) expected["name"].push_back(e.row);

        const std::string& page_1 = sys.at("ears_zek1.htm").content;
        for (const auto& [slug, rows] : expected) {
            SCOPED_TRACE(slug);
            int pages = 0;
            EXPECT_EQ(rows_of_view(sys, slug, pages), rows);
            EXPECT_EQ(pages, static_cast<int>((rows.size() + c.per_page - 1) / c.per_page));
            const std::regex count("<A HREF=\"ears_" + slug + "_1\\.htm\">[^<]*</A>&nbsp;<SPAN>\\(([0-9]+)\\)</SPAN>");
            std::smatch m;
            ASSERT_TRUE(std::regex_search(page_1, m, count));
            EXPECT_EQ(m[1].str(), std::to_string(rows.size()));
        }
        // No view of a class without ears.
        for (const char* slug : {"sorcerers", "warriors", "rogues", "plates", "unknown"}) {
            if (expected.count(slug) == 0) {
                EXPECT_FALSE(sys.has("ears_" + std::string(slug) + "_1.htm")) << slug;
            }
        }
        EXPECT_EQ(broken_link(sys), "");
    }
}

// Every entry of the feed links the page that shows its ear: with views a
// page of the newest view, without them a page of the collection.
TEST(ears_feed, every_entry_links_the_page_that_shows_its_ear) {
    for (const bool views : {true, false}) {
        SCOPED_TRACE(views ? "with views" : "views = no");
        memory_system sys;
        // Collected in another order than they are listed, a non-ear among them.
        const std::int64_t times[] = {5, 1, 7, 3, 6, 2, 4};
        for (int i = 0; i < 7; ++i) {
            ears_test::node n;
            n.content = item_bytes({"Ear" + std::to_string(i), 20, 10, i != 3});
            n.modified = {DEC_14_2026 + times[i] * DAY, 0};
            sys.add_node("i" + std::to_string(i) + ".itm", n);
        }
        sys.add_file("ears.ini", std::string("owner = Vexa\nper_page = 2\nsite_url = https://example.org/e/\n") +
                                     (views ? "" : "views = no\n"));
        ASSERT_EQ(run_site(sys, {}), RUN_DONE) << sys.err;
        const std::string& feed = sys.at("feed.xml").content;
        static const std::regex entry("<entry>\n<title>(Ear[0-9]), Warrior, level 10</title>\n[\\s\\S]*?"
                                      "href=\"https://example\\.org/e/([^\"]+)\"/>\n</entry>");
        int entries = 0;
        for (std::sregex_iterator it(feed.begin(), feed.end(), entry), end; it != end; ++it) {
            const std::string name = (*it)[1].str(), page = (*it)[2].str();
            SCOPED_TRACE(name + " links " + page);
            ++entries;
            EXPECT_EQ(page.compare(0, views ? 12 : 8, views ? "ears_newest_" : "ears_zek"), 0);
            ASSERT_TRUE(sys.has(page));
            EXPECT_NE(sys.at(page).content.find(">" + name + "<"), std::string::npos);
        }
        EXPECT_EQ(entries, 6);
    }
}

// "Newest" is by the time each item was collected, to the nanosecond: on
// a day that adds 60 ears a minute apart (the collection oldest first),
// the newest view begins with the last, and the feed holds the 50 latest,
// each dated to its second, the feed dated as its newest.
TEST(ears_feed, newest_means_the_latest_collected) {
    memory_system sys;
    for (int i = 0; i < 60; ++i) {
        ears_test::node n;
        n.content = item_bytes({"E" + std::to_string(i), 20, 10, true});
        n.modified = {DEC_14_2026 + 60 * i, 0};
        char file[16];
        std::snprintf(file, sizeof file, "e%02d.itm", i);
        sys.add_node(file, n);
    }
    // Two more in one second, a nanosecond apart, listed the later first.
    for (const int ns : {2, 1}) {
        ears_test::node n;
        n.content = item_bytes({"N" + std::to_string(ns), 20, 10, true});
        n.modified = {DEC_14_2026 + 3600, ns};
        sys.add_node("n" + std::to_string(ns) + ".itm", n);
    }
    sys.add_file("ears.ini", "owner = Vexa\nsite_url = https://example.org/e/\n");
    ASSERT_EQ(run_site(sys, {}), RUN_DONE) << sys.err;
    int pages = 0;
    const std::vector<std::string> newest = rows_of_view(sys, "newest", pages);
    ASSERT_EQ(newest.size(), 62u);
    EXPECT_EQ(newest[0].substr(0, newest[0].find('|', newest[0].find('|') + 1)), "61|N2");
    EXPECT_EQ(newest[1].substr(0, newest[1].find('|', newest[1].find('|') + 1)), "62|N1");
    for (int at = 2; at < 62; ++at) {
        const int i = 61 - at;
        EXPECT_EQ(newest[static_cast<std::size_t>(at)].substr(0, newest[static_cast<std::size_t>(at)].find('|', 3)),
                  std::to_string(i + 1) + "|E" + std::to_string(i));
    }
    const std::string& feed = sys.at("feed.xml").content;
    static const std::regex entry("<title>([EN][0-9]+), Warrior, level 10</title>\n<id>[^<]*</id>\n"
                                  "<updated>([^<]*)</updated>");
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::sregex_iterator it(feed.begin(), feed.end(), entry), end; it != end; ++it)
        entries.emplace_back((*it)[1].str(), (*it)[2].str());
    ASSERT_EQ(entries.size(), 50u);
    EXPECT_EQ(entries[0], std::make_pair(std::string("N2"), std::string("2026-12-14T01:00:00Z")));
    EXPECT_EQ(entries[1], std::make_pair(std::string("N1"), std::string("2026-12-14T01:00:00Z")));
    EXPECT_EQ(entries[2], std::make_pair(std::string("E59"), std::string("2026-12-14T00:59:00Z")));
    EXPECT_EQ(entries[49], std::make_pair(std::string("E12"), std::string("2026-12-14T00:12:00Z")));
    EXPECT_NE(feed.find("</author>"), std::string::npos);
    EXPECT_NE(feed.find("<updated>2026-12-14T01:00:00Z</updated>\n<author>"), std::string::npos);
}

// The view by name, over names of many scripts: its order against a sort
// made here, and its line of initials, stated: each initial a link to the
// page and row where its names begin, names that begin with no letter
// under "other", last.
TEST(ears_views, the_view_by_name_orders_every_script_and_leads_to_each_initial) {
    const std::vector<std::string> names = {
        "anna", "\xC3\x89mile", "Anna", "1st", "\xE6\xBC\xA2\xE5\xAD\x97", "zo\xC3\xAB", "\xD0\xB6\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0",
        "_under", "\xD0\x96\xD0\xB0\xD0\xBD\xD0\xBD\xD0\xB0", "\xCE\xA9mega", "\xC3\xA9mile", "!bang", "\xED\x95\x9C\xEA\xB8\x80",
        "\xCE\x91\xCE\xBB\xCE\xAD\xCE\xBE\xCE\xB7\xCF\x82", "~tilde", "\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A", "Anna",
        "\xE3\x82\xAB\xE3\x83\x8A", "M\xFC" "ller"};
    memory_system sys;
    for (std::size_t i = 0; i < names.size(); ++i) {
        sys.add_file("n" + std::to_string(10 + i) + ".itm", item_bytes({names[i], 20, static_cast<unsigned char>(i + 1), true}));
    }
    sys.add_file("ears.ini", "owner = Vexa\norder = name\nper_page = 4\n");
    ASSERT_EQ(run_site(sys, {}), RUN_DONE) << sys.err;
    // The sort made here, of the names as the pages write them (the last
    // one's Windows-1252 as UTF-8).
    std::vector<std::pair<std::string, std::size_t>> sorted;
    for (std::size_t i = 0; i < names.size(); ++i)
        sorted.emplace_back(i + 1 == names.size() ? "M\xC3\xBCller" : names[i], i);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& a, auto& b) {
        return folded(a.first) != folded(b.first) ? folded(a.first) < folded(b.first) : a.first < b.first;
    });
    int pages = 0;
    const std::vector<std::string> rows = rows_of_view(sys, "name", pages);
    ASSERT_EQ(rows.size(), names.size());
    for (std::size_t at = 0; at < rows.size(); ++at) {
        EXPECT_EQ(name_in(rows[at]), sorted[at].first) << "row " << at + 1;
        EXPECT_EQ(rows[at].substr(0, rows[at].find('|')), std::to_string(sorted[at].second + 1)) << "row " << at + 1;
    }
    // Every page carries the same line of initials.
    static const std::regex line("<p class=\"initials\">(.*)</p>");
    static const std::regex link("<a href=\"(ears_name_[0-9]+\\.htm)#(r[0-9]+)\">([^<]*)</a>");
    std::smatch found;
    const std::string& first = sys.at("ears_name_1.htm").content;
    ASSERT_TRUE(std::regex_search(first, found, line));
    const std::string initials = found[1].str();
    std::vector<std::string> shown;
    for (std::sregex_iterator it(initials.begin(), initials.end(), link), end; it != end; ++it) {
        const std::string page = (*it)[1].str(), anchor = (*it)[2].str(), initial = (*it)[3].str();
        shown.push_back(initial);
        SCOPED_TRACE(initial + " at " + page + "#" + anchor);
        ASSERT_TRUE(sys.has(page));
        EXPECT_NE(sys.at(page).content.find("<p class=\"initials\">" + initials + "</p>"), std::string::npos);
        // The row it leads to is the first whose name begins with it.
        const std::size_t row = std::stoul(anchor.substr(1)) - 1;
        static const std::regex marked_row("<tr id=\"(r[0-9]+)\"><td>[0-9]+\\.</td><td class=\"name\">([^<]*)</td>");
        std::map<std::string, std::string> marked;
        const std::string& text = sys.at(page).content;
        for (std::sregex_iterator m(text.begin(), text.end(), marked_row), none; m != none; ++m)
            marked[(*m)[1].str()] = (*m)[2].str();
        ASSERT_EQ(marked.count(anchor), 1u);
        EXPECT_EQ(name_in("0|" + marked[anchor] + "|"), sorted[row].first);
        const auto begins_with_it = [&](const std::string& name) {
            if (initial != "other") return folded(name.substr(0, initial.size())) == folded(initial);
            return !name.empty() && !std::isalpha(static_cast<unsigned char>(name[0])) &&
                   static_cast<unsigned char>(name[0]) < 0x80;
        };
        EXPECT_TRUE(begins_with_it(sorted[row].first));
        for (std::size_t before = 0; before < row; ++before) EXPECT_FALSE(begins_with_it(sorted[before].first));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"A", "M", "Z", "\xC3\x89", "\xC3\xA9", "\xCE\x91", "\xCE\xA9",
                                               "\xD0\x96", "\xD0\xB6", "\xD8\xB9", "\xE3\x82\xAB", "\xE6\xBC\xA2",
                                               "\xED\x95\x9C", "other"}));
}

// Every page of a site with views, its pages and every view's, leads
// everywhere from the top of its table and from below it: the line of the
// views, where the one it belongs to is marked and is no link, and the
// line of the site's files. Followed from index.html, the links reach
// every file the site is made of.
TEST(ears_views, every_page_leads_to_every_view_and_file_from_its_top_and_bottom) {
    memory_system sys;
    for (int i = 0; i < 7; ++i)
        sys.add_file("e" + std::to_string(i) + ".itm", item_bytes({"Ear" + std::to_string(i), static_cast<unsigned char>(19 + i % 3), 10, true}));
    sys.add_file("ears.ini", "owner = Vexa\nper_page = 3\nsite_url = https://example.org/e/\n");
    ASSERT_EQ(run_site(sys, {}), RUN_DONE) << sys.err;
    const std::map<std::string, std::string> titles = {{"zek", "Pages"},       {"all", "All ears"},
                                                       {"name", "By name"},    {"newest", "Newest"},
                                                       {"level", "Highest levels"}, {"sorcerers", "Sorcerers"},
                                                       {"warriors", "Warriors"}, {"rogues", "Rogues"}};
    const std::string files = "<P CLASS=\"files\">Files: <A HREF=\"feed.xml\">feed.xml</A> &middot; <A HREF=\"ears.csv\">"
                              "ears.csv</A> &middot; <A HREF=\"ears.json\">ears.json</A> &middot; <A HREF=\"ears_dir.txt\">"
                              "ears_dir.txt</A></P>";
    static const std::regex page_name("ears_([a-z]+?)_?[0-9]+\\.htm");
    int pages = 0;
    for (const std::string& name : sys.names()) {
        std::smatch m;
        if (!std::regex_match(name, m, page_name)) continue;
        SCOPED_TRACE(name);
        ++pages;
        const std::string& text = sys.at(name).content;
        const std::string marked = "<STRONG aria-current=\"page\">" + titles.at(m[1].str()) + "</STRONG>";
        const std::size_t top = text.find("<P CLASS=\"views\">"), table = text.find("<TABLE>\r\n\t<TR>\r\n\t\t<TD>No.");
        const std::size_t view_table = text.find("<table>");
        const std::size_t rows_begin = table != std::string::npos ? table : view_table;
        ASSERT_NE(rows_begin, std::string::npos);
        EXPECT_LT(top, rows_begin);
        EXPECT_NE(text.find("<P CLASS=\"views\">", rows_begin), std::string::npos);
        for (const std::string& line : {marked, files}) {
            const std::size_t first = text.find(line);
            EXPECT_LT(first, rows_begin) << line;
            EXPECT_NE(text.find(line, rows_begin), std::string::npos) << line;
        }
        // Marked twice, and nothing else.
        std::size_t marks = 0;
        for (std::size_t at = text.find("aria-current"); at != std::string::npos; at = text.find("aria-current", at + 1))
            ++marks;
        EXPECT_EQ(marks, 2u);
        EXPECT_EQ(text.find("<A HREF=\"" + name + "\">" + titles.at(m[1].str())), std::string::npos);
    }
    EXPECT_EQ(pages, 3 + 3 * 4 + 3);
    std::set<std::string> reached;
    EXPECT_EQ(ears_test::site_walk_problem(
                  [&](const std::string& name) -> std::optional<std::string> {
                      if (!sys.has(name)) return std::nullopt;
                      return sys.at(name).content;
                  },
                  {"index.html"}, &reached),
              "");
    for (const std::string& name : sys.names()) {
        if (name.find(".itm") == std::string::npos && name != "ears.ini") {
            EXPECT_EQ(reached.count(name), 1u) << name;
        }
    }
}

}  // namespace
}  // namespace ears
