// The collector's site as one run of the real programs leaves it, with
// settings: the output folder, the pictures beside the pages, no page left
// from an earlier run or without a row, the summary, and a new owner's
// page without the example owner's texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace ears_test {
namespace {

using site_test = temp_dir_test;

std::string installed_picture(const std::string& name) {
    return read_file(std::string(EARS_SOURCE_DIR "/pictures/") + name);
}

// The heading of a page of `owner` alone: no date, as their file gives none.
std::string owner_alone_part(const std::string& owner) {
    return "\t<TITLE>" + owner + "'s Trophyroll</TITLE>\n"
           "</HEAD>\n<BODY BACKGROUND=\"BACKGROUND.jpg\" BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\">\n"
           "<H2>" + owner + "'s Trophyroll</H2>\n"
           "<H4>This is the complete list of ears that " + owner + "</H4>\n"
           "<H4>has collected on Emberfall Online</H4>\n";
}

// The listing and the pages go to the folder ears.ini names, relative or
// absolute, with the pictures the pages show that the folder lacks; the
// owner's own picture there keeps its bytes, and the item folder gets no
// output. `owner` alone leaves out the example owner's date and counter.
TEST_F(site_test, the_output_folder_gets_the_listing_the_pages_and_the_missing_pictures) {
    ASSERT_EQ(::mkdir(path("www").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/web").c_str(), 0755), 0);
    put("a.itm", BRAKK.bytes());
    struct folder_case {
        std::string value;  // as ears.ini gives it
        std::string folder;  // where the outputs must land
    };
    const folder_case cases[] = {{"www", path("www")}, {root + "/web", root + "/web"}};
    for (const folder_case& c : cases) {
        SCOPED_TRACE(c.value);
        put("ears.ini", "owner = Vexa\noutput = " + c.value + "\n");
        write_file(c.folder + "/lu.jpg", "MINE");
        const run_result listed = run(program::earlist, dir);
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(listed.err, "Working on a.itm\nListed 1 item in " + c.value + "/ears_dir.txt\n");
        const std::string listing = read_file(c.folder + "/ears_dir.txt");
        EXPECT_EQ(listing, BYTE_ORDER_MARK + crlf("Vexa's Trophyroll\nThis is the complete list of ears that Vexa has\n"
                                "collected on Emberfall Online\nLast updated on " +
                                listing_stamp_of(listing, listed) + RULE +
                                "\nNumber\tFilename:\t\tName:\t\t  Class:    Level:\n" +
                                listing_line(1, "a.itm", BRAKK) +
                                listing_summary("1 ear: 1 Warrior", "Highest level: 37, Brakk")));

        const run_result paged = run(program::earpages, dir);
        EXPECT_EQ(paged.status, 0);
        const std::string shown = c.value + "/";
        EXPECT_EQ(paged.err, PAGES_START + "Opening " + shown + "ears_zek1.htm\nWorking on a.itm\n"
                             "Closing " + shown + "ears_zek1.htm\nCopying " + shown +
                             "BACKGROUND.jpg\nCopying " + shown + "war_ear.gif\n1 page of 1 ear in " +
                             c.value + "; 0 old pages removed, 2 pictures added\n");
        expect_page(read_file(c.folder + "/ears_zek1.htm"),
                    settings_page_header(1, owner_alone_part("Vexa")) + page_row(1, BRAKK) +
                        footer_with_summary(page_footer_without_counter(1, false), "1 ear: 1 Warrior",
                                            "Highest level: 37, Brakk", chart({{"Warrior", 1}}, {{"31-40", 1}})),
                    paged);
        EXPECT_EQ(read_file(c.folder + "/BACKGROUND.jpg"), installed_picture("BACKGROUND.jpg"));
        EXPECT_EQ(read_file(c.folder + "/war_ear.gif"), installed_picture("war_ear.gif"));
        EXPECT_EQ(read_file(c.folder + "/lu.jpg"), "MINE");
        EXPECT_FALSE(file_exists(c.folder + "/sor_ear.gif"));
        EXPECT_FALSE(file_exists(path("ears_dir.txt")));
        EXPECT_FALSE(file_exists(path("ears_zek1.htm")));
    }
}

// The Windows README's first step, to the letter: the programs copied into
// the folder that holds the items, an ears.ini that names the site's
// folder, and the site whole after one run of each, pictures and all; the
// pictures come from inside earpages, which has none beside it.
TEST_F(site_test, programs_copied_beside_the_items_make_the_whole_site) {
    ASSERT_EQ(::mkdir((root + "/site").c_str(), 0755), 0);
    put("a.itm", BRAKK.bytes());
    put("b.itm", SLY.bytes());
    put("ears.ini", "owner = Vexa\noutput = " + root + "/site\n");
    const std::string suffix = under_wine() ? ".exe" : "";
    for (const program which : {program::earlist, program::earpages}) {
        const std::string copy = path(std::string(which == program::earlist ? "earlist" : "earpages") + suffix);
        write_file(copy, read_file(program_path(which)));
        ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);
        run_options options;
        options.program_name = copy;
        const run_result result = run(which, dir, options);
        EXPECT_EQ(result.status, 0) << result.err;
    }
    for (const char* name : {"ears_dir.txt", "ears_zek1.htm"}) EXPECT_TRUE(file_exists(root + "/site/" + name)) << name;
    for (const char* picture : {"BACKGROUND.jpg", "lu.jpg", "war_ear.gif", "rog_ear.gif"})
        EXPECT_EQ(read_file(root + "/site/" + picture), installed_picture(picture)) << picture;
    EXPECT_FALSE(file_exists(path("pictures")));
}

TEST_F(site_test, a_folder_that_is_not_there_stops_the_run_before_anything_is_touched) {
    put("a.itm", BRAKK.bytes());
    put("ears.ini", "output = nowhere\n");
    for (const program which : {program::earlist, program::earpages}) {
        SCOPED_TRACE(which == program::earlist ? "earlist" : "earpages");
        const run_result result = run(which, dir);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "\nears.ini:1: \"output\" folder \"nowhere\" does not exist\n");
        EXPECT_FALSE(file_exists(path("ears_dir.txt")));
        EXPECT_FALSE(file_exists(path("ears_zek1.htm")));
    }
}

// A folder spelled with ".." or "." is the one it names, on Windows as on
// Linux, with either slash: the pages and pictures go there.
TEST_F(site_test, a_folder_spelled_with_dots_is_the_one_it_names) {
    put("a.itm", BRAKK.bytes());
    ASSERT_EQ(::mkdir((root + "/site").c_str(), 0777), 0);
    struct spelling_case {
        const char* output;
        std::string folder;  // where the pages go
    };
    const spelling_case cases[] = {
        {"../site", root + "/site"},
        {"..\\site", root + "/site"},
        {"..", root},
        {".", dir},
        {"./../collection/.", dir},
    };
    for (const spelling_case& c : cases) {
        // A backslash separates names on Windows alone.
        if (std::string(c.output).find('\\') != std::string::npos && !under_wine()) continue;
        SCOPED_TRACE(c.output);
        put("ears.ini", std::string("output = ") + c.output + "\nsummary = no\ncounter =\n");
        const run_result result = run(program::earpages, dir);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(file_exists(c.folder + "/ears_zek1.htm"));
        EXPECT_TRUE(file_exists(c.folder + "/war_ear.gif"));
        std::filesystem::remove(c.folder + "/ears_zek1.htm");
    }
}

// After a run of two pages, the pages 3 and 7 of an earlier run are
// removed and said; a link among them is removed as itself.
TEST_F(site_test, pages_of_an_earlier_run_are_removed) {
    for (int i = 0; i < 201; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "e%03d.itm", i);
        put(name, item_bytes(generated_ear(i).item));
    }
    put("ears.ini", "order = name\nsummary = no\n");
    put("ears_zek7.htm", "OLD");
    put("ears_zek07.htm", "NOT A PAGE OF OURS");
    const bool links = !under_wine();
    const std::string target = root + "/kept.htm";
    if (links) {
        write_file(target, "TARGET");
        ASSERT_EQ(::symlink(target.c_str(), path("ears_zek3.htm").c_str()), 0);
    } else {
        put("ears_zek3.htm", "OLD");
    }
    const run_result result = run(program::earpages, dir);
    EXPECT_EQ(result.status, 0);
    const std::string closing = "Closing ears_zek2.htm\n";
    ASSERT_NE(result.err.find(closing), std::string::npos) << result.err;
    EXPECT_EQ(result.err.substr(result.err.find(closing) + closing.size()),
              "Copying BACKGROUND.jpg\nCopying lu.jpg\n"
              "Copying sor_ear.gif\nCopying war_ear.gif\nCopying rog_ear.gif\nCopying pla_ear.gif\n"
              "Copying unk_ear.gif\nRemoved ears_zek7.htm\nRemoved ears_zek3.htm\n"
              "2 pages of 201 ears in .; 2 old pages removed, 7 pictures added\n");
    EXPECT_TRUE(file_exists(path("ears_zek2.htm")));
    EXPECT_FALSE(file_exists(path("ears_zek3.htm")));
    EXPECT_FALSE(file_exists(path("ears_zek7.htm")));
    EXPECT_EQ(read_file(path("ears_zek07.htm")), "NOT A PAGE OF OURS");
    if (links) {
        EXPECT_EQ(read_file(target), "TARGET");
    }
}

