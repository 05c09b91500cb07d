// `ears site` in memory: the same pages and listing as earpages and earlist
// with the same settings, one publication, a console that reports, a dry
// run that touches nothing, and its command line.
#include "ears/site_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ears/command.h"
#include "earlist/listing.h"
#include "earpages/pages.h"
#include "expected_output.h"
#include "generated_collection.h"
#include "memory_system.h"

namespace ears {
namespace {

using ears_test::add_ears;
using ears_test::call_kind;
using ears_test::item_bytes;
using ears_test::memory_system;

const std::string SETTINGS = "owner = Vexa\ncounter =\n";
// A site without views, with a feed: its pages are those of earpages.
const std::string PAGES_ONLY = SETTINGS + "views = no\nsite_url = https://example.org/ears/\n";

// The site `ears site` makes is the one earpages (with index = yes) and
// earlist make one after the other on a copy, byte for byte; a run that
// fails leaves the folder as it was, as theirs do.
TEST(ears_site, makes_what_earpages_and_earlist_make) {
    struct collection_case {
        const char* what;
        std::function<void(memory_system&)> fill;
        int status;
    };
    const collection_case cases[] = {
        {"three ears and a non-ear",
         [](memory_system& sys) {
             add_ears(sys, 3);
             sys.add_file("sword.itm", item_bytes({"Sword", 20, 9, false}));
         },
         RUN_DONE},
        {"no item file", [](memory_system&) {}, RUN_DONE},
        {"exactly 200 ears", [](memory_system& sys) { add_ears(sys, 200); }, RUN_DONE},
        {"201 ears", [](memory_system& sys) { add_ears(sys, 201); }, RUN_DONE},
        {"an unreadable item",
         [](memory_system& sys) {
             add_ears(sys, 3);
             sys.fail({call_kind::read, "ear001.itm", 0, ears_test::ERROR_IO});
         },
         RUN_FAILED},
        {"names in several scripts",
         [](memory_system& sys) {
             const char* names[] = {"Brakk", "\xC3\x89lodie", "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F",
                                    "\xCE\x9A\xCF\x8E\xCF\x83\xCF\x84\xCE\xB1\xCF\x82",
                                    "\xE3\x82\xAB\xE3\x83\x8A", "M\xFCller", "A<b>&\"c\""};
             int i = 0;
             for (const char* name : names) {
                 sys.add_file("n" + std::to_string(i) + ".itm", item_bytes({name, static_cast<unsigned char>(19 + i % 5), static_cast<unsigned char>(10 + i), true}));
                 ++i;
             }
         },
         RUN_DONE},
    };
    for (const collection_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system site;
        c.fill(site);
        site.add_file("ears.ini", PAGES_ONLY);
        site.add_file("ears_zek1.htm", "old page");
        site.add_file("ears_dir.txt", "old listing");
        memory_system classic;
        c.fill(classic);
        classic.add_file("ears.ini", PAGES_ONLY + "index = yes\n");
        classic.add_file("ears_zek1.htm", "old page");
        classic.add_file("ears_dir.txt", "old listing");
        classic.input = "\n\n";
        const auto before = site.contents();
        EXPECT_EQ(run_site(site, {}), c.status) << site.err;
        const int pages = run_pages(classic);
        const int listed = run_listing(classic);
        EXPECT_EQ(std::max(pages, listed), c.status);
        std::map<std::string, std::string> made = site.contents();
        std::map<std::string, std::string> expected = classic.contents();
        // The data, the feed and the site's look are the site's alone; its
        // way in links that look.
        for (const char* theirs : {"ears.ini", "ears.csv", "ears.json", "feed.xml", "ears.css", "index.html"}) {
            made.erase(theirs);
            expected.erase(theirs);
        }
        if (c.status != RUN_DONE) {
            EXPECT_EQ(site.contents(), before);
            continue;
        }
        EXPECT_EQ(made, expected);
        EXPECT_EQ(site.open_descriptors(), 0);
    }
}

// One line per run, not per item: the last says what was published; a
// terminal gets a progress line rewritten in place, at most every
// PROGRESS_EVERY_MS, and cleared before the last; --verbose names the
// items, --quiet says nothing but problems.
TEST(ears_site, the_console_reports_rather_than_narrates) {
    const std::string published = "Published 1 page of 5 ears, ears_dir.txt, index.html, feed.xml, ears.csv, "
                                  "ears.json and ears.css in .; 0 old pages removed, 7 pictures added\n";
    struct console_case {
        const char* what;
        console_voice voice;
        bool terminal;
        bool unreadable;
        std::string err;
    };
    const std::string progress = "\rReading items: 1 of 5, 1 ear\rReading items: 4 of 5, 4 ears";
    const auto cleared_after = [](const std::string& line) { return "\r" + std::string(line.size(), ' ') + "\r"; };
    const std::string cleared = cleared_after("Reading items: 4 of 5, 4 ears");
    const console_case cases[] = {
        {"a file or pipe", console_voice::report, false, false, published},
        {"a terminal", console_voice::report, true, false, progress + cleared + published},
        {"verbose", console_voice::report_items, false, false,
         "ear000.itm\near001.itm\near002.itm\near003.itm\near004.itm\n" + published},
        {"quiet", console_voice::problems_only, true, false, ""},
        {"a problem, said once as it happens", console_voice::report, false, true,
         "\near002.itm could not be read\nNothing published: the run failed; the site in . is as it was\n"},
        {"a problem at a terminal clears the line first", console_voice::report, true, true,
         "\rReading items: 1 of 5, 1 ear" + std::string("\r") + std::string(28, ' ') +
             "\r\near002.itm could not be read\n\rReading items: 4 of 5, 3 ears" +
             cleared_after("Reading items: 4 of 5, 3 ears") +
             "Nothing published: the run failed; the site in . is as it was\n"},
        {"quiet, with a problem", console_voice::problems_only, false, true,
         "\near002.itm could not be read\nNothing published: the run failed; the site in . is as it was\n"},
    };
    for (const console_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        add_ears(sys, 5);
        sys.add_file("ears.ini", PAGES_ONLY);
        sys.terminal = c.terminal;
        if (c.unreadable) sys.fail({call_kind::read, "ear002.itm", 0, ears_test::ERROR_IO});
        // Each item takes 40 ms: the line is rewritten every third item.
        sys.before_open = [&](const std::string& name) {
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".itm") == 0) sys.clock_ms += 40;
        };
        site_options options;
        options.voice = c.voice;
        EXPECT_EQ(run_site(sys, options), c.unreadable ? RUN_FAILED : RUN_DONE);
        EXPECT_EQ(sys.err, c.err);
        EXPECT_EQ(sys.out, "");
    }
}

