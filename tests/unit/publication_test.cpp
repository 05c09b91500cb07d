// The publication of a site, in memory: a commit whole or put back whole,
// one run at a time in a folder, only the programs' own parts cleared, the
// parts on the disk before their names, and a run that stops once nothing
// it does could be published.
#include "core/publication.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/output_file.h"
#include "core/run_state.h"
#include "earlist/listing.h"
#include "earpages/pages.h"
#include "ears/site_command.h"
#include "expected_output.h"
#include "generated_collection.h"
#include "memory_system.h"
#include "site/outputs.h"

namespace ears {
namespace {

using ears_test::BRAKK;
using ears_test::SLY;
using ears_test::call_kind;
using ears_test::item_bytes;
using ears_test::memory_system;
using ears_test::node_kind;

using ears_test::add_ears;

std::map<std::string, std::string> snapshot(const memory_system& sys) { return sys.contents(); }

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const std::string PUT_BACK = "Nothing published: the run failed; the site in . is as it was\n";

// An earlier site and the collection that is to replace it.
struct site_case {
    const char* what;
    int ears;                        // in the collection now
    std::vector<std::string> pages;  // the earlier site's pages
    bool index;                      // index = yes, over an earlier index.html
    bool pictures;                   // the earlier site has its pictures
};

const site_case SITES[] = {
    {"grows from 1 page to 3, its pictures missing", 401, {"ears_zek1.htm"}, false, false},
    {"grows from 2 pages to 3", 401, {"ears_zek1.htm", "ears_zek2.htm"}, false, true},
    {"shrinks from 3 pages to 2", 201, {"ears_zek1.htm", "ears_zek2.htm", "ears_zek3.htm"}, false, true},
    {"shrinks from 3 to 2 with index.html, its pictures missing", 201,
     {"ears_zek1.htm", "ears_zek2.htm", "ears_zek3.htm"}, true, false},
};

void fill_site(memory_system& sys, const site_case& c) {
    add_ears(sys, c.ears);
    sys.add_file("ears.ini", c.index ? "index = yes\n" : "summary = no\n");
    for (const std::string& page : c.pages) sys.add_file(page, "old " + page);
    if (c.index) sys.add_file("index.html", "old index");
    if (c.pictures) {
        for (const char* picture : {"BACKGROUND.jpg", "lu.jpg", "sor_ear.gif", "war_ear.gif", "rog_ear.gif",
                                    "pla_ear.gif", "unk_ear.gif"})
            sys.add_file(picture, "mine");
    }
    sys.input = "\n";
}

// Whatever step of the commit fails (a name kept, a part renamed, a page
// moved aside, the folder flushed), with second names or without, the
// folder ends byte for byte as it was, no part or kept file left, and the
// run says that nothing was published.
TEST(publication_commit, a_step_that_fails_puts_the_site_back_whole) {
    struct step_kind {
        const char* what;
        call_kind call;
        bool hard_links;
    };
    const step_kind kinds[] = {
        {"a rename", call_kind::rename, true},
        {"a second name", call_kind::link, true},
        {"a rename, without second names", call_kind::rename, false},
        {"the folder's flush", call_kind::sync, true},
    };
    for (const site_case& c : SITES) {
        for (const step_kind& kind : kinds) {
            SCOPED_TRACE(std::string(c.what) + ", " + kind.what);
            memory_system clean;
            fill_site(clean, c);
            clean.has_hard_links = kind.hard_links;
            ASSERT_EQ(run_pages(clean), RUN_DONE) << clean.err;
            // The folder's flush is the last; every other call of these
            // kinds is the commit's own.
            const int steps = kind.call == call_kind::sync ? 1 : clean.calls_of(kind.call);
            ASSERT_GT(steps, 0);
            for (int k = 1; k <= steps; ++k) {
                SCOPED_TRACE("step " + std::to_string(k));
                memory_system sys;
                fill_site(sys, c);
                sys.has_hard_links = kind.hard_links;
                const auto before = snapshot(sys);
                if (kind.call == call_kind::sync) sys.fail({call_kind::sync, ".", 1, ears_test::ERROR_IO});
                else sys.fail({kind.call, "", k, ears_test::ERROR_IO});
                EXPECT_EQ(run_pages(sys), RUN_FAILED);
                EXPECT_EQ(snapshot(sys), before);
                EXPECT_TRUE(ends_with(sys.err, PUT_BACK)) << sys.err;
                EXPECT_EQ(sys.err.find(" pages of "), std::string::npos);
                EXPECT_EQ(sys.open_descriptors(), 0);
            }
        }
    }
}

// The names a page of the folder links to or shows, its own folder's only.
std::vector<std::string> local_links(const std::string& page) {
    std::vector<std::string> names;
    for (const std::string attribute : {"HREF=\"", "href=\"", "SRC=\"", "src=\""}) {
        for (std::size_t at = page.find(attribute); at != std::string::npos; at = page.find(attribute, at + 1)) {
            const std::size_t start = at + attribute.size();
            std::string name = page.substr(start, page.find('"', start) - start);
            name = name.substr(0, name.find('#'));
            if (!name.empty() && name.find_first_of(":/") == std::string::npos) names.push_back(name);
        }
    }
    return names;
}

// What a visitor could meet between two calls of a run: a published page
// (not a part) that links to a name the folder does not have.
std::string link_to_nothing(const memory_system& sys) {
    const std::map<std::string, std::string> folder = sys.contents();
    for (const auto& [name, content] : folder) {
        if (name[0] == '.' || name.find('/') != std::string::npos) continue;
        if (name.size() < 4 || (name.compare(name.size() - 4, 4, ".htm") != 0 && name != "index.html")) continue;
        for (const std::string& link : local_links(content)) {
            if (folder.count(link) == 0) return name + " links to " + link + ", which is not there";
        }
    }
    return "";
}

// Whether a site grows or shrinks by several pages, and whoever looks at
// the folder between any two calls of the run (or finds it as a run killed
// there left it), every page there links only to names that are there:
// old pages leave as new ones come, and come back as the new ones go when
// the commit fails at its last step; with second names, and where the file
// system has none but can exchange two names.
TEST(publication_commit, no_page_ever_links_to_a_name_that_is_not_there) {
    struct change_case {
        const char* what;
        int ears_before;
        int ears_now;
    };
    const change_case changes[] = {
        {"a first site of 3 pages", 0, 3},
        {"grows from 1 page to 4", 1, 4},
        {"shrinks from 4 pages to 1", 4, 1},
        {"shrinks from 5 pages to 2", 5, 2},
        {"stays at 3 pages", 3, 3},
    };
    struct program_case {
        const char* what;
        const char* earlier_settings;
        const char* settings;
        int (*run)(system_interface&);
    };
    const auto site = [](system_interface& sys) { return run_site(sys, {}); };
    const program_case programs[] = {
        {"earpages", "per_page = 1\nindex = yes\n", "per_page = 1\nindex = yes\n", run_pages},
        {"ears site", "per_page = 1\nsite_url = https://example.org/ears/\n",
         "per_page = 1\nsite_url = https://example.org/ears/\n", site},
        {"ears site, its first feed", "per_page = 1\n", "per_page = 1\nsite_url = https://example.org/ears/\n",
         site},
    };
    for (const bool hard_links : {true, false}) {
    for (const program_case& p : programs) {
        for (const change_case& c : changes) {
          for (const bool put_back : {false, true}) {
            SCOPED_TRACE(std::string(p.what) + ", " + c.what + (put_back ? ", put back" : "") +
                         (hard_links ? "" : ", no second names"));
            memory_system earlier;
            add_ears(earlier, c.ears_before);
            earlier.add_file("ears.ini", p.earlier_settings);
            earlier.input = "\n";
            ASSERT_EQ(p.run(earlier), RUN_DONE) << earlier.err;

            memory_system sys;
            add_ears(sys, c.ears_now);
            for (const auto& [name, kind_and_content] : earlier.contents()) {
                if (name.find(".itm") == std::string::npos && name[0] != '/')
                    sys.add_file(name, earlier.at(name).content);
            }
            sys.add_file("ears.ini", p.settings);
            sys.has_hard_links = hard_links;
            sys.input = "\n";
            // The folder's names flushed is the commit's last step.
            if (put_back) sys.fail({call_kind::sync, ".", 1, ears_test::ERROR_IO});
            std::string seen;
            sys.between_calls = [&] {
                if (seen.empty()) seen = link_to_nothing(sys);
            };
            EXPECT_EQ(p.run(sys), put_back ? RUN_FAILED : RUN_DONE) << sys.err;
            sys.between_calls = nullptr;
            EXPECT_EQ(seen, "");
            EXPECT_EQ(link_to_nothing(sys), "");
          }
        }
    }
    }
}

// Whatever file system the folder is on (second names or none, a rename
// that never replaces or none, an exchange of two names or none), a commit
// that fails at any call and then again at any later call of its put-back
// says only what is true: "as it was" of a folder that is, byte for byte,
// hidden names too; otherwise each name it left is said, and the site's
// own names are as they were unless the run said which hold its files.
TEST(publication_commit, a_failed_put_back_says_only_what_is_true) {
    struct file_system_case {
        const char* what;
        bool hard_links, no_replace, exchange;
    };
    const file_system_case file_systems[] = {
        {"second names", true, true, true},
        {"no rename that never replaces", true, false, true},
        {"no second names", false, true, true},
        {"neither second names nor a rename that never replaces", false, false, true},
        {"no second names, no exchange", false, true, false},
    };
    // Sites of one ear a page, that grow and shrink.
    const site_case sites[] = {
        {"grows from 1 page to 3", 3, {"ears_zek1.htm"}, true, true},
        {"shrinks from 4 pages to 2", 2, {"ears_zek1.htm", "ears_zek2.htm", "ears_zek3.htm", "ears_zek4.htm"}, true,
         true},
    };
    for (const file_system_case& f : file_systems) {
        for (const site_case& c : sites) {
            SCOPED_TRACE(std::string(f.what) + ", " + c.what);
            const auto fill = [&](memory_system& sys) {
                fill_site(sys, c);
                sys.add_file("ears.ini", "index = yes\nper_page = 1\n");
                sys.has_hard_links = f.hard_links;
                sys.has_rename_no_replace = f.no_replace;
                sys.has_exchange = f.exchange;
            };
            memory_system clean;
            fill(clean);
            ASSERT_EQ(run_pages(clean), RUN_DONE) << clean.err;
            const std::vector<call_kind>& log = clean.call_log();
            // The commit begins when the parts are flushed.
            const auto first_sync = std::find(log.begin(), log.end(), call_kind::sync);
            ASSERT_NE(first_sync, log.end());
            const int commit_start = static_cast<int>(first_sync - log.begin()) + 1;
            const int calls = static_cast<int>(log.size());
            for (int first = commit_start; first <= calls; ++first) {
                for (int second = first + 1; second <= calls + 40; ++second) {
                    memory_system sys;
                    fill(sys);
                    const auto before = snapshot(sys);
                    ears_test::fault a;
                    a.nth = first;
                    ears_test::fault b;
                    b.nth = second;
                    sys.fail(a).fail(b);
                    if (run_pages(sys) == RUN_DONE) continue;
                    SCOPED_TRACE("calls " + std::to_string(first) + " and " + std::to_string(second) + ":\n" + sys.err);
                    ASSERT_EQ(sys.open_descriptors(), 0);
                    const auto after = snapshot(sys);
                    const bool as_it_was = ends_with(sys.err, PUT_BACK);
                    const bool but_for = ends_with(sys.err, "is as it was but for the names said above\n");
                    const bool not_put_back = sys.err.find("could not be put back as it was") != std::string::npos;
                    ASSERT_TRUE(as_it_was || but_for || not_put_back);
                    if (as_it_was) {
                        ASSERT_EQ(after, before);
                        continue;
                    }
                    std::set<std::string> names;
                    for (const auto& entry : before) names.insert(entry.first);
                    for (const auto& entry : after) names.insert(entry.first);
                    for (const std::string& name : names) {
                        const auto was = before.find(name);
                        const auto is = after.find(name);
                        if (was != before.end() && is != after.end() && was->second == is->second) continue;
                        // Each name that differs was said.
                        ASSERT_NE(sys.err.find(name), std::string::npos) << name << " differs, unsaid";
                        if (!not_put_back) {
                            ASSERT_EQ(name[0], '.') << name << " differs";
                        }
                    }
                }
            }
        }
    }
}

// A commit that cannot be put back says which names hold the new run's
// files, and never that the site was published or that it is as it was.
TEST(publication_commit, a_put_back_that_fails_names_what_the_new_run_left) {
    memory_system sys;
    fill_site(sys, SITES[2]);
    // Page 3's stand-in cannot take its name after pages 2 and 1 were
    // replaced, and page 1's old file cannot take its name back.
    sys.fail({call_kind::rename, "ears_zek3.htm", 1, ears_test::ERROR_IO});
    sys.fail({call_kind::rename, "ears_zek1.htm", 2, ears_test::ERROR_IO});
    EXPECT_EQ(run_pages(sys), RUN_FAILED);
    EXPECT_TRUE(ends_with(sys.err, "\nears_zek3.htm could not be removed\n" + ears_test::errno_in_words(5) +
                                   "\nThe site in . could not be put back as it was:\n"
                                   "ears_zek1.htm holds this run's file, its old one kept as "
                                   ".earpages-ears_zek1.htm\n"))
        << sys.err;
    EXPECT_EQ(sys.err.find("Nothing published"), std::string::npos);
    EXPECT_EQ(sys.at("ears_zek2.htm").content, "old ears_zek2.htm");
    EXPECT_EQ(sys.at("ears_zek3.htm").content, "old ears_zek3.htm");
    EXPECT_NE(sys.at("ears_zek1.htm").content.find("P0"), std::string::npos);
}

// A kept old file that cannot be dropped once the commit is whole is said;
// the site is published, and the next run removes what was kept.
TEST(publication_commit, a_kept_file_that_cannot_be_dropped_goes_with_the_next_run) {
    // The old page is kept under the part's name, which it took in exchange.
    memory_system sys;
    fill_site(sys, SITES[1]);
    sys.fail({call_kind::remove_file, ".earpages-ears_zek1.htm", 1, ears_test::ERROR_IO});
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    EXPECT_NE(sys.err.find("\n.earpages-ears_zek1.htm could not be removed\n" + ears_test::errno_in_words(5) + "3 pages of 401 ears"),
              std::string::npos)
        << sys.err;
    EXPECT_EQ(sys.at(".earpages-ears_zek1.htm").content, "old ears_zek1.htm");
    sys.input = "\n";
    EXPECT_EQ(run_pages(sys), RUN_DONE);
    EXPECT_FALSE(sys.has(".earpages-ears_zek1.htm"));
}

// Every part is on the disk before the first name is given: in one call
// for the whole file system where there is one, else each part by itself;
// and the folder's names once the last is given.
TEST(publication_commit, every_part_reaches_the_disk_before_its_name) {
    for (const bool whole_file_system : {true, false}) {
        SCOPED_TRACE(whole_file_system ? "one call for the file system" : "each part by itself");
        memory_system sys;
        fill_site(sys, SITES[3]);
        sys.has_file_system_sync = whole_file_system;
        ASSERT_EQ(run_pages(sys), RUN_DONE) << sys.err;
        std::vector<std::string> expected = {".earpages-ears_zek1.htm", ".earpages-ears_zek2.htm",
                                             ".earpages-index.html",    ".earpages-BACKGROUND.jpg",
                                             ".earpages-lu.jpg",        ".earpages-sor_ear.gif",
                                             ".earpages-war_ear.gif",   ".earpages-rog_ear.gif",
                                             ".earpages-pla_ear.gif",   ".earpages-unk_ear.gif"};
        if (whole_file_system) expected = {"(file system)"};
        // The stand-in of page 3 while it leaves the site, before it has a name.
        expected.push_back(".earpages-being-published.htm");
        expected.push_back(".");
        std::vector<std::string> synced = sys.synced;
        std::sort(synced.begin(), synced.end() - 1);
        std::sort(expected.begin(), expected.end() - 1);
        EXPECT_EQ(synced, expected);
        const auto& log = sys.call_log();
        const auto first_rename = std::find(log.begin(), log.end(), call_kind::rename);
        const auto last_rename = std::find(log.rbegin(), log.rend(), call_kind::rename).base();
        const auto last_sync = std::find(log.rbegin(), log.rend(), call_kind::sync).base();
        EXPECT_EQ(std::count(first_rename, log.end(), call_kind::sync), 2);
        EXPECT_GT(last_sync, last_rename);
    }
}

// While a run holds the folder, a second run of either program waits a
// few seconds, saying so, then ends having touched nothing; the first
// then completes whole.
TEST(publication_lock, a_second_run_touches_nothing_and_the_first_completes) {
    for (const bool second_is_listing : {false, true}) {
        SCOPED_TRACE(second_is_listing ? "earlist while earpages publishes" : "earpages twice");
        memory_system sys;
        fill_site(sys, SITES[0]);
        int second_status = -1;
        std::string second_err;
        std::map<std::string, std::string> before_second, after_second;
        std::int64_t waited = 0;
        sys.on_wait = [&] {
            if (second_status != -1) return;
            second_status = 0;
            before_second = snapshot(sys);
            const std::size_t err_at = sys.err.size();
            const std::int64_t clock_at = sys.clock_ms;
            second_status = second_is_listing ? run_listing(sys) : run_pages(sys);
            waited = sys.clock_ms - clock_at;
            second_err = sys.err.substr(err_at);
            after_second = snapshot(sys);
        };
        EXPECT_EQ(run_pages(sys), RUN_DONE) << sys.err;
        EXPECT_EQ(second_status, RUN_FAILED);
        EXPECT_EQ(second_err, "Waiting for another run publishing into .\n"
                              "Nothing published: another run is publishing there; the site in . is as it was\n");
        EXPECT_EQ(after_second, before_second);
        EXPECT_GE(waited, PUBLICATION_WAIT_MS);
        EXPECT_LT(waited, PUBLICATION_WAIT_MS + 2 * PUBLICATION_RETRY_MS);
        EXPECT_TRUE(ends_with(sys.err, "3 pages of 401 ears in .; 0 old pages removed, 7 pictures added\n"));
        EXPECT_FALSE(sys.locked("."));
        EXPECT_EQ(sys.open_descriptors(), 0);
    }
}

// A lock let go while the second run waits lets it run.
TEST(publication_lock, a_lock_let_go_in_time_lets_the_next_run_in) {
    memory_system sys;
    add_ears(sys, 1);
    sys.add_file("ears.ini", "summary = no\n");
    const sys_result held = sys.lock_folder(CURRENT_FOLDER);
    ASSERT_TRUE(held.ok());
    sys.on_pause = [&](int) {
        if (sys.clock_ms >= 1000) (void)sys.close(static_cast<int>(held.value()));
    };
    EXPECT_EQ(run_pages(sys), RUN_DONE) << sys.err;
    EXPECT_EQ(sys.err.find("Waiting for another run publishing into .\n"), 0u);
    EXPECT_TRUE(sys.has("ears_zek1.htm"));
}

// A lock file that is not the collector's own (another user's, one with a
// second name) is said at once and never waited for; the run touches
// nothing, and the file stays.
TEST(publication_lock, a_lock_file_of_someone_else_is_said_not_waited_on) {
    struct lock_case {
        const char* what;
        unsigned owner;
        unsigned mode;
        bool second_name;
        std::string err;
    };
    const std::string said = "\n.ears-lock is another user's, or no lock file: remove it to publish there\n"
                             "Nothing published: the run failed; the site in . is as it was\n";
    const lock_case cases[] = {
        {"another user's, that only they may write", 1000, 0644, false,
         "\n. could not be locked\n" + ears_test::errno_in_words(13) + "Nothing published: the run failed; the site in . is as it was\n"},
        {"another user's, that anyone may write", 1000, 0666, false, said},
        {"the collector's, with a second name", 0, 0600, true, said},
    };
    for (const lock_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        add_ears(sys, 1);
        sys.add_file("ears.ini", "summary = no\n");
        ears_test::node theirs;
        theirs.owner = c.owner;
        theirs.mode = c.mode;
        sys.add_node(".ears-lock", theirs);
        if (c.second_name) sys.add_hard_link("elsewhere", ".ears-lock");
        const auto before = snapshot(sys);
        EXPECT_EQ(run_pages(sys), RUN_FAILED);
        EXPECT_EQ(sys.err, c.err);
        EXPECT_EQ(sys.pauses, 0);
        EXPECT_EQ(snapshot(sys), before);
    }
}

// Under the lock, only names of the exact shapes the programs make are
// taken for parts a killed run left: the collector's own names stay,
// whoever owns them.
TEST(publication_parts, only_the_programs_own_shapes_are_cleared) {
    enum class which { pages, listing, site };
    struct parts_case {
        const char* name;
        which program;
        bool removed;
    };
    const parts_case cases[] = {
        {".earpages-ears_zek2.htm", which::pages, true},
        {".earpages-index.html", which::pages, true},
        {".earpages-lu.jpg", which::pages, true},
        {".earpages-was-ears_zek1.htm", which::pages, true},
        {".earpages-being-published.htm", which::pages, true},
        {".earpages-notes.txt", which::pages, false},
        {".earpages-x", which::pages, false},
        {".earpages-was-notes.txt", which::pages, false},
        {".earpages-ears_zek02.htm", which::pages, false},
        {".earpages-being-published.html", which::pages, false},
        {".earlist-ears_dir.txt", which::pages, false},
        {".earlist-ears_dir.txt", which::listing, true},
        {".earlist-was-ears_dir.txt", which::listing, true},
        {".earlist-notes.txt", which::listing, false},
        {".earpages-ears_zek2.htm", which::listing, false},
        {".ears-being-published.htm", which::site, true},
        {".ears-was-feed.xml", which::site, true},
        {".ears-ears_all_2.htm", which::site, true},
        {".ears-ears.json", which::site, true},
        {".ears-was-ears_warriors_1.htm", which::site, true},
        {".ears-ears_wizards_1.htm", which::site, false},
        {".ears-notes.txt", which::site, false},
        {".earpages-being-published.htm", which::site, false},
    };
    for (const parts_case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.program == which::pages     ? ", earpages"
                                            : c.program == which::listing ? ", earlist"
                                                                           : ", ears site"));
        memory_system sys;
        add_ears(sys, 1);
        sys.add_file("ears.ini", "summary = no\n");
        ears_test::node theirs;
        theirs.content = "the collector's";
        theirs.owner = 1000;
        sys.add_node(c.name, theirs);
        const int status = c.program == which::pages     ? run_pages(sys)
                           : c.program == which::listing ? run_listing(sys)
                                                         : run_site(sys, {});
        EXPECT_EQ(status, RUN_DONE) << sys.err;
        EXPECT_EQ(sys.has(c.name), !c.removed);
    }
}