// 200 ears and, after them in the chosen order, an item that is no ear:
// one page, without a Next Page link.
TEST_F(site_test, two_hundred_ears_and_a_non_ear_make_one_page) {
    std::string rows;
    for (int i = 0; i < 200; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "e%03d.itm", i);
        put(name, item_bytes(generated_ear(i).item));
        rows += page_row(i + 1, generated_ear(i));
    }
    put("zz.itm", item_bytes({"Sword", 20, 9, false}));
    put("ears.ini", "order = name\nsummary = no\ncounter =\n");
    const run_result result = run(program::earpages, dir);
    EXPECT_EQ(result.status, 0);
    expect_page(read_file(path("ears_zek1.htm")),
                settings_page_header(1, DEFAULT_OWNER_PART) + rows + page_footer_without_counter(1, false),
                result);
    EXPECT_FALSE(file_exists(path("ears_zek2.htm")));
}

// The summary, whole: every class with ears in the table's order (the
// listing knows Plate with settings, as the pages do), the highest level's
// first player, escaped on the page.
TEST_F(site_test, the_summary_ends_the_listing_and_the_last_page) {
    const std::vector<std::pair<std::string, ear_fixture>> ears = {
        {"a.itm", BRAKK},
        {"b.itm", {{"Zed<&>", 19, 60, true}, "Zed&lt;&amp;&gt;", "Sorcerer", "sor_ear.gif"}},
        {"c.itm", SLY},
        {"d.itm", {{"Ironhide", 22, 60, true}, "Ironhide", "Plate", "pla_ear.gif"}},
        {"e.itm", {{"Morgana", 21, 20, true}, "Morgana", "Rogue", "rog_ear.gif"}},
    };
    std::string lines, rows;
    int number = 1;
    for (const auto& ear : ears) {
        put(ear.first, ear.second.bytes());
        lines += listing_line(number, ear.first, ear.second.item.name, ear.second.class_name, ear.second.level());
        rows += page_row(number++, ear.second);
    }
    put("f.itm", item_bytes({"Sword", 20, 90, false}));
    lines += listing_line(number, "f.itm", "Sword", "Warrior", 90);
    put("ears.ini", "order = name\ncounter =\n");
    const run_result listed = run(program::earlist, dir);
    EXPECT_EQ(listed.status, 0);
    expect_settings_listing(read_file(path("ears_dir.txt")),
                   lines + listing_summary("5 ears: 1 Sorcerer, 1 Warrior, 2 Rogues, 1 Plate",
                                           "Highest level: 60, Zed<&>"),
                   listed);
    const run_result paged = run(program::earpages, dir);
    EXPECT_EQ(paged.status, 0);
    expect_page(read_file(path("ears_zek1.htm")),
                settings_page_header(1, DEFAULT_OWNER_PART) + rows +
                    footer_with_summary(page_footer_without_counter(1, false),
                                        "5 ears: 1 Sorcerer, 1 Warrior, 2 Rogues, 1 Plate",
                                        "Highest level: 60, Zed&lt;&amp;&gt;",
                                        chart({{"Sorcerer", 1}, {"Warrior", 1}, {"Rogue", 2}, {"Plate", 1}},
                                              {{"11-20", 2}, {"31-40", 1}, {"51-60", 2}})),
                paged);
}

