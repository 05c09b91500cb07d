// `ears site`, the real program: the site it publishes is the one earpages
// and earlist make with the same settings, byte for byte but for the date
// stamps; a dry run leaves the folder as it was; at a terminal one progress
// line is rewritten in place and cleared before the last line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#endif

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace ears_test {
namespace {

using ears_site_test = temp_dir_test;

// A folder's files and their bytes, the date stamps (which differ from run
// to run) as one word; each stamp is first checked to be of its run.
std::map<std::string, std::string> site_of(const std::string& folder, const run_result& result) {
    static const std::regex stamp("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string bytes = read_file(entry.path().string());
        for (std::sregex_iterator it(bytes.begin(), bytes.end(), stamp), end; it != end; ++it)
            expect_stamp_in_run(it->str() + "\n", result);
        files[entry.path().filename().string()] = std::regex_replace(bytes, stamp, "STAMP");
    }
    return files;
}

// `ears site` with `more` arguments, run in `folder`.
run_result run_site(const std::string& folder, const std::vector<std::string>& more = {}) {
    run_options args;
    args.args = {"site"};
    args.args.insert(args.args.end(), more.begin(), more.end());
    return run(program::ears, folder, args);
}

void copy_sample(const std::string& to, const std::string& extra_settings) {
    std::filesystem::copy(std::string(EARS_SOURCE_DIR) + "/sample", to, std::filesystem::copy_options::recursive);
    write_file(to + "/ears.ini", read_file(to + "/ears.ini") + "output = www\n" + extra_settings);
    std::filesystem::create_directory(to + "/www");
}

TEST_F(ears_site_test, publishes_what_earpages_and_earlist_make) {
    const std::string mine = root + "/mine", classic = root + "/classic";
    copy_sample(mine, "views = no\n");
    copy_sample(classic, "views = no\nindex = yes\n");
    for (const std::string& folder : {mine, classic}) write_file(folder + "/www/ears_zek2.htm", "OLD PAGE 2\r\n");
    const run_result site = run_site(mine);
    EXPECT_EQ(site.status, 0);
    EXPECT_EQ(site.out, "");
    EXPECT_EQ(site.err, "No feed made: a feed needs the site's own address, and ears.ini gives no site_url\n"
                        "Published 1 page of 7 ears, ears_dir.txt, index.html, ears.csv, ears.json and ears.css in www; "
                        "1 old page removed, 7 pictures added\n");
    const run_result pages = run(program::earpages, classic);
    const run_result listing = run(program::earlist, classic);
    EXPECT_EQ(pages.status, 0);
    EXPECT_EQ(listing.status, 0);
    // The stamps of the two runs, each a second of one of them.
    run_result both = pages;
    both.finished = listing.finished;
    std::map<std::string, std::string> made = site_of(mine + "/www", site);
    // The data and the site's look are the site's alone; its way in links
    // that look.
    EXPECT_EQ(made.erase("ears.csv") + made.erase("ears.json") + made.erase("ears.css"), 3u);
    std::map<std::string, std::string> classic_made = site_of(classic + "/www", both);
    EXPECT_EQ(made.erase("index.html") + classic_made.erase("index.html"), 2u);
    EXPECT_EQ(made, classic_made);
}

TEST_F(ears_site_test, a_dry_run_leaves_the_folder_as_it_was) {
    const std::string mine = root + "/mine";
    copy_sample(mine, "views = no\nsite_url = http://example.org\n");
    write_file(mine + "/www/ears_zek1.htm", "OLD PAGE\r\n");
    write_file(mine + "/www/lu.jpg", "MINE");
    const run_result dry = run_site(mine, {"--dry-run"});
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.err, "A run would publish in www:\n  new www/BACKGROUND.jpg\n  new www/sor_ear.gif\n"
                       "  new www/war_ear.gif\n  new www/rog_ear.gif\n  new www/pla_ear.gif\n  new www/unk_ear.gif\n"
                       "  replaced www/ears_zek1.htm\n  new www/ears_dir.txt\n  new www/ears.csv\n"
                       "  new www/ears.json\n  new www/ears.css\n  new www/index.html\n  new www/feed.xml\n"
                       "Nothing published: a dry run; the site in www is as it was\n");
    std::map<std::string, std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(mine + "/www"))
        left[entry.path().filename().string()] = read_file(entry.path().string());
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"ears_zek1.htm", "OLD PAGE\r\n"}, {"lu.jpg", "MINE"}}));
}

