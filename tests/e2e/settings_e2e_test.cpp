// The owner's settings file, ears.ini, with the real programs: a good one
// makes the outputs the owner's own, a bad one stops the run before
// anything is touched.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace ears_test {
namespace {

using settings_test = temp_dir_test;

TEST_F(settings_test, owner_settings_make_the_outputs_their_own) {
    put("a.itm", BRAKK.bytes());
    put("ears.ini", "# my collection\r\nowner = Vexa\r\nservice = Shardlands & Co\r\ncounter =\r\n");
    const run_result listed = run(program::earlist, dir);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "Working on a.itm\nListed 1 item in ears_dir.txt\n");
    const std::string listing = read_file(path("ears_dir.txt"));
    const std::string stamp = listing_stamp_of(listing, listed);
    EXPECT_EQ(listing, BYTE_ORDER_MARK + crlf("Vexa's Trophyroll\n"
                            "This is the complete list of ears that Vexa has\n"
                            "collected on Shardlands & Co\nLast updated on " + stamp + RULE +
                            "\nNumber\tFilename:\t\tName:\t\t  Class:    Level:\n" +
                            listing_line(1, "a.itm", BRAKK) +
                            listing_summary("1 ear: 1 Warrior", "Highest level: 37, Brakk")));

    const run_result paged = run(program::earpages, dir);
    EXPECT_EQ(paged.status, 0);
    expect_page(read_file(path("ears_zek1.htm")),
                settings_page_header(
                    1, "\t<TITLE>Vexa's Trophyroll</TITLE>\n"
                       "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" "
                       "TEXT=\"#C0C0C0\">\n<H2>Vexa's Trophyroll</H2>\n"
                       "<H4>This is the complete list of ears that Vexa</H4>\n"
                       "<H4>has collected on Shardlands &amp; Co</H4>\n") +
                    page_row(1, BRAKK) +
                    footer_with_summary(page_footer_without_counter(1, false), "1 ear: 1 Warrior",
                                        "Highest level: 37, Brakk", chart({{"Warrior", 1}}, {{"31-40", 1}})),
                paged);
}

TEST_F(settings_test, bad_settings_file_stops_the_run_and_touches_nothing) {
    put("a.itm", BRAKK.bytes());
    put("ears.ini", "owner = Vexa\nower = typo\n");
    put("ears_dir.txt", "OLD LISTING\r\n");
    put("ears_zek1.htm", "OLD PAGE\r\n");
    for (const program which : {program::earlist, program::earpages}) {
        SCOPED_TRACE(which == program::earlist ? "earlist" : "earpages");
        run_options options;
        options.input = "\n";
        const run_result result = run(which, dir, options);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "\nears.ini:2: unknown key \"ower\"\n");
        EXPECT_EQ(read_file(path("ears_dir.txt")), "OLD LISTING\r\n");
        EXPECT_EQ(read_file(path("ears_zek1.htm")), "OLD PAGE\r\n");
        EXPECT_FALSE(file_exists(path("ears_zek2.htm")));
    }
}

// A directory named ears.ini is no settings file: the same message on
// every system.
TEST_F(settings_test, directory_named_ears_ini_is_not_a_regular_file) {
    put("a.itm", BRAKK.bytes());
    ASSERT_EQ(::mkdir(path("ears.ini").c_str(), 0755), 0);
    for (const program which : {program::earlist, program::earpages}) {
        SCOPED_TRACE(which == program::earlist ? "earlist" : "earpages");
        const run_result result = run(which, dir);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err,
                  "\nears.ini: not a regular file (or a link to a file of another owner)\n");
        EXPECT_FALSE(file_exists(path("ears_dir.txt")));
        EXPECT_FALSE(file_exists(path("ears_zek1.htm")));
    }
}