// The folder is held from the start, on Windows too: renamed while the run
// waits at the overwrite prompt, and another folder made under its name,
// it still gets the page, and the new folder nothing. (Windows itself
// lets no one rename the held folder; Wine, renamed behind its back from
// Linux, removes a name by the path it had, so there the old page stays
// and the run fails, saying so: still nothing reaches the new folder.)
TEST_F(site_test, a_folder_renamed_at_the_prompt_still_gets_the_outputs) {
    ASSERT_EQ(::mkdir(path("www").c_str(), 0755), 0);
    write_file(path("www/ears_zek1.htm"), "OLD\r\n");
    put("a.itm", BRAKK.bytes());
    put("ears.ini", "output = www\nsummary = no\ncounter =\n");
    int input[2];
    ASSERT_EQ(::pipe(input), 0);
    const std::string err_file = root + "/stderr";
    const int err = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int pid = start_program(program::earpages, dir, {child_stream::of(input[0]), {}, child_stream::of(err)});
    ::close(input[0]);
    ::close(err);
    EXPECT_TRUE(wait_for_file_text(err_file, PAGES_START + "\nears file exists: www/ears_zek1.htm\nThis will "
                                                           "overwrite it.  Press CTRL-C to stop or ENTER to continue\n"));
    EXPECT_EQ(::rename(path("www").c_str(), path("www.moved").c_str()), 0);
    EXPECT_EQ(::mkdir(path("www").c_str(), 0755), 0);
    EXPECT_EQ(::write(input[1], "\n", 1), 1);
    const int status = wait_program(pid, 60);
    ::close(input[1]);
    EXPECT_TRUE(std::filesystem::is_empty(path("www")));
    if (under_wine()) {
        EXPECT_EQ(status, 1);
        EXPECT_NE(read_file(err_file).find("\n unable to create ears file: www/ears_zek1.htm\n"), std::string::npos);
        EXPECT_EQ(read_file(path("www.moved/ears_zek1.htm")), "OLD\r\n");
        return;
    }
    EXPECT_EQ(status, 0) << read_file(err_file);
    EXPECT_NE(read_file(path("www.moved/ears_zek1.htm")).find("Brakk"), std::string::npos);
    EXPECT_EQ(read_file(path("www.moved/war_ear.gif")), installed_picture("war_ear.gif"));
}

