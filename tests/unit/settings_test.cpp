// The owner's settings file: what each good file makes of the outputs,
// byte for byte, and the one message each bad file gets.
#include "core/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "earlist/listing.h"
#include "earpages/pages.h"
#include "expected_output.h"
#include "memory_system.h"

namespace ears {
namespace {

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
std::string row() { return ears_test::page_row(1, "Brakk", "Warrior", "war_ear.gif", 37); }
std::string line() { return ears_test::listing_line(1, "a.itm", "Brakk", "Warrior", 37); }
const char* const PAGE_END = "\n\n<P>&nbsp;</P>\n\n</BODY>\n</HTML>\n";

struct outputs_case {
    const char* what;
    std::string ini;
    std::string listing_head;  // the listing's first three lines
    std::string page_owner;    // the page from its title to the "since" heading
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
     "\t<TITLE>Vexa's Trophyroll</TITLE>\n"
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
     "\t<TITLE>Tom &amp; Jerry &lt;&quot;TJ&quot;&gt;'s Trophyroll</TITLE>\n"
     "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
     "<H2>Tom &amp; Jerry &lt;&quot;TJ&quot;&gt;'s Trophyroll</H2>\n"
     "<H4>This is the complete list of ears that Tom &amp; Jerry &lt;&quot;TJ&quot;&gt;</H4>\n"
     "<H4>has collected on Emberfall Online since 15 March 1997</H4>\n",
     ""},
};

void PrintTo(const outputs_case& c, std::ostream* os) { *os << c.what; }

class settings_outputs_test : public ::testing::TestWithParam<outputs_case> {};

TEST_P(settings_outputs_test, give_exactly_these_bytes) {
    const outputs_case& c = GetParam();
    for (const bool pages : {false, true}) {
        SCOPED_TRACE(pages ? "earpages" : "earlist");
        memory_system sys;
        sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
        if (!c.ini.empty()) sys.add_file("ears.ini", c.ini);
        if (!pages) {
            EXPECT_EQ(run_listing(sys), RUN_DONE);
            EXPECT_EQ(sys.at("ears_dir.txt").content,
                      crlf(c.listing_head + "\nLast updated on " + CLOCK_STAMP + RULE +
                           "\nNumber\tFilename:\t\tName:\t\t  Class:    Level:\n" + line()));
        } else {
            EXPECT_EQ(run_pages(sys), RUN_DONE);
            EXPECT_EQ(sys.at("ears_zek1.htm").content,
                      crlf("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n"
                           "<HTML>\n<HEAD>\n" + c.page_owner + "<P>&nbsp;</P>\n" +
                           header_from_page_number() + row() + "</TABLE>\n\n<P>&nbsp;</P>\n\n" +
                           c.counter + PAGE_END));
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
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(parse_settings(c.text).error, c.message);
    }
    EXPECT_TRUE(parse_settings("owner = " + std::string(200, 'x')).ok());
    EXPECT_TRUE(parse_settings(std::string(64 * 1024, '#')).ok());
}

// A bad settings file stops either run before any prompt or write: exit
// status 2, its message the only thing printed, every file as it was.
TEST(load_settings, bad_file_touches_nothing) {
    struct file_case {
        const char* what;
        void (*make)(memory_system&);
        const char* message;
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
        {"a read that fails",
         [](memory_system& s) {
             s.add_file("ears.ini", "owner = A\n");
             s.fail({ears_test::call_kind::read, "ears.ini", 0, ears_test::ERROR_IO});
         },
         "\nears.ini: could not be read\n"},
        {"no read permission",
         [](memory_system& s) {
             s.add_file("ears.ini", "owner = A\n");
             s.unreadable("ears.ini");
         },
         "\nears.ini: could not be read\n"},
    };
    for (const auto run : {run_listing, run_pages}) {
        for (const file_case& c : cases) {
            SCOPED_TRACE(std::string(run == run_listing ? "earlist: " : "earpages: ") + c.what);
            memory_system sys;
            sys.add_file("a.itm", item_bytes({"Brakk", 20, 37, true}));
            sys.add_file("ears_dir.txt", "OLD\r\n").add_file("ears_zek1.htm", "OLD\r\n");
            c.make(sys);
            sys.input = "\n";
            const auto names = sys.names();
            EXPECT_EQ(run(sys), RUN_BAD_SETTINGS);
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