// A dry run makes everything, says what a run would publish, and leaves
// the folder byte for byte; a run then does just that.
TEST(ears_site, a_dry_run_says_what_a_run_does_and_touches_nothing) {
    memory_system sys;
    add_ears(sys, 201);
    sys.add_file("ears.ini", SETTINGS + "summary = no\nper_page = 150\n");
    sys.add_file("ears_zek1.htm", "old 1");
    sys.add_file("ears_all_3.htm", "old view");
    sys.add_file("feed.xml", "old feed");
    sys.add_file("ears_zek3.htm", "old 3");
    sys.add_file("lu.jpg", "mine");
    const auto before = sys.contents();
    site_options dry;
    dry.dry_run = true;
    EXPECT_EQ(run_site(sys, dry), RUN_DONE);
    EXPECT_EQ(sys.contents(), before);
    const std::string no_feed = "No feed made: a feed needs the site's own address, and ears.ini gives no site_url\n";
    std::string views;
    for (const char* view : {"unknown", "plates", "rogues", "warriors", "sorcerers"}) views += "  new ears_" + std::string(view) + "_1.htm\n";
    for (const char* view : {"level", "newest", "name", "all"}) {
        views += "  new ears_" + std::string(view) + "_2.htm\n  new ears_" + std::string(view) + "_1.htm\n";
    }
    EXPECT_EQ(sys.err, no_feed + "A run would publish in .:\n"
                       "  new BACKGROUND.jpg\n  new sor_ear.gif\n  new war_ear.gif\n  new rog_ear.gif\n"
                       "  new pla_ear.gif\n  new unk_ear.gif\n" + views +
                       "  new ears_zek2.htm\n  replaced ears_zek1.htm\n  new ears_dir.txt\n"
                       "  new ears.csv\n  new ears.json\n  new ears.css\n  new index.html\n"
                       "  removed ears_zek3.htm\n  removed ears_all_3.htm\n  removed feed.xml\n"
                       "Nothing published: a dry run; the site in . is as it was\n");
    sys.err.clear();
    EXPECT_EQ(run_site(sys, {}), RUN_DONE);
    EXPECT_EQ(sys.err, no_feed + "Published 2 pages of 201 ears, 9 views, ears_dir.txt, index.html, ears.csv, "
                       "ears.json and ears.css in .; 2 old pages removed, 6 pictures added\n");
    for (const char* gone : {"ears_zek3.htm", "ears_all_3.htm", "feed.xml"}) EXPECT_FALSE(sys.has(gone)) << gone;
}