using site_modes_posix_test = posix_modes_test<site_test>;

// Whether another process holds the folder itself locked.
bool still_holds_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// A neighbour's link to someone else's folder is refused however the
// folder is spelled, a link on the way as the last name; so is a folder
// the run may not write. Nothing is touched there. The run user's own
// link works, with a slash or without.
TEST_F(site_modes_posix_test, every_spelling_of_a_folder_through_a_link_gets_one_answer) {
    constexpr unsigned NEIGHBOUR = 1001, RUN_USER = 65534;
    const std::string theirs = root + "/theirs";
    for (const std::string& folder : {root + "/shared", theirs, theirs + "/sub", root + "/mine", root + "/closed"}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
        ASSERT_EQ(::chmod(folder.c_str(), folder == root + "/closed" ? 0755 : 0777), 0);
    }
    write_file(theirs + "/ears_zek2.htm", "THEIRS");
    write_file(theirs + "/sub/ears_zek2.htm", "THEIRS");
    ASSERT_EQ(::symlink(theirs.c_str(), (root + "/shared/site").c_str()), 0);
    ASSERT_EQ(::lchown((root + "/shared/site").c_str(), NEIGHBOUR, NEIGHBOUR), 0);
    ASSERT_EQ(::chown((root + "/mine").c_str(), RUN_USER, RUN_USER), 0);
    ASSERT_EQ(::symlink((root + "/mine").c_str(), (root + "/my-site").c_str()), 0);
    ASSERT_EQ(::lchown((root + "/my-site").c_str(), RUN_USER, RUN_USER), 0);
    put("a.itm", BRAKK.bytes());
    run_options options;
    options.unprivileged = true;
    for (const char* refused : {"../shared/site", "../shared/site/", "../shared/site/.", "../shared/site/sub",
                                "../shared/site/sub/", "../closed"}) {
        SCOPED_TRACE(refused);
        put("ears.ini", std::string("output = ") + refused + "\nsummary = no\n");
        const run_result result = run(program::earpages, dir, options);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, std::string("\nears.ini:1: \"output\" folder \"") + refused +
                                  "\" may not be used (its permissions, or a link to another owner's)\n");
        EXPECT_EQ(read_file(theirs + "/ears_zek2.htm"), "THEIRS");
        EXPECT_EQ(read_file(theirs + "/sub/ears_zek2.htm"), "THEIRS");
        EXPECT_FALSE(file_exists(theirs + "/ears_zek1.htm"));
        EXPECT_FALSE(file_exists(theirs + "/sub/ears_zek1.htm"));
        EXPECT_FALSE(file_exists(theirs + "/lu.jpg"));
        EXPECT_FALSE(file_exists(path("ears_zek1.htm")));
    }
    for (const char* accepted : {"../my-site", "../my-site/"}) {
        SCOPED_TRACE(accepted);
        std::filesystem::remove(root + "/mine/ears_zek1.htm");
        put("ears.ini", std::string("output = ") + accepted + "\nsummary = no\n");
        const run_result result = run(program::earpages, dir, options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(file_exists(root + "/mine/ears_zek1.htm"));
        EXPECT_EQ(read_file(root + "/mine/war_ear.gif"), installed_picture("war_ear.gif"));
    }
}