// With settings a write that falls short ends the run at once: one message
// with the system's error number, no further item visited, and nothing
// published. (A part is written in pieces of PART_BUFFER_BYTES: enough
// ears that the first piece is written before the last item.)
TEST(publication_stop, a_part_that_cannot_be_written_ends_the_run) {
    for (const bool pages : {true, false}) {
        SCOPED_TRACE(pages ? "earpages" : "earlist");
        memory_system sys;
        add_ears(sys, 1500);
        sys.add_file("ears.ini", "summary = no\n");
        sys.add_file(pages ? "ears_zek1.htm" : "ears_dir.txt", "old");
        sys.input = "\n";
        sys.space_left = 4000;
        EXPECT_EQ(pages ? run_pages(sys) : run_listing(sys), RUN_FAILED);
        const std::string said = " could not be written\n" + ears_test::errno_in_words(28);
        const std::size_t at = sys.err.find(said);
        ASSERT_NE(at, std::string::npos) << sys.err;
        EXPECT_EQ(sys.err.find(said, at + 1), std::string::npos);
        EXPECT_EQ(sys.err.find("ear1499.itm"), std::string::npos);
        EXPECT_TRUE(ends_with(sys.err, PUT_BACK)) << sys.err;
        EXPECT_EQ(sys.at(pages ? "ears_zek1.htm" : "ears_dir.txt").content, "old");
        EXPECT_FALSE(sys.has(pages ? ".earpages-ears_zek1.htm" : ".earlist-ears_dir.txt"));
    }
}

