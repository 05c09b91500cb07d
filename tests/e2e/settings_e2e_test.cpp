// The owner's settings file, ears.ini, with the real programs: a good one
// makes the outputs the owner's own, a bad one stops the run before
// anything is touched.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace ears_test {
namespace {

using settings_test = temp_dir_test;

TEST_F(settings_test, owner_settings_make_the_outputs_their_own) {
    put("a.itm", item_bytes({"Brakk", 20, 37, true}));
    put("ears.ini", "# my collection\r\nowner = Vexa\r\nservice = Shardlands & Co\r\ncounter =\r\n");
    const run_result listed = run(program::earlist, dir);
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "Working on a.itm\n");
    const std::string listing = read_file(path("ears_dir.txt"));
    const std::string stamp = listing_stamp_of(listing, listed);
    EXPECT_EQ(listing, crlf("Vexa's Trophyroll\n"
                            "This is the complete list of ears that Vexa has\n"
                            "collected on Shardlands & Co\nLast updated on " + stamp + RULE +
                            "\nNumber\tFilename:\t\tName:\t\t  Class:    Level:\n" +
                            listing_line(1, "a.itm", "Brakk", "Warrior", 37)));

    const run_result paged = run(program::earpages, dir);
    EXPECT_EQ(paged.status, 0);
    const std::string page = read_file(path("ears_zek1.htm"));
    EXPECT_NE(page.find("\t<TITLE>Vexa's Trophyroll</TITLE>\r\n"), std::string::npos);
    EXPECT_NE(page.find("<H4>This is the complete list of ears that Vexa</H4>\r\n"
                        "<H4>has collected on Shardlands &amp; Co since 15 March 1997</H4>\r\n"),
              std::string::npos);
    EXPECT_NE(page.find(crlf(ears_test::page_row(1, "Brakk", "Warrior", "war_ear.gif", 37) +
                             "</TABLE>\n\n<P>&nbsp;</P>\n\n\n\n<P>&nbsp;</P>\n\n</BODY>\n</HTML>\n")),
              std::string::npos)
        << "the counter paragraph is not left out";
}

TEST_F(settings_test, bad_settings_file_stops_the_run_and_touches_nothing) {
    put("a.itm", item_bytes({"Brakk", 20, 37, true}));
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

}  // namespace
}  // namespace ears_test
