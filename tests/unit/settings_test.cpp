// The owner's settings file: what each good file makes of the outputs,
// byte for byte, and the one message each bad file gets.
#include "core/settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "earlist/listing.h"
#include "earpages/pages.h"
#include "ears/site_command.h"
#include "expected_output.h"
#include "memory_system.h"

namespace ears {
namespace {

using ears_test::BRAKK;
using ears_test::CLOCK_STAMP;
using ears_test::crlf;
using ears_test::item_bytes;
using ears_test::memory_system;
using ears_test::node_kind;
using ears_test::RULE;

// The page's header from its page number on, which no setting changes.
std::string header_from_page_number() {
    const std::string header = ears_test::page_header(1);
    std::string rest = header.substr(header.find("<H2>Page #"));
    return rest.replace(rest.find(ears_test::STAMP), ears_test::STAMP.size(), CLOCK_STAMP);
}

// The one item's row and line (made when used: the texts they are built
// from belong to another file's static data).
std::string row() { return ears_test::page_row(1, BRAKK); }
std::string line() { return ears_test::listing_line(1, "a.itm", BRAKK); }
const char* const PAGE_END = "\n\n<P>&nbsp;</P>\n\n</BODY>\n</HTML>\n";
// The lines a page made with settings carries right after <HEAD>.
const std::string META = ears_test::PAGE_HEAD_LINES;

// The example owner's heading, in the listing and on a page up to the
// heading of the owner's line.
const std::string DEFAULT_LISTING_HEAD =
    "ZeKaRoNN's Trophyroll\n"
    "This is the complete list of ears that ZeKaRoNN (level 37 warrior) has\n"
    "collected on Emberfall Online";
const std::string DEFAULT_PAGE_TOP =
    META + "\t<TITLE>ZeKaRoNN's Trophyroll, page 1</TITLE>\n"
    "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
    "<H2>ZeKaRoNN's Trophyroll</H2>\n";

// The example owner's counter on page 1, written as settings mode writes
// it: its & as &amp;.
const std::string DEFAULT_COUNTER =
    "<P align=\"center\"><font color=\"#C0C0FF\">This page has been visited </font>"
    "<IMG SRC=\"/cgi-bin/nph-count?width=5&amp;link=/~vorel/mordek/ears_zek1.htm\" height=20 "
    "width=75 alt=\"Page Counter Image\"align=absmiddle><font color=\"#C0C0FF\"> times since "
    "21 May 1997 at 6:00PM Australian Standard Time...</font></P>";

struct outputs_case {
    const char* what;
    std::string ini;
    std::string listing_head;  // the listing's first three lines
    std::string page_owner;    // the page from after <HEAD> to the "since" heading
    std::string counter;       // the footer's counter paragraph
};

const outputs_case OUTPUTS_CASES[] = {
    {"no settings file: the programs' own texts", "",
     "ZeKaRoNN's Trophyroll\n"
     "This is the complete list of ears that ZeKaRoNN (level 37 warrior) has\n"
     "collected on Emberfall Online",
     "\t<TITLE>ZeKaRoNN's Trophyroll</TITLE>\n"
     "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
     "<H2>ZeKaRoNN's Trophyroll</H2>\n"
     "<H4>This is the complete list of ears that ZeKaRoNN (Level 37 Sorcerer - Account "
     "#70342)</H4>\n<H4>has collected on Emberfall Online since 15 March 1997</H4>\n",
     "<P align=\"center\"><font color=\"#C0C0FF\">This page has been visited </font>"
     "<IMG SRC=\"/cgi-bin/nph-count?width=5&link=/~vorel/mordek/ears_zek1.htm\" height=20 "
     "width=75 alt=\"Page Counter Image\"align=absmiddle><font color=\"#C0C0FF\"> times since "
     "21 May 1997 at 6:00PM Australian Standard Time...</font></P>"},
    {"every key, with comments, blanks, a byte-order mark and CR LF",
     "\xEF\xBB\xBF# my pages\r\n; another comment\r\n\r\n"
     "owner = Vexa\r\n  listing_owner\t=  Vexa (level 12 rogue)  \r\n"
     "page_owner = Vexa of the North\r\nsince = 1 June 2024\r\nservice = Shardlands\r\n"
     "counter = /count?page=\r\ncounter_since = 1 June 2024\r\n",
     "Vexa's Trophyroll\n"
     "This is the complete list of ears that Vexa (level 12 rogue) has\n"
     "collected on Shardlands",
     META + "\t<TITLE>Vexa's Trophyroll, page 1</TITLE>\n"
     "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
     "<H2>Vexa's Trophyroll</H2>\n"
     "<H4>This is the complete list of ears that Vexa of the North</H4>\n"
     "<H4>has collected on Shardlands since 1 June 2024</H4>\n",
     "<P align=\"center\"><font color=\"#C0C0FF\">This page has been visited </font>"
     "<IMG SRC=\"/count?page=ears_zek1.htm\" height=20 width=75 alt=\"Page Counter Image\""
     "align=absmiddle><font color=\"#C0C0FF\"> times since 1 June 2024...</font></P>"},
    {"owner alone stands in both descriptions; the counter left out",
     "owner=Tom & Jerry <\"TJ\">\nservice = Emberfall Online\ncounter =\n",
     "Tom & Jerry <\"TJ\">'s Trophyroll\n"
     "This is the complete list of ears that Tom & Jerry <\"TJ\"> has\n"
     "collected on Emberfall Online",
     META + "\t<TITLE>Tom &amp; Jerry &lt;&quot;TJ&quot;&gt;'s Trophyroll, page 1</TITLE>\n"
     "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
     "<H2>Tom &amp; Jerry &lt;&quot;TJ&quot;&gt;'s Trophyroll</H2>\n"
     "<H4>This is the complete list of ears that Tom &amp; Jerry &lt;&quot;TJ&quot;&gt;</H4>\n"
     "<H4>has collected on Emberfall Online</H4>\n",
     ""},
    {"owner and listing_owner: page_owner falls back to owner; the counter's & as &amp;; "
     "no example dates",
     "owner = Vexa\nlisting_owner = Vexa the Red\ncounter = /cgi-bin/count?id=7&reg_id=3&not.x=1&page=\n",
     "Vexa's Trophyroll\n"
     "This is the complete list of ears that Vexa the Red has\n"
     "collected on Emberfall Online",
     META + "\t<TITLE>Vexa's Trophyroll, page 1</TITLE>\n"
     "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
     "<H2>Vexa's Trophyroll</H2>\n"
     "<H4>This is the complete list of ears that Vexa</H4>\n"
     "<H4>has collected on Emberfall Online</H4>\n",
     "<P align=\"center\"><font color=\"#C0C0FF\">This page has been visited </font>"
     "<IMG SRC=\"/cgi-bin/count?id=7&amp;reg_id=3&amp;not.x=1&amp;page=ears_zek1.htm\" height=20 "
     "width=75 alt=\"Page Counter Image\"align=absmiddle><font color=\"#C0C0FF\"> times..."
     "</font></P>"},
    {"owner and page_owner: listing_owner falls back to owner; no example owner's since or counter",
     "owner = Vexa\npage_owner = Vexa of the North\n",
     "Vexa's Trophyroll\n"
     "This is the complete list of ears that Vexa has\n"
     "collected on Emberfall Online",
     META + "\t<TITLE>Vexa's Trophyroll, page 1</TITLE>\n"
     "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
     "<H2>Vexa's Trophyroll</H2>\n"
     "<H4>This is the complete list of ears that Vexa of the North</H4>\n"
     "<H4>has collected on Emberfall Online</H4>\n",
     ""},
    {"no owner: the default counter's & as &amp;; no summary",
     "page_owner = Vexa of the North\nsummary = no\n",
     DEFAULT_LISTING_HEAD,
     DEFAULT_PAGE_TOP +
     "<H4>This is the complete list of ears that Vexa of the North</H4>\n"
     "<H4>has collected on Emberfall Online since 15 March 1997</H4>\n",
     DEFAULT_COUNTER},
    {"an empty file: the programs' own texts, as UTF-8 pages", "\n",
     DEFAULT_LISTING_HEAD,
     DEFAULT_PAGE_TOP +
     "<H4>This is the complete list of ears that ZeKaRoNN (Level 37 Sorcerer - Account "
     "#70342)</H4>\n<H4>has collected on Emberfall Online since 15 March 1997</H4>\n",
     DEFAULT_COUNTER},
};

void PrintTo(const outputs_case& c, std::ostream* os) { *os << c.what; }



class settings_outputs_test : public ::testing::TestWithParam<outputs_case> {};

TEST_P(settings_outputs_test, give_exactly_these_bytes) {
    const outputs_case& c = GetParam();
    // With a settings file the outputs end with the summary, unless it
    // says not to.
    const bool summed = !c.ini.empty() && c.ini.find("summary = no") == std::string::npos;
    for (const bool pages : {false, true}) {
        SCOPED_TRACE(pages ? "earpages" : "earlist");
        memory_system sys;
        sys.add_file("a.itm", BRAKK.bytes());
        if (!c.ini.empty()) sys.add_file("ears.ini", c.ini);
        if (!pages) {
            EXPECT_EQ(run_listing(sys), RUN_DONE);
            // With settings the listing begins with UTF-8's byte-order mark.
            EXPECT_EQ(sys.at("ears_dir.txt").content,
                      crlf((c.ini.empty() ? "" : "\xEF\xBB\xBF") + c.listing_head + "\nLast updated on " + CLOCK_STAMP + RULE +
                           "\nNumber\tFilename:\t\tName:\t\t  Class:    Level:\n" + line() +
                           (summed ? "1 ear: 1 Warrior\nHighest level: 37, " + BRAKK.shown_name + "\n"
                                   : "")));
        } else {
            EXPECT_EQ(run_pages(sys), RUN_DONE);
            EXPECT_EQ(sys.at("ears_zek1.htm").content,
                      crlf("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
                           "<HTML>\n<HEAD>\n" + c.page_owner + "<P>&nbsp;</P>\n" +
                           header_from_page_number() + row() + "</TABLE>\n\n" +
                           (summed ? "<P>1 ear: 1 Warrior<BR>\nHighest level: 37, " + BRAKK.shown_name +
                                         "</P>\n\n" + ears_test::chart({{"Warrior", 1}}, {{"31-40", 1}})
                                   : "") +
                           "<P>&nbsp;</P>\n\n" + c.counter +
                           (c.ini.empty() ? "" : "\n<H2>Pages: 1</H2>\n") + PAGE_END));
        }
        if (!c.ini.empty()) EXPECT_EQ(sys.at("ears.ini").content, c.ini) << "ears.ini was changed";
        else EXPECT_FALSE(sys.has("ears.ini"));
    }
}

INSTANTIATE_TEST_SUITE_P(files, settings_outputs_test, ::testing::ValuesIn(OUTPUTS_CASES),
                         [](const ::testing::TestParamInfo<outputs_case>& param) {
                             return "case_" + std::to_string(param.index);
                         });

// Every way a settings file can be bad, with the one message it gets.
TEST(parse_settings, bad_files_get_one_message_naming_the_line) {
    struct bad_case {
        std::string text;
        std::string message;
    };
    const bad_case cases[] = {
        {"owner = A\nower = B\n", "\nears.ini:2: unknown key \"ower\"\n"},
        {"= B\n", "\nears.ini:1: unknown key \"\"\n"},
        {"# fine\nowner A\n", "\nears.ini:2: not a \"key = value\" line\n"},
        {"owner = A\r\n\r\nowner = B\r\n", "\nears.ini:3: \"owner\" is given twice\n"},
        {"service = Ember\x01" "fall\n", "\nears.ini:1: \"service\" holds a control character\n"},
        {"since = 1\t2\n", "\nears.ini:1: \"since\" holds a control character\n"},
        {"owner = A\rB\n", "\nears.ini:1: \"owner\" holds a control character\n"},
        {"owner = A\x7f\n", "\nears.ini:1: \"owner\" holds a control character\n"},
        {"owner = A\xc2\x85\n", "\nears.ini:1: \"owner\" holds a control character\n"},
        {"owner = " + std::string(201, 'x') + "\n",
         "\nears.ini:1: \"owner\" is longer than 200 bytes\n"},
        {"counter = /c?a b\n", "\nears.ini:1: \"counter\" holds a quote, <, > or a space\n"},
        {"counter = /c\"\n", "\nears.ini:1: \"counter\" holds a quote, <, > or a space\n"},
        {"counter = <x\n", "\nears.ini:1: \"counter\" holds a quote, <, > or a space\n"},
        {"owner = A\nservice = caf\xE9\n", "\nears.ini:2: not UTF-8 text\n"},
        {"owner = \xED\xA0\x80\n", "\nears.ini:1: not UTF-8 text\n"},  // a surrogate
        {std::string(64 * 1024 + 1, '#'), "\nears.ini: larger than 64 KiB\n"},
        {"order = size\n", "\nears.ini:1: \"order\" is not directory, name or collected\n"},
        {"order = Name\n", "\nears.ini:1: \"order\" is not directory, name or collected\n"},
        {"# x\norder =\n", "\nears.ini:2: \"order\" is not directory, name or collected\n"},
        {"order = name\norder = name\n", "\nears.ini:2: \"order\" is given twice\n"},
        // A key's control characters are shown escaped, never sent to the
        // console as they are (this one would set a terminal's title).
        {"\x1B]0;PWNED\x07 = x\n", "\nears.ini:1: unknown key \"\\x1B]0;PWNED\\x07\"\n"},
        {std::string("ow\0ner = x\n", 11), "\nears.ini:1: unknown key \"ow\\x00ner\"\n"},
        {"\xC2\x9B" "2J\x7F = x\n", "\nears.ini:1: unknown key \"\\xC2\\x9B2J\\x7F\"\n"},
        // At the edges of what is escaped: 0x1F and 0x7F, U+0080 and U+009F
        // are; 0x20, 0x7E and U+00A0 show as they are.
        {"a\x1F" "b = x\n", "\nears.ini:1: unknown key \"a\\x1Fb\"\n"},
        {"a b~ = x\n", "\nears.ini:1: unknown key \"a b~\"\n"},
        {"a\xC2\x80" "b\xC2\x9F" "c\xC2\xA0 = x\n",
         "\nears.ini:1: unknown key \"a\\xC2\\x80b\\xC2\\x9Fc\xC2\xA0\"\n"},
        // Characters that do not show are shown escaped too: a second
        // byte-order mark, a zero-width space.
        {"owner = A\n\xEF\xBB\xBF" "owner = B\n", "\nears.ini:2: unknown key \"\\xEF\\xBB\\xBFowner\"\n"},
        {"own\xE2\x80\x8B" "er = B\n", "\nears.ini:1: unknown key \"own\\xE2\\x80\\x8Ber\"\n"},
        // At the edges of the ranges that do not show: U+200F and U+206F
        // are escaped; U+2010 and U+2070 show as they are.
        {"a\xE2\x80\x8F" "b\xE2\x80\x90 = x\n", "\nears.ini:1: unknown key \"a\\xE2\\x80\\x8Fb\xE2\x80\x90\"\n"},
        {"a\xE2\x81\xAF" "b\xE2\x81\xB0 = x\n", "\nears.ini:1: unknown key \"a\\xE2\\x81\\xAFb\xE2\x81\xB0\"\n"},
        // A long key is cut after 40 bytes.
        {std::string(60000, 'k') + " = x\n",
         "\nears.ini:1: unknown key \"" + std::string(40, 'k') + "...\"\n"},
        // The rows of a page, and the site's own address.
        {"per_page = 0\n", "\nears.ini:1: \"per_page\" is not a number from 1 to 1000\n"},
        {"per_page = 1001\n", "\nears.ini:1: \"per_page\" is not a number from 1 to 1000\n"},
        {"per_page = 99999999999999999999\n", "\nears.ini:1: \"per_page\" is not a number from 1 to 1000\n"},
        {"per_page = -5\n", "\nears.ini:1: \"per_page\" is not a number from 1 to 1000\n"},
        {"per_page = 2O0\n", "\nears.ini:1: \"per_page\" is not a number from 1 to 1000\n"},
        {"per_page =\n", "\nears.ini:1: \"per_page\" is not a number from 1 to 1000\n"},
        {"views = maybe\n", "\nears.ini:1: \"views\" is not yes or no\n"},
        {"site_url = example.org\n", "\nears.ini:1: \"site_url\" is not an absolute http or https address\n"},
        {"site_url = ftp://example.org/\n", "\nears.ini:1: \"site_url\" is not an absolute http or https address\n"},
        {"site_url = https://\n", "\nears.ini:1: \"site_url\" is not an absolute http or https address\n"},
        {"site_url = https:///ears\n", "\nears.ini:1: \"site_url\" is not an absolute http or https address\n"},
        {"site_url = https://example.org/a b\n", "\nears.ini:1: \"site_url\" is not an absolute http or https address\n"},
        {"site_url = https://example.org/\"x\n", "\nears.ini:1: \"site_url\" is not an absolute http or https address\n"},
        {"site_url = https://example.org/?page=\n", "\nears.ini:1: \"site_url\" is not an absolute http or https address\n"},
        {"site_url = /ears/\n", "\nears.ini:1: \"site_url\" is not an absolute http or https address\n"},
        {"style = css/mine.css\n", "\nears.ini:1: \"style\" is not the name of a file beside ears.ini\n"},
        {"style = ..\n", "\nears.ini:1: \"style\" is not the name of a file beside ears.ini\n"},
        {"style = C:mine.css\n", "\nears.ini:1: \"style\" is not the name of a file beside ears.ini\n"},
        // Line ends of CR alone are told as such.
        {"owner = A\rservice = B\r", "\nears.ini: lines end in CR alone: save it with LF or CR LF line ends\n"},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.message);
        const auto parsed = parse_settings(c.text);
        ASSERT_FALSE(parsed.ok());
        EXPECT_EQ(settings_message(parsed.error()), c.message);
    }
    EXPECT_TRUE(parse_settings("owner = " + std::string(200, 'x')).ok());
    EXPECT_TRUE(parse_settings(std::string(64 * 1024, '#')).ok());
    for (const char* order : {"directory", "name", "collected"}) {
        SCOPED_TRACE(order);
        EXPECT_TRUE(parse_settings(std::string("order = ") + order).ok());
    }
    struct good_case {
        const char* text;
        int per_page;
        const char* site_url;
    };
    const good_case good[] = {
        {"per_page = 1", 1, ""},
        {"per_page = 1000", 1000, ""},
        {"", DEFAULT_PER_PAGE, ""},
        {"site_url = https://example.org", DEFAULT_PER_PAGE, "https://example.org/"},
        {"site_url = http://example.org:8080/~vexa/ears/", DEFAULT_PER_PAGE, "http://example.org:8080/~vexa/ears/"},
    };
    for (const good_case& c : good) {
        SCOPED_TRACE(c.text);
        const auto parsed = parse_settings(c.text);
        ASSERT_TRUE(parsed.ok());
        EXPECT_EQ(parsed->per_page, c.per_page);
        EXPECT_EQ(parsed->site_url, c.site_url);
    }
}

// With settings, a player's name is read as what it is: UTF-8 when it is
// that, Windows-1252 otherwise, and written as UTF-8 in the row's cell and
// ALT text (escaped, a control character as U+FFFD) and in the listing,
// padded there to 18 characters.
// Without settings it is written byte for byte, padded to 18 bytes.
TEST(settings_names, are_written_as_utf8) {
    struct name_case {
        const char* what;
        bool settings;
        std::string stored;       // the name's bytes in the item
        std::string page_name;    // as the row shows it
        std::string listing;      // the listing's line up to the class name
    };
    const name_case cases[] = {
        {"Windows-1252", true, "Bj\xF6rn", "Bj\xC3\xB6rn",
         "1\ta.itm\t\tBj\xC3\xB6rn             Warrior   37\n"},
        {"the euro sign of 0x80", true, "\x80uro", "\xE2\x82\xACuro",
         "1\ta.itm\t\t\xE2\x82\xACuro              Warrior   37\n"},
        // C1 code points in the listing, and on a page, where they are
        // control characters, as U+FFFD.
        {"the five unassigned bytes as C1 code points", true, "A\x81\x8D\x8F\x90\x9D",
         "A\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD",
         "1\ta.itm\t\tA\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D            Warrior   37\n"},
        {"Windows-1252 with markup, escaped after the conversion", true, "\x9F<\xFF&",
         "\xC5\xB8&lt;\xC3\xBF&amp;",
         "1\ta.itm\t\t\xC5\xB8<\xC3\xBF&              Warrior   37\n"},
        {"UTF-8 left alone", true, "Quilliam Br\xC3\xA5nd", "Quilliam Br\xC3\xA5nd",
         "1\ta.itm\t\tQuilliam Br\xC3\xA5nd    Warrior   37\n"},
        {"an overlong form is no UTF-8", true, "\xC0\xAF", "\xC3\x80\xC2\xAF",
         "1\ta.itm\t\t\xC3\x80\xC2\xAF                Warrior   37\n"},
        {"a surrogate is no UTF-8", true, "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC",
         "1\ta.itm\t\t\xC3\xAD\xC2\xA0\xE2\x82\xAC               Warrior   37\n"},
        {"18 characters, 36 bytes: no padding", true,
         "\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85"
         "\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85",
         "\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85"
         "\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85",
         "1\ta.itm\t\t\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85"
         "\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85\xC3\x85Warrior   37\n"},
        {"no settings: Windows-1252 byte for byte", false, "Bj\xF6rn", "Bj\xF6rn",
         "1\ta.itm\t\tBj\xF6rn             Warrior   37\n"},
        {"no settings: UTF-8 padded by bytes", false, "Br\xC3\xA5nd", "Br\xC3\xA5nd",
         "1\ta.itm\t\tBr\xC3\xA5nd            Warrior   37\n"},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        sys.add_file("a.itm", item_bytes({c.stored, 20, 37, true}));
        if (c.settings) sys.add_file("ears.ini", "counter =\nsummary = no\n");
        ASSERT_EQ(run_listing(sys), RUN_DONE);
        const std::string listing = sys.at("ears_dir.txt").content;
        EXPECT_EQ(listing.substr(listing.find("Level:\r\n") + 8), crlf(c.listing + RULE + "\n"));
        ASSERT_EQ(run_pages(sys), RUN_DONE);
        std::string header = c.settings ? ears_test::settings_page_header(
                                              1, ears_test::DEFAULT_OWNER_PART)
                                        : ears_test::page_header(1);
        header.replace(header.find(ears_test::STAMP), ears_test::STAMP.size(), CLOCK_STAMP);
        EXPECT_EQ(sys.at("ears_zek1.htm").content,
                  crlf(header + ears_test::page_row(1, c.page_name, "Warrior", "war_ear.gif", 37) +
                       (c.settings ? ears_test::page_footer_without_counter(1, false)
                                   : ears_test::page_footer(1, false))));
    }
}

// With settings the listing is UTF-8 as a whole: an item file's name that is
// not (as Linux allows) is read as a player's name is; without settings it
// is written as its bytes.
TEST(settings_names, file_names_in_the_listing_are_utf8) {
    for (const bool settings : {false, true}) {
        SCOPED_TRACE(settings ? "with settings" : "without settings");
        memory_system sys;
        sys.add_file("caf\xE9.itm", item_bytes({"Brakk", 20, 37, true}));
        sys.add_file("\xC3\xA9t\xC3\xA9.itm", item_bytes({"Sly", 21, 12, true}));
        if (settings) sys.add_file("ears.ini", "counter =\nsummary = no\n");
        ASSERT_EQ(run_listing(sys), RUN_DONE);
        const std::string listing = sys.at("ears_dir.txt").content;
        EXPECT_EQ(listing.substr(listing.find("Level:\r\n") + 8),
                  crlf(ears_test::listing_line(1, settings ? "caf\xC3\xA9.itm" : "caf\xE9.itm",
                                               "Brakk", "Warrior", 37) +
                       ears_test::listing_line(2, "\xC3\xA9t\xC3\xA9.itm", "Sly", "Rogue", 12)));
    }
}

// Every page made with settings says it is UTF-8, the line right after
// <HEAD>; without settings no page does.
TEST(settings_pages, every_page_says_its_encoding) {
    for (const bool settings : {true, false}) {
        SCOPED_TRACE(settings ? "with ears.ini" : "without");
        memory_system sys;
        for (int i = 1; i <= 201; ++i)
            sys.add_file("e" + std::to_string(i) + ".itm", item_bytes({"P", 20, 1, true}));
        if (settings) sys.add_file("ears.ini", "");
        ASSERT_EQ(run_pages(sys), RUN_DONE);
        for (const char* page : {"ears_zek1.htm", "ears_zek2.htm"}) {
            SCOPED_TRACE(page);
            const std::string head = sys.at(page).content.substr(0, 1000);
            EXPECT_EQ(head.substr(0, head.find("\t<TITLE>")),
                      crlf("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
                           "<HTML>\n<HEAD>\n" + (settings ? META : std::string())));
        }
    }
}

// The order of the items: one directory whose listing order, name order and
// time order all differ. B.itm and b.itm differ only in case and have one
// time; l.itm is a link whose own time is the oldest while its file is the
// newest entry; _x.itm sorts between the upper and the lower case letters
// by its bytes, before them all once A-Z count as a-z.
TEST(settings_order, takes_the_items_in_the_chosen_order) {
    struct order_case {
        const char* ini;
        bool a_time_unreadable;
        std::vector<const char*> order;
    };
    const order_case cases[] = {
        {"", false, {"m.itm", "B.itm", "b.itm", "a.itm", "l.itm", "_x.itm"}},
        {"order = directory\n", false, {"m.itm", "B.itm", "b.itm", "a.itm", "l.itm", "_x.itm"}},
        {"order = name\n", false, {"_x.itm", "a.itm", "B.itm", "b.itm", "l.itm", "m.itm"}},
        {"order = collected\n", false, {"l.itm", "B.itm", "b.itm", "_x.itm", "a.itm", "m.itm"}},
        // A time that cannot be read puts its entry last, and is said: the
        // numbers after it are not what they should be.
        {"order = collected\n", true, {"l.itm", "B.itm", "b.itm", "_x.itm", "m.itm", "a.itm"}},
    };
    const auto at = [](std::int64_t seconds) { return ears::file_time{seconds, 0}; };
    for (const order_case& c : cases) {
        for (const bool pages : {false, true}) {
            SCOPED_TRACE(std::string(pages ? "earpages, " : "earlist, ") + c.ini +
                         (c.a_time_unreadable ? " a's time unreadable" : ""));
            memory_system sys;
            const auto ear = [&](const std::string& name, std::int64_t seconds) {
                ears_test::node n;
                n.content = item_bytes({name.substr(0, name.size() - 4), 20, 37, true});
                n.modified = at(seconds);
                sys.add_node(name, n);
            };
            ear("m.itm", 5);
            ear("B.itm", 2);
            ear("b.itm", 2);
            ear("a.itm", 4);
            ears_test::node link;
            link.kind = node_kind::link;
            link.target = "l.dat";
            link.modified = at(1);
            sys.add_node("l.itm", link);
            ear("_x.itm", 3);
            ears_test::node file;
            file.content = item_bytes({"l", 20, 37, true});
            file.modified = at(9);
            sys.add_node("l.dat", file);
            const bool settings = !std::string(c.ini).empty();
            if (settings) sys.add_file("ears.ini", std::string(c.ini) + "\nsummary = no\n");
            if (c.a_time_unreadable)
                sys.fail({ears_test::call_kind::time, "a.itm", 0, ears_test::ERROR_IO});

            std::string err =
                c.a_time_unreadable ? "\nThe time of a.itm could not be read\n" + ears_test::errno_in_words(5) : "";
            err += pages ? ears_test::PAGES_START + "Opening ears_zek1.htm\n" : "";
            const int status = c.a_time_unreadable ? RUN_FAILED : RUN_DONE;
            std::string rows;
            int number = 1;
            for (const char* name : c.order) {
                err += (number == 1 ? "Working on " : "") + std::string(name) + "\n";
                const std::string shown(name, std::string_view(name).size() - 4);
                rows += pages ? ears_test::page_row(number, shown, "Warrior", "war_ear.gif", 37)
                              : ears_test::listing_line(number, name, shown, "Warrior", 37);
                ++number;
            }
            // A run that failed publishes nothing: its order shows on the
            // console alone.
            const std::string nothing = "Nothing published: the run failed; the site in . is as it was\n";
            const bool failed = status == RUN_FAILED;
            if (pages) {
                err += "Closing ears_zek1.htm\n";
                if (failed) err += nothing;
                else if (settings)
                    err += "Copying BACKGROUND.jpg\nCopying lu.jpg\nCopying war_ear.gif\n"
                           "1 page of 6 ears in .; 0 old pages removed, 3 pictures added\n";
                EXPECT_EQ(run_pages(sys), status);
                if (!failed) {
                    const std::string page = sys.at("ears_zek1.htm").content;
                    const std::size_t first = page.find("\t<TR><TD>1.");
                    EXPECT_EQ(page.substr(first, page.find("</TABLE>", first) - first), crlf(rows));
                }
            } else {
                if (failed) err += nothing;
                else if (settings) err += "Listed 6 items in ears_dir.txt\n";
                EXPECT_EQ(run_listing(sys), status);
                if (!failed) {
                    const std::string listing = sys.at("ears_dir.txt").content;
                    EXPECT_EQ(listing.substr(listing.find("Level:\r\n") + 8), crlf(rows));
                }
            }
            EXPECT_EQ(sys.err, err);
        }
    }
}

// A bad settings file stops either run before any prompt or write: exit
// status 2, its message the only thing printed, every file as it was. So
// does one the system fails to read, with exit status 1 and its error
// number.
TEST(load_settings, bad_file_touches_nothing) {
    struct file_case {
        const char* what;
        void (*make)(memory_system&);
        std::string message;
        int status = RUN_BAD_SETTINGS;
    };
    const file_case cases[] = {
        {"a bad line", [](memory_system& s) { s.add_file("ears.ini", "owner = A\nower = B\n"); },
         "\nears.ini:2: unknown key \"ower\"\n"},
        {"a directory", [](memory_system& s) { s.add("ears.ini", node_kind::directory); },
         "\nears.ini: not a regular file (or a link to a file of another owner)\n"},
        {"a FIFO", [](memory_system& s) { s.add("ears.ini", node_kind::fifo); },
         "\nears.ini: not a regular file (or a link to a file of another owner)\n"},
        {"a link to another owner's file",
         [](memory_system& s) {
             s.add_file("theirs", "owner = X\n");
             s.add_link("ears.ini", "theirs", 65534);
         },
         "\nears.ini: not a regular file (or a link to a file of another owner)\n"},
        {"a link that leads nowhere", [](memory_system& s) { s.add_link("ears.ini", "gone"); },
         "\nears.ini: could not be read\n"},
        {"a loop of links",
         [](memory_system& s) {
             s.add_link("ears.ini", "loop");
             s.add_link("loop", "ears.ini");
         },
         "\nears.ini: could not be read\n"},
        {"a bad site_url", [](memory_system& s) { s.add_file("ears.ini", "site_url = www.example.org\n"); },
         "\nears.ini:1: \"site_url\" is not an absolute http or https address\n"},
        {"a bad per_page", [](memory_system& s) { s.add_file("ears.ini", "owner = A\nper_page = 0\n"); },
         "\nears.ini:2: \"per_page\" is not a number from 1 to 1000\n"},
        {"a read that fails",
         [](memory_system& s) {
             s.add_file("ears.ini", "owner = A\n");
             s.fail({ears_test::call_kind::read, "ears.ini", 0, ears_test::ERROR_IO});
         },
         "\nears.ini: could not be read\n" + ears_test::errno_in_words(5), RUN_FAILED},
        {"no read permission",
         [](memory_system& s) {
             s.add_file("ears.ini", "owner = A\n");
             s.unreadable("ears.ini");
         },
         "\nears.ini: could not be read\n"},
    };
    const auto site = [](system_interface& s) { return run_site(s, {}); };
    for (const auto run : {run_listing, run_pages, +site}) {
        for (const file_case& c : cases) {
            SCOPED_TRACE(std::string(run == run_listing ? "earlist: " : run == run_pages ? "earpages: " : "ears site: ") +
                         c.what);
            memory_system sys;
            sys.add_file("a.itm", BRAKK.bytes());
            sys.add_file("ears_dir.txt", "OLD\r\n").add_file("ears_zek1.htm", "OLD\r\n");
            c.make(sys);
            sys.input = "\n";
            const auto names = sys.names();
            EXPECT_EQ(run(sys), c.status);
            EXPECT_EQ(sys.err, c.message);
            EXPECT_EQ(sys.out, "");
            EXPECT_EQ(sys.waits, 0);
            EXPECT_EQ(sys.names(), names);
            EXPECT_EQ(sys.at("ears_dir.txt").content, "OLD\r\n");
            EXPECT_EQ(sys.at("ears_zek1.htm").content, "OLD\r\n");
            EXPECT_EQ(sys.open_descriptors(), 0);
        }
    }
}

}  // namespace
}  // namespace ears