// With settings and no item file, the listing, like the pages, publishes
// nothing and says so; an item that cannot be read lets the run visit
// the others, every such item named, and then publishes nothing.
TEST(publication_stop, the_two_halves_agree_on_what_is_published) {
    struct halves_case {
        const char* what;
        bool items;
        bool unreadable;
        int status;
        std::string visits;  // the end of the scan
        std::string end;     // after the pages' closing
    };
    const halves_case cases[] = {
        {"no item file", false, false, RUN_DONE, "",
         "Nothing published: no item files; the site in . is as it was\n"},
        {"two unreadable items", true, true, RUN_FAILED,
         "\near000.itm could not be read\near001.itm\near002.itm\n\near002.itm could not be read\n", PUT_BACK},
    };
    for (const halves_case& c : cases) {
        for (const bool pages : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (pages ? ", earpages" : ", earlist"));
            memory_system sys;
            if (c.items) add_ears(sys, 3);
            if (c.unreadable) {
                sys.fail({call_kind::read, "ear000.itm", 0, ears_test::ERROR_IO});
                sys.fail({call_kind::read, "ear002.itm", 0, ears_test::ERROR_IO});
            }
            sys.add_file("ears.ini", "summary = no\n");
            sys.add_file(pages ? "ears_zek1.htm" : "ears_dir.txt", "old");
            sys.input = "\n";
            EXPECT_EQ(pages ? run_pages(sys) : run_listing(sys), c.status);
            const std::string closing = pages && c.items ? "Closing ears_zek1.htm\n" : "";
            EXPECT_TRUE(ends_with(sys.err, c.visits + closing + c.end))
                << sys.err;
            EXPECT_EQ(sys.at(pages ? "ears_zek1.htm" : "ears_dir.txt").content, "old");
        }
    }
}

