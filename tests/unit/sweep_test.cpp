// Every call of a run fails once: for each program, over a collection with
// an old output, ears, a non-ear, an empty item, an item whose block ends in
// CR and, for earpages, a page break, the run is done once cleanly and then
// once for each call of the file system, that call failing in each way that
// fits its kind, which the clean run's log of calls tells. The faults are
// placed as any test places them. Whatever fails, no ear may go missing in
// silence, and no run fails without saying why.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/publication.h"
#include "render/page_text.h"
#include "core/settings.h"
#include "expected_output.h"
#include "earlist/listing.h"
#include "memory_system.h"
#include "earpages/pages.h"
#include "ears/site_command.h"

namespace ears {
namespace {

using ears_test::BRAKK;
using ears_test::SLY;
using ears_test::call_kind;
using ears_test::fault;
using ears_test::item_bytes;
using ears_test::memory_system;
using ears_test::node_kind;

struct swept_program {
    const char* name;
    int (*run)(system_interface&);
    void (*fill)(memory_system&);
    std::set<std::string> outputs;
    // With settings the site is published whole or not at all: a run that
    // failed before its first rename leaves every published name as it was.
    bool publishes = false;
};

void fill_common(memory_system& sys) {
    sys.add_file("notes.txt", "not an item");
    sys.add_file("non_ear.itm", item_bytes({"Sword", 20, 9, false}));
    sys.add_file("empty.itm", "");
    // The block ends in CR: one more byte is read to settle it.
    sys.add_file("cr_last.itm", item_bytes({"Crane", 19, 5, true}).substr(0, 511) + "\r\n");
    sys.input = "\n";
}

void fill_listing(memory_system& sys) {
    sys.add_file("ears_dir.txt", "OLD LISTING\r\n");
    sys.add_file("a.itm", BRAKK.bytes());
    fill_common(sys);
    sys.add_file("b.itm", SLY.bytes());
}

void fill_pages(memory_system& sys) {
    sys.add_file("ears_zek1.htm", "OLD PAGE\r\n");
    for (int i = 1; i < DEFAULT_PER_PAGE; ++i) {
        sys.add_file("ear" + std::to_string(i) + ".itm", item_bytes({"E", 21, 1, true}));
    }
    fill_common(sys);  // the 200th ear, then the page break before the next item
    sys.add_file("last.itm", item_bytes({"Last", 20, 2, true}));
}

// The same with the owner's settings: the listing's summary; the pages'
// deferred break, summary, the removal of a page of an earlier run and the
// pictures put beside them.
void fill_listing_site(memory_system& sys) {
    fill_listing(sys);
    sys.add_file("ears.ini", "counter =\n");
}

void fill_pages_site(memory_system& sys) {
    fill_pages(sys);
    sys.add_file("ears.ini", "counter =\n");
    sys.add_file("ears_zek3.htm", "OLD PAGE 3\r\n");
}

// The whole site of ears site: pages of a site that shrinks, its views,
// feed and data, over the same items.
void fill_whole_site(memory_system& sys) {
    fill_pages(sys);
    sys.add_file("ears.ini", "counter =\nsite_url = https://example.org/\n");
    sys.add_file("ears_zek3.htm", "OLD PAGE 3\r\n");
    sys.add_file("ears_all_3.htm", "OLD VIEW\r\n");
}

int run_whole_site(system_interface& sys) { return run_site(sys, {}); }

// Every name the site run may make or change: each file of the site, its
// part and its kept old file.
std::set<std::string> whole_site_outputs() {
    std::set<std::string> names = {"ears_zek1.htm", "ears_zek2.htm", "ears_zek3.htm", "ears_dir.txt", "index.html",
                                   "feed.xml", "ears.csv", "ears.json", "ears.css", "BACKGROUND.jpg", "lu.jpg",
                                   "ears_all_3.htm"};
    for (const char* picture : {"sor_ear.gif", "war_ear.gif", "rog_ear.gif", "pla_ear.gif", "unk_ear.gif"})
        names.insert(picture);
    for (const char* view : {"all", "name", "newest", "level", "sorcerers", "warriors", "rogues", "plates", "unknown"}) {
        for (int page = 1; page <= 2; ++page) names.insert("ears_" + std::string(view) + "_" + std::to_string(page) + ".htm");
    }
    std::set<std::string> all = names;
    all.insert(".ears-being-published.htm");
    all.insert(".ears-lock");
    for (const std::string& name : names) {
        all.insert(".ears-" + name);
        all.insert(".ears-was-" + name);
    }
    return all;
}

void PrintTo(const swept_program& p, std::ostream* os) { *os << p.name; }

const swept_program PROGRAMS[] = {
    {"earlist", run_listing, fill_listing, {"ears_dir.txt"}},
    {"earpages", run_pages, fill_pages, {"ears_zek1.htm", "ears_zek2.htm"}},
    // A part may stay where its removal failed: the next run removes it.
    // So may an old file kept aside during the commit, once the commit is
    // whole, and the lock file, which the next run takes.
    {"earlist_with_settings", run_listing, fill_listing_site,
     {"ears_dir.txt", ".earlist-ears_dir.txt", ".earlist-was-ears_dir.txt", ".ears-lock"}, true},
    {"earpages_with_settings", run_pages, fill_pages_site,
     {"ears_zek1.htm", "ears_zek2.htm", "ears_zek3.htm", "BACKGROUND.jpg", "lu.jpg", "sor_ear.gif",
      "war_ear.gif", "rog_ear.gif", ".earpages-BACKGROUND.jpg", ".earpages-lu.jpg",
      ".earpages-sor_ear.gif", ".earpages-war_ear.gif", ".earpages-rog_ear.gif",
      ".earpages-ears_zek1.htm", ".earpages-ears_zek2.htm", ".earpages-was-ears_zek1.htm",
      ".earpages-being-published.htm",
      ".earpages-was-ears_zek3.htm", ".ears-lock"},
     true},
    {"ears_site", run_whole_site, fill_whole_site, whole_site_outputs(), true},
};

std::map<std::string, std::string> contents(const memory_system& sys) { return sys.contents(); }

std::set<std::string> lines_of(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
}

// What is wrong with a run whose call `call` failed, measured against the
// clean run; empty when nothing is.
std::string check_faulty_run(const swept_program& p, const memory_system& clean,
                             const std::map<std::string, std::string>& initial,
                             const std::map<std::string, std::string>& before,
                             const memory_system& sys, bool ok) {
    if (sys.faults.front().fired == 0) return "the sweep's call was never made";
    if (sys.open_descriptors() != 0) return "a descriptor was left open";
    const auto after = contents(sys);
    bool outputs_same = true;
    for (const std::string& output : p.outputs) {
        // A hidden name of the run's own (a part, an old file kept, the
        // stand-in, the lock file) that could not be removed after a whole
        // commit: said, and the next run removes it.
        if (output[0] == '.') {
            const bool stayed = after.count(output) != 0 && before.count(output) == 0;
            if (stayed && sys.err.find("\n" + output + " could not be removed\n") == std::string::npos)
                return output + " stayed, unsaid";
            continue;
        }
        const auto a = before.find(output);
        const auto b = after.find(output);
        // So may a page that left the site, as its stand-in, said.
        if (b != after.end() && b->second.find(STAND_IN_PAGE) != std::string::npos &&
            sys.err.find("\n" + output + " could not be removed\n") != std::string::npos)
            continue;
        if ((a == before.end()) != (b == after.end()) || (a != before.end() && a->second != b->second))
            outputs_same = false;
    }
    for (const auto& [name, content] : after) {
        if (p.outputs.count(name) != 0) continue;
        const auto a = before.find(name);
        if (a == before.end() || a->second != content) return name + " changed";
    }
    for (const auto& [name, content] : before) {
        if (p.outputs.count(name) == 0 && after.count(name) == 0) return name + " was removed";
    }
    if (ok && !outputs_same) return "exit status 0, but the outputs differ from the clean run's";
    // "As it was" is said only of a folder that is, byte for byte, hidden
    // names too.
    if (sys.err.find(" is as it was\n") != std::string::npos) {
        for (const auto& [name, content] : after) {
            const auto a = initial.find(name);
            if (a == initial.end() || a->second != content) return "as it was, it says, but " + name + " is not";
        }
        for (const auto& [name, content] : initial) {
            if (after.count(name) == 0) return "as it was, it says, but " + name + " is gone";
        }
    }
    const auto& log = sys.call_log();
    // A run that fails, even in the middle of its commit, puts back every
    // name it had published.
    if (p.publishes && !ok) {
        for (const std::string& output : p.outputs) {
            if (output[0] == '.') continue;
            const auto a = initial.find(output);
            const auto b = after.find(output);
            if ((a == initial.end()) != (b == after.end()) || (a != initial.end() && a->second != b->second))
                return output + " changed, though the run failed and published nothing";
        }
        const bool began = std::find(log.begin(), log.end(), call_kind::open_output) != log.end();
        if (began && sys.err.find("Nothing published: ") == std::string::npos)
            return "the run failed, and does not say that nothing was published:\n" + sys.err;
    }
    // A run that fails must say why: some line of standard error that the
    // clean run did not print.
    if (!ok) {
        const std::set<std::string> clean_lines = lines_of(clean.err);
        bool says_why = false;
        for (const std::string& line : lines_of(sys.err)) {
            if (!line.empty() && clean_lines.count(line) == 0) says_why = true;
        }
        if (!says_why) return "exit status 1, and standard error does not say why:\n" + sys.err;
    }
    return "";
}

class sweep_test : public ::testing::TestWithParam<swept_program> {};

// The ways a call of this kind can fail: every call with an I/O error;
// an open also with no descriptors left; a write also on a full disk, and
// by storing half of what it was asked.
std::vector<fault> ways_to_fail(call_kind kind, int call) {
    const auto at = [call](int error) {
        fault f;
        f.nth = call;
        f.error = error;
        return f;
    };
    std::vector<fault> ways = {at(ears_test::ERROR_IO)};
    if (kind == call_kind::open_for_reading || kind == call_kind::open_output)
        ways.push_back(at(ears_test::ERROR_TOO_MANY_OPEN));
    if (kind == call_kind::write) {
        ways.push_back(at(ears_test::ERROR_NO_SPACE));
        fault half = at(ears_test::ERROR_IO);
        half.stores_half = true;
        ways.push_back(half);
    }
    return ways;
}

TEST_P(sweep_test, every_call_fails_once_and_nothing_is_lost_in_silence) {
    const swept_program& p = GetParam();
    const auto fill = [&p](memory_system& sys) {
        p.fill(sys);
        // A close that fails must be seen: the bytes it would have written are lost.
        sys.failed_close_loses_writes = true;
    };
    memory_system collection;
    fill(collection);
    memory_system clean;
    fill(clean);
    ASSERT_EQ(p.run(clean), RUN_DONE) << clean.err;
    ASSERT_EQ(clean.open_descriptors(), 0);
    const std::vector<call_kind> calls = clean.call_log();
    ASSERT_FALSE(calls.empty());
    const auto clean_contents = contents(clean);
    const auto initial_contents = contents(collection);

    int runs = 0;
    int faults_that_showed = 0;
    for (int call = 1; call <= static_cast<int>(calls.size()); ++call) {
        const call_kind kind = calls[static_cast<std::size_t>(call - 1)];
        for (const fault& way : ways_to_fail(kind, call)) {
            memory_system sys;
            fill(sys);
            sys.fail(way);
            const bool ok = p.run(sys) == RUN_DONE;
            ++runs;
            if (!ok) ++faults_that_showed;
            const std::string problem = check_faulty_run(p, clean, initial_contents, clean_contents, sys, ok);
            ASSERT_EQ(problem, "") << "call " << call << " of " << calls.size() << " (kind "
                                   << static_cast<int>(kind) << "), failing with error "
                                   << way.error << (way.stores_half ? ", half stored" : "");
        }
    }
    // Most calls matter: a sweep whose faults never showed would test nothing.
    EXPECT_GT(faults_that_showed, runs / 2);
}

INSTANTIATE_TEST_SUITE_P(both_programs, sweep_test, ::testing::ValuesIn(PROGRAMS),
                         [](const ::testing::TestParamInfo<swept_program>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
}  // namespace ears
