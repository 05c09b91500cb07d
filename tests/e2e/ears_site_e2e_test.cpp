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

#include <filesystem>
#include <map>
#include <regex>
#include <string>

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
    run_options args;
    args.args = {"site"};
    const run_result site = run(program::ears, mine, args);
    EXPECT_EQ(site.status, 0);
    EXPECT_EQ(site.out, "");
    EXPECT_EQ(site.err, "No feed made: a feed needs the site's own address, and ears.ini gives no site_url\n"
                        "Published 1 page of 7 ears, ears_dir.txt, index.html, ears.csv and ears.json in www; "
                        "1 old page removed, 7 pictures added\n");
    const run_result pages = run(program::earpages, classic);
    const run_result listing = run(program::earlist, classic);
    EXPECT_EQ(pages.status, 0);
    EXPECT_EQ(listing.status, 0);
    std::map<std::string, std::string> made = site_of(mine + "/www", site);
    EXPECT_EQ(made.erase("ears.csv") + made.erase("ears.json"), 2u);
    EXPECT_EQ(made, site_of(classic + "/www", pages));
}

TEST_F(ears_site_test, a_dry_run_leaves_the_folder_as_it_was) {
    const std::string mine = root + "/mine";
    copy_sample(mine, "views = no\nsite_url = http://example.org\n");
    write_file(mine + "/www/ears_zek1.htm", "OLD PAGE\r\n");
    write_file(mine + "/www/lu.jpg", "MINE");
    run_options args;
    args.args = {"site", "--dry-run"};
    const run_result dry = run(program::ears, mine, args);
    EXPECT_EQ(dry.status, 0);
    EXPECT_EQ(dry.err, "A run would publish in www:\n  new www/BACKGROUND.jpg\n  new www/sor_ear.gif\n"
                       "  new www/war_ear.gif\n  new www/rog_ear.gif\n  new www/pla_ear.gif\n  new www/unk_ear.gif\n"
                       "  replaced www/ears_zek1.htm\n  new www/ears_dir.txt\n  new www/index.html\n"
                       "  new www/feed.xml\n  new www/ears.csv\n  new www/ears.json\n"
                       "Nothing published: a dry run; the site in www is as it was\n");
    std::map<std::string, std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(mine + "/www"))
        left[entry.path().filename().string()] = read_file(entry.path().string());
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"ears_zek1.htm", "OLD PAGE\r\n"}, {"lu.jpg", "MINE"}}));
}

TEST_F(ears_site_test, without_ears_ini_it_says_what_it_needs) {
    put("a.itm", BRAKK.bytes());
    run_options args;
    args.args = {"site"};
    const run_result result = run(program::ears, dir, args);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "ears site: no ears.ini here\n"
                          "Run it in the folder of your item files, beside an ears.ini that names your site's\n"
                          "folder (output = FOLDER) and its owner; see ears.ini(5).\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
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
    const std::string last = "Published 1 page of 7 ears, ears_dir.txt, index.html, feed.xml, ears.csv and ears.json "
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