// A dry run writes nothing and takes no lock: what a killed run left stays
// for the next real run, byte for byte, hidden names too; and a real run
// started while a dry run is part way publishes, untouched by it.
TEST(ears_site, a_dry_run_takes_no_lock_and_leaves_what_a_killed_run_left) {
    memory_system sys;
    add_ears(sys, 3);
    sys.add_file("ears.ini", SETTINGS + "summary = no\n");
    sys.add_file("ears_zek1.htm", "old 1");
    for (const char* left : {".ears-ears_zek1.htm", ".ears-was-ears_zek1.htm", ".ears-being-published.htm"})
        sys.add_file(left, "left by a killed run");
    sys.add_file(".ears-lock", "");
    const auto before = sys.contents();
    site_options dry;
    dry.dry_run = true;
    EXPECT_EQ(run_site(sys, dry), RUN_DONE) << sys.err;
    EXPECT_EQ(sys.contents(), before);
    EXPECT_EQ(sys.calls_of(call_kind::lock), 0);
    EXPECT_EQ(sys.calls_of(call_kind::open_output), 0);
    EXPECT_EQ(sys.calls_of(call_kind::remove_file), 0);
    EXPECT_EQ(sys.calls_of(call_kind::rename), 0);

    // A real run in the middle of a dry one.
    bool started = false;
    int real = -1;
    std::map<std::string, std::string> published;
    sys.between_calls = [&] {
        if (started || sys.calls_of(call_kind::read) < 2) return;
        started = true;
        real = run_site(sys, {});
        published = sys.contents();
    };
    EXPECT_EQ(run_site(sys, dry), RUN_DONE) << sys.err;
    sys.between_calls = nullptr;
    EXPECT_EQ(real, RUN_DONE) << sys.err;
    EXPECT_EQ(sys.contents(), published);
    EXPECT_FALSE(sys.has(".ears-ears_zek1.htm"));
    EXPECT_FALSE(sys.has(".ears-lock"));
    EXPECT_NE(sys.at("ears_zek1.htm").content, "old 1");
}

// The command line, read as GNU programs read theirs; without ears.ini
// there is no site to make, and nothing is touched.
TEST(ears_command, reads_its_command_line_as_gnu_programs_do) {
    struct command_case {
        std::vector<const char*> args;
        bool settings;
        int status;
        std::string out_starts;
        std::string err;
    };
    const std::string no_settings =
        "ears site: no ears.ini here\n"
        "Run it in the folder of your item files, beside an ears.ini that names your site's\n"
        "folder (output = FOLDER) and its owner; see ears.ini(5).\n";
    const command_case cases[] = {
        {{"ears", "--help"}, false, 0, "Usage: ears COMMAND [OPTION]...\n", ""},
        {{"ears", "--version"}, false, 0, "ears 1.0.0\n", ""},
        {{"ears", "site", "--help"}, false, 0, "Usage: ears site [OPTION]...\n", ""},
        {{"ears", "site", "--version"}, false, 0, "ears 1.0.0\n", ""},
        {{"ears"}, true, 2, "", "ears: missing command\nTry 'ears --help' for more information.\n"},
        {{"ears", "sight"}, true, 2, "", "ears: unknown command 'sight'\nTry 'ears --help' for more information.\n"},
        {{"ears", "--site"}, true, 2, "", "ears: unrecognized option '--site'\nTry 'ears --help' for more information.\n"},
        {{"ears", "site", "--dryrun"}, true, 2, "",
         "ears site: unrecognized option '--dryrun'\nTry 'ears site --help' for more information.\n"},
        {{"ears", "site", "www"}, true, 2, "",
         "ears site: extra operand 'www'\nTry 'ears site --help' for more information.\n"},
        {{"ears", "site", "-v", "--quiet"}, true, 2, "",
         "ears site: --verbose and --quiet exclude each other\nTry 'ears site --help' for more information.\n"},
        {{"ears", "site"}, false, 2, "", no_settings},
        {{"ears", "site", "--dry-run"}, false, 2, "", no_settings},
        {{"ears", "serve", "--help"}, false, 0, "Usage: ears serve [OPTION]...\n", ""},
        {{"ears", "serve", "--port", "65536"}, true, 2, "",
         "ears serve: '65536' is no port from 0 to 65535\nTry 'ears serve --help' for more information.\n"},
        {{"ears", "serve", "--port=8o8o"}, true, 2, "",
         "ears serve: '8o8o' is no port from 0 to 65535\nTry 'ears serve --help' for more information.\n"},
        {{"ears", "serve", "--port"}, true, 2, "",
         "ears serve: option '--port' needs a port\nTry 'ears serve --help' for more information.\n"},
        // Without a preview program, nothing is made.
        {{"ears", "serve"}, true, 2, "",
         "ears serve: this build serves no preview (it was built without cpp-httplib);\n"
         "publish with 'ears site' and open the site's folder with any web server.\n"},
    };
    for (const command_case& c : cases) {
        std::string line;
        for (const char* a : c.args) line += std::string(a) + " ";
        SCOPED_TRACE(line + (c.settings ? "(with ears.ini)" : ""));
        memory_system sys;
        add_ears(sys, 1);
        if (c.settings) sys.add_file("ears.ini", SETTINGS);
        const auto before = sys.contents();
        EXPECT_EQ(run_ears(sys, static_cast<int>(c.args.size()), c.args.data()), c.status);
        EXPECT_EQ(sys.out.compare(0, c.out_starts.size(), c.out_starts), 0) << sys.out;
        EXPECT_EQ(c.out_starts.empty(), sys.out.empty());
        EXPECT_EQ(sys.err, c.err);
        EXPECT_EQ(sys.contents(), before);
        EXPECT_EQ(sys.calls_of(call_kind::open_output), 0);
    }
}

}  // namespace
}  // namespace ears