TEST_F(ears_site_test, without_ears_ini_it_says_what_it_needs) {
    put("a.itm", BRAKK.bytes());
    const run_result result = run_site(dir);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ears site: no ears.ini here\n"
                          "Run it in the folder of your item files, beside an ears.ini that names your site's\n"
                          "folder (output = FOLDER) and its owner; see ears.ini(5).\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

// The site each collection of a table makes, byte for byte as recorded
// but for the date stamps: one digest of its files per collection, taken
// from the site as a run made it when the table was last recorded.
// Whatever the run does faster (items read ahead, rows in reused rooms),
// it may not change a byte; a change of the site's own is meant, and the
// table taken again. The items' times are set, and the run's zone is UTC, so that the
// dates a site shows are the same on every machine.
TEST_F(ears_site_test, every_collection_makes_the_site_it_always_made) {
    struct collection_case {
        const char* what;
        int ears;
        bool hostile;  // ears of every class, names that try to be markup
        const char* settings;
        const char* digest;
    };
    const collection_case cases[] = {
        {"one ear", 1, false, "order = name\n", "8f53c2325a92ffe4"},
        {"a page and one more, no views", 201, true, "order = name\nviews = no\n", "a09a584f93e677ee"},
        {"by the time collected, with views", 450, true, "order = collected\nviews = yes\n", "04cb08fb00b9b4e3"},
        {"by name, a page of 50, no summary", 333, true,
         "order = name\nsummary = no\nper_page = 50\nviews = yes\n", "9d9252bf8f5210ca"},
    };
    for (const collection_case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = root + "/" + std::to_string(&c - cases);
        std::filesystem::create_directories(folder + "/site");
        std::vector<std::pair<std::string, std::string>> items;
        for (int i = 0; i < c.ears; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "ear%05d.itm", i);
            items.emplace_back(name, generated_ear(i).bytes());
        }
        if (c.hostile) {
            for (const auto& [name, fixture] : CLASSES_AND_HOSTILE_NAMES) items.emplace_back(name, fixture.bytes());
            items.emplace_back("empty.itm", "");
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::string file = folder + "/" + items[i].first;
            write_file(file, items[i].second);
            // A collection gathered over a year, an ear every few hours.
            const timespec times[2] = {{0, UTIME_OMIT}, {1767225600 + static_cast<time_t>(i) * 12345, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        }
        write_file(folder + "/notes.txt", "not an item\n");
        write_file(folder + "/ears.ini", std::string("owner = Vexa\noutput = site\n"
                                                     "site_url = https://example.org/~vexa/ears/\n") +
                                             c.settings);
        run_options options;
        options.args = {"site"};
        options.env = {"TZ=UTC"};
        const run_result result = run(program::ears, folder, options);
        EXPECT_EQ(result.status, 0) << result.err;
        // FNV-1a over each file's name and bytes, in the order of names.
        std::uint64_t digest = 14695981039346656037ull;
        for (const auto& [name, bytes] : site_of(folder + "/site", result)) {
            for (const std::string& part : {name, std::string(1, '\0'), bytes, std::string(1, '\0')}) {
                for (const char byte : part) digest = (digest ^ static_cast<unsigned char>(byte)) * 1099511628211ull;
            }
        }
        char shown[17];
        std::snprintf(shown, sizeof shown, "%016llx", static_cast<unsigned long long>(digest));
        EXPECT_EQ(std::string(shown), c.digest);
    }
}

// A rerun replaces only what changed: over an unchanged collection every
// name keeps its file (its inode, its bytes, its time), and the last line
// counts them; with one ear added, collected last, only the files that
// show it are replaced: the last page, the listing, the data and the
// feed. A dry run says which names a run would leave as they are.
TEST_F(ears_site_test, a_rerun_replaces_only_what_changed) {
    for (int i = 0; i < 450; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "ear%03d.itm", i);
        put(name, generated_ear(i).bytes());
        const timespec times[2] = {{0, UTIME_OMIT}, {1767225600 + static_cast<time_t>(i) * 600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
    }
    put("ears.ini", "owner = Vexa\noutput = site\norder = collected\nviews = no\n"
                    "site_url = https://example.org/~vexa/ears/\n");
    ASSERT_EQ(::mkdir(path("site").c_str(), 0755), 0);
    struct file_state {
        ino_t inode;
        timespec modified;
        std::string bytes;
        bool operator==(const file_state& o) const {
            return inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
                   modified.tv_nsec == o.modified.tv_nsec && bytes == o.bytes;
        }
    };
    const auto state = [&] {
        std::map<std::string, file_state> files;
        for (const auto& entry : std::filesystem::directory_iterator(path("site"))) {
            struct stat st {};
            EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
            files[entry.path().filename().string()] = {st.st_ino, st.st_mtim, read_file(entry.path().string())};
        }
        return files;
    };
    ASSERT_EQ(run_site(dir).status, 0);
    const std::map<std::string, file_state> first = state();
    // A second later, so that a file made anew would show it.
    ::sleep(1);
    const run_result dry = run_site(dir, {"--dry-run"});
    std::string unchanged;
    for (const char* name : {"ears_zek3.htm", "ears_zek2.htm", "ears_zek1.htm", "ears_dir.txt", "ears.csv",
                             "ears.json", "ears.css", "index.html", "feed.xml"})
        unchanged += "  unchanged site/" + std::string(name) + "\n";
    EXPECT_EQ(dry.err, "A run would publish in site:\n" + unchanged +
                           "Nothing published: a dry run; the site in site is as it was\n");
    const run_result again = run_site(dir);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "Published 3 pages of 450 ears, ears_dir.txt, index.html, feed.xml, ears.csv, ears.json "
                         "and ears.css in site; 0 old pages removed, 0 pictures added, 9 files unchanged\n");
    EXPECT_TRUE(state() == first);

    put("new.itm", item_bytes({"Newcomer", 21, 60, true}));
    const run_result added = run_site(dir);
    EXPECT_EQ(added.status, 0);
    EXPECT_NE(added.err.find(", 4 files unchanged\n"), std::string::npos) << added.err;
    const std::map<std::string, file_state> after = state();
    ASSERT_EQ(after.size(), first.size());
    for (const auto& [name, was] : first) {
        SCOPED_TRACE(name);
        const bool shows_it = name == "ears_zek3.htm" || name == "ears_dir.txt" || name == "ears.csv" ||
                              name == "ears.json" || name == "feed.xml";
        EXPECT_EQ(after.at(name) == was, !shows_it);
    }
}

// The feed, read by a real feed parser, and the collection as data, read
// by real JSON and CSV readers: the feed holds the 50 newest ears, newest
// first, with ids that stay from run to run; ears.json and ears.csv hold
// the listing's ears, field by field, and their dates are those of the
// files, the same under Wine.
TEST_F(ears_site_test, the_feed_and_the_data_read_right_in_real_parsers) {
    const std::string python = "/usr/bin/python3";
    run_options check;
    check.command = {python, "-c", "import feedparser, json, csv"};
    if (!file_exists(python) || run(program::ears, dir, check).status != 0)
        EARS_SKIP("needs Debian's python3 with python3-feedparser");
    // 60 ears, each a day older than the one before, one with a hostile name.
    const long day = 86400, newest = 1797206400;  // 2026-12-14 00:00 UTC
    for (int i = 0; i < 60; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "e%02d.itm", i);
        const std::string player = i == 7 ? "A<&>\"b, c\"" : i == 8 ? "M\xFC" "ller" : "P" + std::to_string(i);
        put(name, item_bytes({player, static_cast<unsigned char>(19 + i % 5), static_cast<unsigned char>(i), true}));
        const timespec times[2] = {{newest - (i * 37 % 60) * day + 3600, 0}, {newest - (i * 37 % 60) * day + 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
    }
    put("ears.ini", "owner = Vexa\norder = name\nsite_url = https://example.org/~vexa/ears\n");
    ASSERT_EQ(run_site(dir).status, 0);
    const std::string first_feed = read_file(path("feed.xml"));
    ASSERT_EQ(run_site(dir).status, 0);
    const std::string script = R"(
import csv, feedparser, json, sys
folder = sys.argv[1]
feed = feedparser.parse(open(folder + '/feed.xml', 'rb').read())
first = feedparser.parse(sys.argv[2].encode('utf-8'))
problems = []
if feed.bozo: problems.append('feed: ' + str(feed.bozo_exception))
if feed.version != 'atom10': problems.append('feed version ' + feed.version)
if len(feed.entries) != 50: problems.append('feed entries %d' % len(feed.entries))
if [e.id for e in feed.entries] != [e.id for e in first.entries]: problems.append('ids differ between runs')
if len(set(e.id for e in feed.entries)) != 50: problems.append('ids not unique')
dates = [e.updated for e in feed.entries]
if dates != sorted(dates, reverse=True): problems.append('feed not newest first')
for e in feed.entries:
    if not e.link.startswith('https://example.org/~vexa/ears/ears_newest_'): problems.append('link ' + e.link)
listing = []
for line in open(folder + '/ears_dir.txt', encoding='utf-8-sig', newline='').read().split('\r\n'):
    cells = line.split('\t')
    if len(cells) == 4 and cells[0].isdigit():
        listing.append((cells[0], cells[1], cells[3]))
data = json.load(open(folder + '/ears.json', encoding='utf-8'))
rows = list(csv.DictReader(open(folder + '/ears.csv', encoding='utf-8', newline='')))
if len(data) != 60 or len(rows) != 60 or len(listing) != 60: problems.append('counts %d %d %d' % (len(data), len(rows), len(listing)))
for d, r, l in zip(data, rows, listing):
    if {k: str(v) for k, v in d.items()} != r: problems.append('json and csv differ: %r %r' % (d, r))
    if str(d['number']) != l[0] or d['file'] != l[1]: problems.append('not the listing: %r %r' % (d, l))
    if not l[2].startswith(d['name']) or not l[2].rstrip().endswith(d['class'].ljust(10) + str(d['level'])):
        problems.append('not the listing line: %r %r' % (d, l))
by_file = {d['file']: d['collected'] for d in data}
for i in range(60):
    import datetime
    want = datetime.datetime.fromtimestamp(1797206400 - (i * 37 % 60) * 86400 + 3600, datetime.timezone.utc).strftime('%Y-%m-%d')
    if by_file['e%02d.itm' % i] != want: problems.append('date of e%02d: %s, not %s' % (i, by_file['e%02d.itm' % i], want))
if data[7]['name'] != 'A<&>"b, c"' or data[8]['name'] != 'M\u00fcller': problems.append('names %r %r' % (data[7]['name'], data[8]['name']))
print('\n'.join(problems) if problems else 'OK')
)";
    run_options parse;
    parse.command = {python, "-c", script, dir, first_feed};
    const run_result parsed = run(program::ears, dir, parse);
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, "OK\n") << parsed.err;
}

// Whatever a player's name or the owner's holds (controls, DEL, C1, the
// noncharacters U+FFFE and U+FFFF), the feed is XML 1.0 that a strict
// parser reads, and no page or view of the site holds a control byte.
TEST_F(ears_site_test, every_name_reaches_the_feed_and_the_pages_as_readable_text) {
    const std::string python = "/usr/bin/python3";
    run_options check;
    check.command = {python, "-c", "import xml.dom.minidom"};
    if (!file_exists(python) || run(program::ears, dir, check).status != 0) EARS_SKIP("needs Debian's python3");
    const char* names[] = {"a\x01" "b\x1F" "c", "d\x7F" "e\xC2\x85" "f", "g\xEF\xBF\xBE" "h\xEF\xBF\xBF" "i",
                           "j\tk", "<&>\"", "\x9F\x81x"};
    int i = 0;
    for (const char* name : names) put("n" + std::to_string(i++) + ".itm", item_bytes({name, 20, 10, true}));
    put("ears.ini", "owner = Vexa\xEF\xBF\xBE\xEF\xBF\xBF\nsite_url = https://example.org/e/\nper_page = 2\n");
    const run_result made = run_site(dir);
    ASSERT_EQ(made.status, 0) << made.err;
    run_options parse;
    parse.command = {python, "-c",
                     "import sys, xml.dom.minidom\n"
                     "d = xml.dom.minidom.parse(sys.argv[1])\n"
                     "print(len(d.getElementsByTagName('entry')))\n",
                     path("feed.xml")};
    const run_result parsed = run(program::ears, dir, parse);
    EXPECT_EQ(parsed.status, 0) << parsed.err;
    EXPECT_EQ(parsed.out, "6\n") << parsed.err;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.size() < 4 || (name.compare(name.size() - 4, 4, ".htm") != 0 && name != "index.html")) continue;
        SCOPED_TRACE(name);
        const std::string bytes = read_file(entry.path().string());
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            const bool c0 = byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
            const bool c1 = byte == 0xC2 && at + 1 < bytes.size() && static_cast<unsigned char>(bytes[at + 1]) >= 0x80 &&
                            static_cast<unsigned char>(bytes[at + 1]) <= 0x9F;
            const bool nonchar = bytes.compare(at, 3, "\xEF\xBF\xBE") == 0 || bytes.compare(at, 3, "\xEF\xBF\xBF") == 0;
            ASSERT_FALSE(c0 || c1 || nonchar || byte == 0x7F) << "at byte " << at;
        }
    }
}

