// A part compared with the file its name holds: the same but for the date
// stamp (another stamp of the same shape in its place) is unchanged, and
// anything else a file of its own makes it changed: a byte, a length, a
// stamp of another shape, a file that is no regular file of the run
// user's with one name, or none at all. However the part comes, in pieces
// that split the stamp, set aside between them, the answer is the same.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/unchanged_check.h"
#include "memory_system.h"

namespace ears {
namespace {

using ears_test::memory_system;
using ears_test::node;
using ears_test::node_kind;

const std::string HEAD = "<H2>Page #1</H2>\r\n<TD>";
const std::string STAMP = "Wed Dec 16 14:34:49 2026\r\n";
const std::string ROWS = "</TD>\r\n<TR><TD>1.</TD><TD>Brakk</TD></TR>\r\n";

// The part's bytes compared in pieces of `piece` bytes, set aside after
// each; whether the old file is then unchanged.
bool unchanged_in_pieces(memory_system& sys, std::size_t piece) {
    const std::string made = HEAD + STAMP + ROWS;
    unchanged_check check;
    check.begin(CURRENT_FOLDER, "p.htm", sys.user);
    check.note_stamp(HEAD.size(), STAMP.size());
    for (std::size_t at = 0; at < made.size(); at += piece) {
        check.compare(sys, made.substr(at, piece));
        check.pause();
    }
    check.end(sys);
    return check.unchanged();
}

TEST(unchanged_check, only_a_file_that_differs_in_its_stamp_alone_is_unchanged) {
    struct old_case {
        const char* what;
        std::function<void(memory_system&)> make;
        bool unchanged;
    };
    const old_case cases[] = {
        {"the same bytes", [](memory_system& s) { s.add_file("p.htm", HEAD + STAMP + ROWS); }, true},
        {"another stamp",
         [](memory_system& s) { s.add_file("p.htm", HEAD + "Sat Jan 03 02:07:00 2026\r\n" + ROWS); }, true},
        {"a byte of a row",
         [](memory_system& s) { s.add_file("p.htm", HEAD + STAMP + "</TD>\r\n<TR><TD>1.</TD><TD>Brakx</TD></TR>\r\n"); },
         false},
        {"a byte more", [](memory_system& s) { s.add_file("p.htm", HEAD + STAMP + ROWS + "\n"); }, false},
        {"a byte less", [](memory_system& s) { s.add_file("p.htm", HEAD + STAMP + ROWS.substr(1)); }, false},
        {"a stamp of another shape",
         [](memory_system& s) { s.add_file("p.htm", HEAD + "Wed Dec 16 14:34:4X 2026\r\n" + ROWS); }, false},
        {"a byte beside the stamp",
         [](memory_system& s) { s.add_file("p.htm", "<H2>Page #2</H2>\r\n<TD>" + STAMP + ROWS); }, false},
        {"a link to the same bytes",
         [](memory_system& s) {
             s.add_file("target.htm", HEAD + STAMP + ROWS);
             s.add_link("p.htm", "target.htm");
         },
         false},
        {"a file with a second name",
         [](memory_system& s) {
             s.add_file("p.htm", HEAD + STAMP + ROWS);
             s.add_hard_link("elsewhere.htm", "p.htm");
         },
         false},
        {"another owner's file",
         [](memory_system& s) {
             s.add_file("p.htm", HEAD + STAMP + ROWS);
             s.at("p.htm").owner = 65534;
         },
         false},
        {"a folder", [](memory_system& s) { s.add("p.htm", node_kind::directory); }, false},
        {"no file", [](memory_system&) {}, false},
    };
    for (const old_case& c : cases) {
        for (const std::size_t piece : {std::size_t{4096}, std::size_t{1}, std::size_t{7}, HEAD.size() + 3}) {
            SCOPED_TRACE(std::string(c.what) + ", in pieces of " + std::to_string(piece));
            memory_system sys;
            c.make(sys);
            EXPECT_EQ(unchanged_in_pieces(sys, piece), c.unchanged);
            EXPECT_EQ(sys.open_descriptors(), 0);
        }
    }
}

}  // namespace
}  // namespace ears