// An entry listed as a regular file is read only if the file opened is
// that entry, whatever it was swapped for since the listing: said as not
// there, never read.
TEST(publication_items, an_entry_swapped_after_its_listing_is_never_read) {
    struct swap_case {
        const char* what;
        std::function<void(memory_system&)> swap;
    };
    const swap_case cases[] = {
        {"a link to another item", [](memory_system& sys) { sys.add_link("a.itm", "b.dat"); }},
        {"a FIFO", [](memory_system& sys) { sys.add("a.itm", node_kind::fifo); }},
        {"a folder", [](memory_system& sys) { sys.add("a.itm", node_kind::directory); }},
        {"another file", [](memory_system& sys) { sys.add_file("a.itm", SLY.bytes()); }},
    };
    for (const swap_case& c : cases) {
        for (const bool settings : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (settings ? ", with settings" : ""));
            memory_system sys;
            sys.add_file("a.itm", BRAKK.bytes());
            sys.add_file("b.dat", SLY.bytes());
            if (settings) sys.add_file("ears.ini", "summary = no\n");
            bool swapped = false;
            sys.before_open = [&](const std::string& name) {
                if (name != "a.itm" || swapped) return;
                swapped = true;
                c.swap(sys);
            };
            EXPECT_EQ(run_listing(sys), RUN_DONE) << sys.err;
            EXPECT_EQ(sys.err.find("Working on a.itm\n\na.itm is not there\n"), 0u) << sys.err;
            EXPECT_EQ(sys.at("ears_dir.txt").content.find("Sly"), std::string::npos);
        }
    }
}

// A part its writer never finished (a fault of the run's own) would be
// published cut short: it is said, the run fails and the folder stays as
// it was.
TEST(publication_commit, a_part_never_finished_is_never_published) {
    memory_system sys;
    sys.add_file("ears_dir.txt", "old listing");
    const auto before = snapshot(sys);
    run_state run(sys);
    run.settings.from_file = true;
    run.publication.set_program(".earlist-", is_listing_output, {});
    ASSERT_TRUE(run.publication.begin(run, run.destination));
    output_target& part = run.open_output("ears_dir.txt", placement::entrance);
    output_unit unit;
    unit.add_text("cut short\n");
    ASSERT_TRUE(write_unit(run, part, unit));
    const publish_outcome outcome = run.publication.publish(run, true);
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(run.failed());
    EXPECT_EQ(sys.err, "\nears_dir.txt was not written to its end\n" + PUT_BACK);
    EXPECT_EQ(snapshot(sys), before);
}

}  // namespace
}  // namespace ears