// Sets the entry's own modification time (a link's, not its file's).
void set_time(const std::string& path, long seconds, long nanoseconds) {
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

constexpr long BASE_TIME = 1700000000;

// The listing's lines for items named after their files, in `order`.
std::string lines_in(const std::vector<std::string>& order) {
    std::string lines;
    int number = 1;
    for (const std::string& name : order) {
        lines += listing_line(number++, name, name.substr(0, name.size() - 4), "Warrior", 37);
    }
    return lines;
}

// The items are taken in the order ears.ini names: by name (A-Z as a-z,
// so _x.itm comes before the letters), or by their times, oldest first, to
// the nanosecond. The same bytes on Linux and, under Wine, on Windows.
TEST_F(settings_test, items_are_taken_in_the_chosen_order) {
    struct item {
        std::string name;
        long seconds;
        long nanoseconds;
    };
    const std::vector<item> items = {
        {"m.itm", 5, 0}, {"Bb.itm", 2, 0}, {"a.itm", 4, 0}, {"_x.itm", 3, 200}, {"c.itm", 3, 100}};
    for (const item& i : items) {
        put(i.name, item_bytes({i.name.substr(0, i.name.size() - 4), 20, 37, true}));
        set_time(path(i.name), BASE_TIME + i.seconds, i.nanoseconds);
    }
    struct order_case {
        const char* ini;
        std::vector<std::string> order;
    };
    const order_case cases[] = {
        {"order = name\nsummary = no\n", {"_x.itm", "a.itm", "Bb.itm", "c.itm", "m.itm"}},
        {"order = collected\nsummary = no\n", {"Bb.itm", "c.itm", "_x.itm", "a.itm", "m.itm"}},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(c.ini);
        put("ears.ini", c.ini);
        const run_result result = run(program::earlist, dir);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err, visits(c.order) + "Listed 5 items in ears_dir.txt\n");
        expect_settings_listing(read_file(path("ears_dir.txt")), lines_in(c.order), result);
        ASSERT_EQ(::unlink(path("ears_dir.txt").c_str()), 0);
    }
}

using settings_posix_test = posix_only_test<settings_test>;

// A link counts by its own time, not by that of the file it leads to.
TEST_F(settings_posix_test, a_link_is_collected_when_the_link_was_made) {
    put("l.dat", item_bytes({"l", 20, 37, true}));
    ASSERT_EQ(::symlink("l.dat", path("l.itm").c_str()), 0);
    put("a.itm", item_bytes({"a", 20, 37, true}));
    set_time(path("l.dat"), BASE_TIME + 9, 0);
    set_time(path("l.itm"), BASE_TIME + 1, 0);
    set_time(path("a.itm"), BASE_TIME + 5, 0);
    put("ears.ini", "order = collected\nsummary = no\n");
    const run_result result = run(program::earlist, dir);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, visits({"l.itm", "a.itm"}) + "Listed 2 items in ears_dir.txt\n");
    expect_settings_listing(read_file(path("ears_dir.txt")), lines_in({"l.itm", "a.itm"}), result);
}

// The owner's stylesheet (style = FILE) is read as ears.ini is: a regular
// file beside it, published as the site's ears.css byte for byte; one that
// is missing, a folder, a link to another owner's file or a name elsewhere
// is a bad settings file, and the run stops with nothing touched.
TEST_F(settings_posix_test, the_owners_stylesheet_is_published_or_the_run_stops_untouched) {
    EARS_REQUIRE_ROOT("a link owned by another user is made with lchown");
    put("a.itm", item_bytes({"a", 20, 37, true}));
    write_file(root + "/theirs.css", "body { color: red; }\n");
    const std::string not_regular = "\"style\" file \"mine.css\" is not a regular file (or a link to a file of another owner)";
    struct style_case {
        const char* what;
        std::function<void()> make;
        const char* value;
        int status;
        std::string said;  // the settings' message, or nothing
    };
    const style_case cases[] = {
        {"a file beside ears.ini", [&] { put("mine.css", "/* mine */\r\nbody { color: #FFFFFF; }\n"); }, "mine.css",
         0, ""},
        {"missing", [] {}, "mine.css", 2, "\"style\" file \"mine.css\" does not exist"},
        {"a folder", [&] { ASSERT_EQ(::mkdir(path("mine.css").c_str(), 0755), 0); }, "mine.css", 2, not_regular},
        {"a link to another owner's file",
         [&] {
             ASSERT_EQ(::symlink((root + "/theirs.css").c_str(), path("mine.css").c_str()), 0);
             ASSERT_EQ(::lchown(path("mine.css").c_str(), 65534, 65534), 0);
         },
         "mine.css", 2, not_regular},
        {"a name elsewhere", [] {}, "../theirs.css", 2, "\"style\" is not the name of a file beside ears.ini"},
    };
    for (const style_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path("www"));
        std::filesystem::remove_all(path("mine.css"));
        ASSERT_EQ(::mkdir(path("www").c_str(), 0755), 0);
        put("www/ears.css", "OLD LOOK\n");
        c.make();
        put("ears.ini", std::string("owner = Vexa\noutput = www\nstyle = ") + c.value + "\n");
        run_options options;
        options.args = {"site"};
        const run_result result = run(program::ears, dir, options);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.status == 0) {
            EXPECT_EQ(read_file(path("www/ears.css")), read_file(path("mine.css")));
            continue;
        }
        EXPECT_EQ(result.err, "\nears.ini:3: " + c.said + "\n");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path("www")), std::filesystem::directory_iterator()), 1);
        EXPECT_EQ(read_file(path("www/ears.css")), "OLD LOOK\n");
    }
}

}  // namespace
}  // namespace ears_test