// With settings, a page is published by giving the run's own part its
// name: in a folder where the run may make no file, not even the lock
// file that publishing there takes, another owner's old page, writable as
// it may be, is left as it is, and the run says that nothing was
// published, before anything else.
TEST_F(site_modes_posix_test, an_old_page_of_another_owner_is_left_alone) {
    put("a.itm", BRAKK.bytes());
    put("ears.ini", "summary = no\n");
    const run_result result =
        run(program::earpages, dir, locked_old_output(dir, "ears_zek1.htm", "OLD PAGE OF ROOT'S\r\n", 0666));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "\n. could not be locked\n" + errno_in_words(13) +
                          "Nothing published: the run failed; the site in . is as it was\n");
    EXPECT_EQ(read_file(path("ears_zek1.htm")), "OLD PAGE OF ROOT'S\r\n");
    EXPECT_FALSE(file_exists(path(".ears-lock")));
}

// A neighbour who may only read the site's folder can neither make its
// lock file nor hold the folder: locking the folder itself, or trying to
// make the lock file, as nobody, stops no run of the collector's.
TEST_F(site_modes_posix_test, a_neighbour_who_may_only_read_the_folder_cannot_hold_it) {
    ASSERT_EQ(::mkdir(path("www").c_str(), 0755), 0);
    put("a.itm", BRAKK.bytes());
    put("ears.ini", "output = www\nsummary = no\n");
    run_options neighbour;
    neighbour.unprivileged = true;
    neighbour.command = {"flock", path("www"), "sh", "-c", "touch " + path("www/.ears-lock") + "; sleep 60"};
    const int holder = spawn_program(program::earpages, dir, neighbour);
    // Until the neighbour holds the folder: a clock of the test's own.
    for (int waited_ms = 0; waited_ms < 30000 && !still_holds_folder(path("www")); waited_ms += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(still_holds_folder(path("www"))) << "the neighbour never held the folder";
    for (const program which : {program::earlist, program::earpages}) {
        const run_result result = run(which, dir);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err.find("Waiting"), std::string::npos) << result.err;
    }
    ::kill(holder, SIGKILL);
    (void)wait_program(holder);
    EXPECT_TRUE(file_exists(path("www/ears_zek1.htm")));
    EXPECT_TRUE(file_exists(path("www/ears_dir.txt")));
    EXPECT_FALSE(file_exists(path("www/.ears-lock")));
}