#ifndef _WIN32
using ears_site_posix_test = posix_only_test<ears_site_test>;

// At a terminal: the progress line, rewritten in place and cleared, then
// the last line; the items themselves are not named.
TEST_F(ears_site_posix_test, at_a_terminal_one_line_shows_the_progress) {
    const std::string mine = root + "/mine";
    copy_sample(mine, "views = no\nsite_url = http://example.org\n");
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::chdir(mine.c_str()) != 0) ::_exit(127);
        const std::string program = program_path(program::ears);
        ::execl(program.c_str(), program.c_str(), "site", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    char buffer[4096];
    // The test's own bound on the wait: 600 polls of 100 ms.
    for (int polls = 0; polls < 600; ++polls) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n <= 0) break;  // the program has ended, and the terminal with it
        seen.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(terminal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << seen;
    const std::string progress = "\rReading items: 1 of 9, 1 ear";
    EXPECT_EQ(seen.find(progress), 0u) << seen;
    const std::string last = "Published 1 page of 7 ears, ears_dir.txt, index.html, feed.xml, ears.csv, ears.json and ears.css "
                             "in www; 0 old pages removed, 7 pictures added\r\n";
    ASSERT_GE(seen.size(), last.size());
    EXPECT_EQ(seen.substr(seen.size() - last.size()), last);
    // Cleared: spaces over the last progress line, then the line's start.
    const std::size_t cleared = seen.rfind("\r", seen.size() - last.size() - 1);
    ASSERT_NE(cleared, std::string::npos);
    EXPECT_EQ(seen.find_first_not_of(' ', seen.rfind("\r", cleared - 1) + 1), cleared);
    EXPECT_EQ(seen.find("brakk.itm"), std::string::npos);
}
#endif

}  // namespace
}  // namespace ears_test
