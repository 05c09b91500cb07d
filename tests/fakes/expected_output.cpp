/*
 * Builds the exact bytes the ears programs are expected to write: the listing's header and lines,
 * the HTML pages' headers, rows and footers (with a visit counter or with page-number links), the
 * summary with its SVG chart, and standard-error texts. Fixed ear fixtures pair an item's raw name
 * with the escaped name, class and picture a page shows for it. expect_pages_run walks a visiting
 * order through the page builders to predict a whole earpages run, pages and error stream
 * together. Texts are LF ended; crlf turns them into CRLF where a test needs it, and STAMP marks
 * where a page's date stamp goes.
 */
#include "expected_output.h"

#include <algorithm>

namespace ears_test {

// Covers only the error numbers listed here; any other number gets a placeholder instead of words,
// so an expectation for it cannot rely on the words. For example, 13 gives "errno = 13 (Permission
// denied)\n".
std::string errno_in_words(int error) {
    const char* words = "(words not stated here)";
    switch (error) {
        case 1: words = "Operation not permitted"; break;
        case 5: words = "Input/output error"; break;
        case 13: words = "Permission denied"; break;
        case 21: words = "Is a directory"; break;
        case 28: words = "No space left on device"; break;
        case 30: words = "Read-only file system"; break;
        default: break;
    }
    return "errno = " + std::to_string(error) + " (" + words + ")\n";
}


// Puts a CR before every LF, even one that already follows a CR: "a\nb\n" becomes "a\r\nb\r\n",
// but "a\r\n" becomes "a\r\r\n".
std::string crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const std::string RULE(75, '*');
const std::string LISTING_PROMPT =
    "\nears file exists: ears_dir.txt\n"
    "This will overwrite it.  Press CTRL-C to stop or ENTER to continue\n";
const std::string LISTING_NO_ITEMS = "Can't find any .itm files in this directory!!\n";

// Nothing separates the stamp from the rule, so any line end after the date must be part of
// `stamp`.
std::string listing_header(const std::string& stamp) {
    return "ZeKaRoNN's Trophyroll\n"
           "This is the complete list of ears that ZeKaRoNN (level 37 warrior) has\n"
           "collected on Emberfall Online\nLast updated on " +
           stamp + RULE + "\nNumber\tFilename:\t\tName:\t\t  Class:    Level:\n";
}

namespace {

// Text already at least `width` long is kept whole, never cut, so a long name pushes the later
// columns right.
std::string padded(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

}  // namespace

// Example: (1, "a.itm", "Brakk", "Warrior", 37) gives "1\ta.itm\t\tBrakk", then 13 spaces, then
// "Warrior" and 3 spaces, then "37\n", then the rule and "\n".
std::string listing_line(int number, const std::string& file, const std::string& name,
                         const std::string& class_name, int level) {
    return std::to_string(number) + "\t" + file + "\t\t" + padded(name, 18) +
           padded(class_name, 10) + std::to_string(level) + "\n" + RULE + "\n";
}

// Marks where a page's date stamp goes; expect_page checks the real stamp against the run and
// compares the rest of the page around it.
const std::string STAMP = "\x01STAMP\x01";
const std::string PAGES_START = "Starting page_count is 1, ear_count is 1\n";
const std::string PAGES_PROMPT =
    "\nears file exists: ears_zek1.htm\n"
    "This will overwrite it.  Press CTRL-C to stop or ENTER to continue\n";
const std::string PAGES_NO_ITEMS = "Can't find any *.itm files in this directory!!\n";

std::string page_name(int page) { return "ears_zek" + std::to_string(page) + ".htm"; }

// The header runs up to the table's heading row. settings_page_header searches it for
// DEFAULT_OWNER_PART, so the owner lines here and in that constant must stay byte for byte equal.
std::string page_header(int page) {
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
           "<HTML>\n<HEAD>\n\t<TITLE>ZeKaRoNN's Trophyroll</TITLE>\n"
           "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
           "<H2>ZeKaRoNN's Trophyroll</H2>\n"
           "<H4>This is the complete list of ears that ZeKaRoNN (Level 37 Sorcerer - Account "
           "#70342)</H4>\n"
           "<H4>has collected on Emberfall Online since 15 March 1997</H4>\n<P>&nbsp;</P>\n"
           "<H2>Page #" + std::to_string(page) + "</H2>\n"
           "<TABLE>\n\t<TR>\n\t\t<TD><FONT SIZE=\"2\"><STRONG><IMG SRC=\"lu.jpg\""
           "ALT=\"Last Update\" ALIGN=\"baseline\" WIDTH=\"149\"\n"
           "\t\t\tHEIGHT=\"33\"></STRONG></FONT></TD>\n"
           "\t\t<TD><FONT SIZE=\"2\"><STRONG>" + STAMP +
           "\t\t\t</STRONG></FONT></TD>\n\t</TR>\n</TABLE>\n<P>\n<TABLE>\n"
           "\t<TR>\n\t\t<TD>No.</TD><TD>&nbsp;</TD><TD>Name:</TD><TD>&nbsp;</TD><TD>Class:</TD>"
           "<TD>&nbsp;</TD><TD>&nbsp;</TD><TD>Level:</TD><TD>&nbsp;</TD><TD>&nbsp;</TD>"
           "<TD>Graphic:</TD>\n\t</TR>\n";
}

// `html_name` must already be escaped: it goes both into a cell and into the image's ALT text. The
// level is printed as given, so a negative level shows with its minus sign.
std::string page_row(int number, const std::string& html_name, const std::string& class_name,
                     const std::string& graphic, int level) {
    const std::string l = std::to_string(level);
    return "\t<TR><TD>" + std::to_string(number) + ".</TD><TD>&nbsp;</TD><TD>" + html_name +
           "</TD><TD>&nbsp;</TD><TD>" + class_name + "</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>" +
           l + "</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD><IMG SRC=\"" + graphic +
           "\" WIDTH=18 HEIGHT=24 BORDER=0 ALT=\"EAR OF " + html_name + "  LEVEL : " + l +
           "\"></TD></TR>\n";
}

// The counter image's address names the page's own file. The Prior link appears only from page 2
// on, and the Next link only when `next` is set: (1, true) links forward to ears_zek2.htm, and (2,
// false) links back to ears_zek1.htm.
std::string page_footer(int page, bool next) {
    std::string f =
        "</TABLE>\n\n<P>&nbsp;</P>\n\n"
        "<P align=\"center\"><font color=\"#C0C0FF\">This page has been visited </font>"
        "<IMG SRC=\"/cgi-bin/nph-count?width=5&link=/~vorel/mordek/" + page_name(page) + "\""
        " height=20 width=75 alt=\"Page Counter Image\"align=absmiddle><font color=\"#C0C0FF\"> "
        "times since 21 May 1997 at 6:00PM Australian Standard Time...</font></P>";
    if (page >= 2)
        f += "\n<H2><A HREF=\"" + page_name(page - 1) + "\" NAME=\"Prior Page\">Prior Page</A></H2>\n";
    if (next)
        f += "\n<H2><A HREF=\"" + page_name(page + 1) + "\" NAME=\"Next Page\">Next Page</A></H2>\n";
    return f + "\n\n<P>&nbsp;</P>\n\n</BODY>\n</HTML>\n";
}

const std::string META_UTF8 = PAGE_HEAD_LINES;

const std::string DEFAULT_OWNER_PART =
    "\t<TITLE>ZeKaRoNN's Trophyroll</TITLE>\n"
    "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
    "<H2>ZeKaRoNN's Trophyroll</H2>\n"
    "<H4>This is the complete list of ears that ZeKaRoNN (Level 37 Sorcerer - Account "
    "#70342)</H4>\n"
    "<H4>has collected on Emberfall Online since 15 March 1997</H4>\n";

// Replaces the default owner lines with META_UTF8 followed by `owner_part`. When the part has a
// title, ", page N" goes just before "</TITLE>": for page 2, "<TITLE>Mine</TITLE>" becomes
// "<TITLE>Mine, page 2</TITLE>". A part without a title goes in unchanged.
std::string settings_page_header(int page, const std::string& owner_part) {
    std::string header = page_header(page);
    const std::size_t owner_at = header.find(DEFAULT_OWNER_PART);
    // With settings the title says the page's number.
    std::string part = owner_part;
    const std::size_t title_end = part.find("</TITLE>");
    if (title_end != std::string::npos) part.insert(title_end, ", page " + std::to_string(page));
    header.replace(owner_at, DEFAULT_OWNER_PART.size(), META_UTF8 + part);
    return header;
}

// The current page shows as a bare number and every other page as a link. For example, (2, 3)
// gives " <A HREF=\"ears_zek1.htm\">1</A> 2 <A HREF=\"ears_zek3.htm\">3</A>" inside the heading.
std::string page_numbers(int page, int pages_in_all) {
    std::string numbers = "\n<H2>Pages:";
    for (int n = 1; n <= pages_in_all; ++n) {
        numbers += n == page ? " " + std::to_string(n)
                             : " <A HREF=\"" + page_name(n) + "\">" + std::to_string(n) + "</A>";
    }
    return numbers + "</H2>\n";
}

// Carries the same Prior and Next links as page_footer, but the page-number heading takes the
// place of the counter paragraph.
std::string page_footer_without_counter(int page, bool next, int pages_in_all) {
    std::string f = "</TABLE>\n\n<P>&nbsp;</P>\n\n" + page_numbers(page, pages_in_all);
    if (page >= 2)
        f += "\n<H2><A HREF=\"" + page_name(page - 1) + "\" NAME=\"Prior Page\">Prior Page</A></H2>\n";
    if (next)
        f += "\n<H2><A HREF=\"" + page_name(page + 1) + "\" NAME=\"Next Page\">Next Page</A></H2>\n";
    return f + "\n\n<P>&nbsp;</P>\n\n</BODY>\n</HTML>\n";
}

// Ear i takes its class from i % 5, its level from i % 256 and its name from "P" + i, shown
// unescaped. For example, 7 gives "P7" as a Rogue (code 21) of level 7, and 261 gives "P261" as a
// Warrior of level 5.
ear_fixture generated_ear(int i) {
    struct class_cycle {
        unsigned char code;
        const char* name;
        const char* picture;
    };
    static const class_cycle CYCLE[] = {
        {19, "Sorcerer", "sor_ear.gif"}, {20, "Warrior", "war_ear.gif"},
        {21, "Rogue", "rog_ear.gif"},    {22, "Plate", "pla_ear.gif"},
        {23, "Unknown", "unk_ear.gif"},
    };
    const class_cycle& c = CYCLE[i % 5];
    const std::string name = "P" + std::to_string(i);
    return {{name, c.code, static_cast<unsigned char>(i % 256), true}, name, c.name, c.picture};
}

namespace {

// Builds a fixture field by field: the raw item as the program reads it, then how a page shows it.
ear_fixture ear(const char* name, unsigned char code, unsigned char level, bool is_ear,
                const char* shown, const char* class_name, const char* picture) {
    ear_fixture f;
    f.item.name = name;
    f.item.class_code = code;
    f.item.level = level;
    f.item.is_ear = is_ear;
    f.shown_name = shown;
    f.class_name = class_name;
    f.picture = picture;
    return f;
}

}  // namespace

const ear_fixture BRAKK = ear("Brakk", 20, 37, true, "Brakk", "Warrior", "war_ear.gif");
const ear_fixture SLY = ear("Sly", 21, 12, true, "Sly", "Rogue", "rog_ear.gif");

// These overloads take their fields from a fixture, with the level coming from its level().
std::string listing_line(int number, const std::string& file, const ear_fixture& ear) {
    return listing_line(number, file, ear.item.name, ear.class_name, ear.level());
}

std::string page_row(int number, const ear_fixture& ear) {
    return page_row(number, ear.shown_name, ear.class_name, ear.picture, ear.level());
}

// Holds one item for each of the classes 19 to 22, plus one with code 7 that shows as Unknown with
// level 0xFF. There is also a non-ear whose shown fields are empty, and names holding HTML's
// special characters next to the escaped form a page must show. An "&amp;" already in a name is
// escaped again.
const std::vector<std::pair<std::string, ear_fixture>> CLASSES_AND_HOSTILE_NAMES = {
    {"sorc.itm", ear("Morgana", 19, 40, true, "Morgana", "Sorcerer", "sor_ear.gif")},
    {"war.ITM", BRAKK},
    {"rogue.itm", SLY},
    {"plate.itm", ear("Tank", 22, 50, true, "Tank", "Plate", "pla_ear.gif")},
    {"odd.itm", ear("Oddball", 7, 0xFF, true, "Oddball", "Unknown", "unk_ear.gif")},
    {"sword.itm", ear("Longsword", 20, 1, false, "", "", "")},
    {"xss.itm", ear("<script>alert(1)</script>", 19, 1, true,
                    "&lt;script&gt;alert(1)&lt;/script&gt;", "Sorcerer", "sor_ear.gif")},
    {"attr.itm",
     ear("a\" onerror=\"x", 20, 2, true, "a&quot; onerror=&quot;x", "Warrior", "war_ear.gif")},
    {"amp.itm", ear("Tom & Jerry's &amp;", 21, 3, true, "Tom &amp; Jerry's &amp;amp;", "Rogue",
                    "rog_ear.gif")},
    // Nothing but a character to escape: never taken for a plain name.
    {"gt.itm", ear(">>", 20, 4, true, "&gt;&gt;", "Warrior", "war_ear.gif")},
};

// Predicts an earpages run: the start line, the optional overwrite prompt, then the open, visit
// and close lines and each page's text. An empty order yields no page and no "Opening" line. A
// name in `order` that is missing from `items` adds only its visit line. A non-ear adds a "NOT AN
// EAR!" line carrying the number the next ear will get.
expected_run expect_pages_run(const std::vector<std::string>& order,
                              const std::map<std::string, ear_fixture>& items,
                              const std::vector<int>& rows_per_page, bool prompt,
                              bool next_page_fails) {
    expected_run e;
    e.err = PAGES_START + (prompt ? PAGES_PROMPT : "");
    if (order.empty()) return e;
    e.err += "Opening " + page_name(1) + "\n";
    e.pages.push_back(page_header(1));
    int ear = 1;
    std::size_t page = 0;  // index into rows_per_page
    int rows = 0;          // on the page being filled
    for (std::size_t i = 0; i < order.size(); ++i) {
        // A break is checked before each later item, never after the last row. It needs the page
        // to be full and a further entry in rows_per_page, so the last entry caps nothing. With
        // {200, 0} and a non-ear as item 201, page 2 opens and stays empty.
        if (i > 0 && page + 1 < rows_per_page.size() && rows == rows_per_page[page]) {
            const int number = static_cast<int>(page + 1);
            e.err += "Closing " + page_name(number) + "\n";
            e.pages.back() += page_footer(number, true);
            ++page;
            rows = 0;
            e.err += "Opening " + page_name(number + 1) + "\n";
            e.pages.push_back(page_header(number + 1));
        }
        // The first name follows "Working on " and every later name stands alone, matching
        // visits().
        e.err += (i == 0 ? "Working on " : "") + order[i] + "\n";
        const auto it = items.find(order[i]);
        if (it == items.end()) continue;
        const ear_fixture& f = it->second;
        if (!f.item.is_ear) {
            e.err += "\nNOT AN EAR! count=" + std::to_string(ear) + "\n";
            continue;
        }
        // The level is read as a signed char, so odd.itm's 0xFF shows as -1.
        e.pages.back() += page_row(ear++, f.shown_name, f.class_name, f.picture,
                                   static_cast<signed char>(f.item.level));
        ++rows;
    }
    // The last page gets a Next link only when opening the following page is expected to fail, and
    // that failure is then reported after the "Opening" line.
    const int last = static_cast<int>(page + 1);
    e.err += "Closing " + page_name(last) + "\n";
    e.pages.back() += page_footer(last, next_page_fails);
    if (next_page_fails) {
        e.err += "Opening " + page_name(last + 1) + "\n\n unable to create ears file: " +
                 page_name(last + 1) + "\n";
    }
    return e;
}

namespace {

// Returns the positions 0 to n-1. In the 250-entry case they leave 190 ears, as that case's name
// says.
std::vector<int> first(int n) {
    std::vector<int> positions;
    for (int i = 0; i < n; ++i) positions.push_back(i);
    return positions;
}

}  // namespace

// Lets gtest show a parameter by its case name in test output.
void PrintTo(const paging_case& c, std::ostream* os) { *os << c.name; }

// The last field holds the ear rows of each page: for example, 201 ears give {200, 1}, and 600
// give three pages of 200.
const std::vector<paging_case> PAGING_CASES = {
    {"one_ear_one_page_no_links", 1, {}, {1}},
    {"exactly_200_ears_one_page_no_links", 200, {}, {200}},
    {"ears_201_two_pages_linked_both_ways", 201, {}, {200, 1}},
    {"a_non_ear_after_the_200th_ear_begins_an_empty_page_2", 201, {-1}, {200, 0}},
    {"three_non_ears_then_an_ear_after_the_200th_one_break", 204, {200, 201, 202}, {200, 1}},
    {"ears_190_of_250_entries_one_page", 250, first(60), {190}},
    {"ears_401_page_2_links_both_ways_page_3_back_only", 401, {}, {200, 200, 1}},
    {"ears_600_three_full_pages_and_no_fourth", 600, {}, {200, 200, 200}},
};

// The line about the highest ear is added only when `highest` is not empty.
std::string listing_summary(const std::string& counts, const std::string& highest) {
    return counts + "\n" + (highest.empty() ? "" : highest + "\n");
}

namespace {

// A heading and one row per bar, each bar as long as its share of the
// largest (180 units), 18 units a row.
std::string chart_rows(int& y, const std::string& heading, const std::string& kind, const std::vector<bar>& bars) {
    int largest = 1;
    for (const bar& b : bars) largest = std::max(largest, b.count);
    std::string rows = "<text x=\"0\" y=\"" + std::to_string(y + 13) + "\" font-weight=\"bold\">" + heading + "</text>\n";
    y += 18;
    for (const bar& b : bars) {
        const int width = std::max(1, b.count * 180 / largest);
        rows += "<text x=\"0\" y=\"" + std::to_string(y + 13) + "\">" + b.label + "</text><rect class=\"" + kind +
                "\" x=\"96\" y=\"" + std::to_string(y + 2) + "\" width=\"" + std::to_string(width) +
                "\" height=\"13\" fill=\"#C0C0FF\"/><text x=\"" + std::to_string(96 + width + 4) + "\" y=\"" +
                std::to_string(y + 13) + "\">" + std::to_string(b.count) + "</text>\n";
        y += 18;
    }
    y += 9;
    return rows;
}

// Gives "Sorcerer 2, Rogue 1" for two bars and an empty string for none.
std::string words_of(const std::vector<bar>& bars) {
    std::string words;
    for (const bar& b : bars) words += (words.empty() ? "" : ", ") + b.label + " " + std::to_string(b.count);
    return words;
}

}  // namespace

// The viewBox height is the final `y`: two classes give 18+36+9 = 63, and three level bands add
// 18+54+9 = 81, for 144 in all.
std::string chart(const std::vector<bar>& classes, const std::vector<bar>& levels) {
    int y = 0;
    std::string rows = chart_rows(y, "Ears per class", "class-bar", classes);
    rows += chart_rows(y, "Ears per band of levels", "level-bar", levels);
    return "<P><svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" aria-labelledby=\"chart-title chart-words\" "
           "viewBox=\"0 0 316 " + std::to_string(y) + "\" width=\"100%\" style=\"max-width: 316px\" fill=\"#C0C0C0\" "
           "font-family=\"sans-serif\" font-size=\"12\">\n<title id=\"chart-title\">The collection in bars</title>\n"
           "<desc id=\"chart-words\">Ears per class: " + words_of(classes) + ". Ears per band of levels: " +
           words_of(levels) + ".</desc>\n" + rows + "</svg></P>\n\n";
}

// Inserts the summary right after the first "</TABLE>\n\n", which both footer builders start with.
// `highest` follows the counts after a "<BR>" only when it is given.
std::string footer_with_summary(const std::string& footer, const std::string& counts,
                                const std::string& highest, const std::string& chart_lf) {
    const std::string table_end = "</TABLE>\n\n";
    std::string with = footer;
    with.insert(with.find(table_end) + table_end.size(),
                "<P>" + counts + (highest.empty() ? "" : "<BR>\n" + highest) + "</P>\n\n" + chart_lf);
    return with;
}

}  // namespace ears_test