using site_posix_test = posix_only_test<site_test>;

// The folder is held from the start: swapped for a link to another
// folder while the run works (by the fault library, at the first item's
// open), it still gets every page, and the other folder nothing.
TEST_F(site_posix_test, a_folder_swapped_for_a_link_during_the_run_gets_nothing_through_it) {
    ASSERT_EQ(::mkdir(path("www").c_str(), 0755), 0);
    const std::string elsewhere = root + "/elsewhere";
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0755), 0);
    put("a.itm", BRAKK.bytes());
    put("b.itm", SLY.bytes());
    put("ears.ini", "order = name\noutput = www\nsummary = no\ncounter =\n");
    run_options options;
    options.env = fault_env("swap_folder", "a.itm");
    options.env.push_back("EARS_FAULT_FOLDER=www");
    options.env.push_back("EARS_FAULT_TARGET=" + elsewhere);
    const run_result result = run(program::earpages, dir, options);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(file_exists(path("www.moved/ears_zek1.htm")));
    expect_page(read_file(path("www.moved/ears_zek1.htm")),
                settings_page_header(1, DEFAULT_OWNER_PART) + page_row(1, BRAKK) + page_row(2, SLY) +
                    page_footer_without_counter(1, false),
                result);
    EXPECT_TRUE(file_exists(path("www.moved/rog_ear.gif")));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
}

// While another process holds the site's folder, a run of either program
// waits a few seconds, saying so, then ends having touched nothing; once
// the folder is let go, a run publishes as ever.
TEST_F(site_posix_test, a_run_waits_for_another_publishing_into_its_folder_then_leaves_it_alone) {
    ASSERT_EQ(::mkdir(path("www").c_str(), 0755), 0);
    put("a.itm", BRAKK.bytes());
    put("ears.ini", "output = www\nsummary = no\n");
    write_file(path("www/ears_zek1.htm"), "OLD PAGE\r\n");
    // Held as a run holds it: its lock file, locked.
    const int held = ::open(path("www/.ears-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const program which : {program::earlist, program::earpages}) {
        SCOPED_TRACE(which == program::earlist ? "earlist" : "earpages");
        const run_result result = run(which, dir);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Waiting for another run publishing into www\n"
                              "Nothing published: another run is publishing there; the site in www is as it was\n");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path("www")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{".ears-lock", "ears_zek1.htm"}));
        EXPECT_EQ(read_file(path("www/ears_zek1.htm")), "OLD PAGE\r\n");
    }
    ::close(held);
    const run_result published = run(program::earpages, dir);
    EXPECT_EQ(published.status, 0) << published.err;
    EXPECT_NE(read_file(path("www/ears_zek1.htm")).find("Brakk"), std::string::npos);
    // The lock file the holder left is taken, and goes with the run.
    EXPECT_FALSE(file_exists(path("www/.ears-lock")));
}

}  // namespace
}  // namespace ears_test
