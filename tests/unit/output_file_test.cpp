#include "core/output_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_system.h"

namespace ears {
namespace {

using ears_test::ERROR_NO_SPACE;
using ears_test::memory_system;

TEST(add_text_mode, stores_every_lf_as_cr_lf_and_nothing_else) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"</H4>\n", "</H4>\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"a\r\nb", "a\r\r\nb"},
        {"no line end", "no line end"},
        {"\r", "\r"},
    };
    for (const auto& [data, stored] : cases) {
        SCOPED_TRACE(data);
        std::string out = "old";
        add_text_mode(out, data);
        EXPECT_EQ(out, "old" + stored);
    }
}

void add_row(output_unit& unit) {
    unit.add_text("<TD>");                          // 4 bytes
    unit.add_field(field::ear_count_string, "12");  // 2
    unit.add_text("\n");                            // 2 stored
    unit.add_field(field::offset_name, "Grim");     // 4
    unit.add_field(field::offset_level, "");        // 0
    unit.add_field(field::graphic_ear, "x.gif");    // 5
}
const std::string ROW_BYTES = "<TD>12\r\nGrimx.gif";

// An output "p.htm" of a run.
output_target page_target() {
    return output_target("p.htm", CURRENT_FOLDER, "", false);
}

// The output "p.htm" opened for its first unit in a memory system.
file_handle open_page(run_record& run) {
    output_target page = page_target();
    return open_output_file(run, page);
}

TEST(output_unit, whole_unit_is_one_write) {
    memory_system sys;
    run_record run(sys);
    output_unit unit;
    add_row(unit);
    file_handle page = open_page(run);
    write_unit_to_file(run, page, "p.htm", unit);
    EXPECT_EQ(sys.at("p.htm").content, ROW_BYTES);
    EXPECT_EQ(sys.write_sizes, (std::vector<std::size_t>{17}));
    EXPECT_EQ(sys.err, "");
    EXPECT_FALSE(run.failed());
}

// The unit's one write stores `stored` bytes; each later write stores all
// (`full_after` false) or nothing, as on a disk that is full.
struct short_case {
    const char* what;
    std::size_t stored;
    bool full_after;
    std::string err;
    std::vector<std::size_t> writes;
    bool failed;
    std::string file;  // when later writes store in full
};

TEST(output_unit, short_write_reports_the_piece_where_it_stopped_and_writes_the_rest_alone) {
    const std::string count_msg = "\nError! writing ear_count_string to p.htm\n";
    const std::string name_msg = "\nError! writing offset_name to p.htm\n";
    const std::string graphic_msg = "\nError! writing graphic_ear to p.htm\n";
    const std::string text_msg = "\nError! writing text to p.htm\n";
    const short_case cases[] = {
        // Stops inside the count: the rest is written once more, and that
        // write's own error (28) is said with the count; every later piece then fails on its own,
        // the texts said once for the unit.
        {"inside a field, disk full", 5, true,
         count_msg + "errno = 28\n" + text_msg + "errno = 28\n" + name_msg + "errno = 28\n" +
             graphic_msg + "errno = 28\n",
         {17, 12, 2, 4, 0, 5}, true, ""},
        // Stops inside the CR LF of a text: said once as a text; the next
        // field fails on its own write.
        {"inside a text, disk full", 7, true,
         text_msg + "errno = 28\n" + name_msg + "errno = 28\n" + graphic_msg + "errno = 28\n",
         {17, 10, 4, 0, 5}, true, ""},
        // Stops exactly between two pieces: the next one is written alone.
        {"on a boundary, disk full", 8, true,
         name_msg + "errno = 28\n" + graphic_msg + "errno = 28\n", {17, 9, 4, 0, 5}, true, ""},
        // Nothing stored: the first piece is the failed write, with its error.
        {"full from the start", 0, true,
         text_msg + "errno = 28\n" + count_msg + "errno = 28\n" + name_msg + "errno = 28\n" +
             graphic_msg + "errno = 28\n",
         {17, 2, 2, 4, 0, 5}, true, ""},
        // A write that stops early and then takes the rest lost nothing:
        // no message, and the row is whole.
        {"inside a field, room after", 5, false, "", {17, 12}, false, ROW_BYTES},
        {"inside a text, room after", 7, false, "", {17, 10}, false, ROW_BYTES},
        {"on a boundary, room after", 8, false, "", {17, 9}, false, ROW_BYTES},
    };
    for (const short_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        run_record run(sys);
        file_handle page = open_page(run);
        sys.fail({ears_test::call_kind::write, "", 1, ERROR_NO_SPACE, c.stored});
        if (c.full_after) {
            for (int call = 2; call <= 10; ++call) sys.fail({ears_test::call_kind::write, "", call, ERROR_NO_SPACE, 0});
        }
        output_unit unit;
        add_row(unit);
        write_unit_to_file(run, page, "p.htm", unit);
        EXPECT_EQ(sys.at("p.htm").content, c.full_after ? ROW_BYTES.substr(0, c.stored) : c.file);
        EXPECT_EQ(sys.err, c.err);
        EXPECT_EQ(sys.write_sizes, c.writes);
        EXPECT_EQ(run.failed(), c.failed);
    }
}

TEST(output_unit, a_stop_at_every_position_leaves_what_separate_writes_would) {
    // Whatever the point where the disk fills, the file is a prefix of the
    // full unit and each field that lost bytes is reported once.
    for (std::size_t stored = 0; stored < ROW_BYTES.size(); ++stored) {
        SCOPED_TRACE(stored);
        memory_system sys;
        run_record run(sys);
        file_handle page = open_page(run);
        for (int call = 1; call <= 10; ++call)
            sys.fail({ears_test::call_kind::write, "", call, ERROR_NO_SPACE, call == 1 ? stored : 0});
        output_unit unit;
        add_row(unit);
        write_unit_to_file(run, page, "p.htm", unit);
        EXPECT_EQ(sys.at("p.htm").content, ROW_BYTES.substr(0, stored));
        EXPECT_TRUE(run.failed());
        // Fields wholly before the stop are never reported.
        EXPECT_EQ(sys.err.find("ear_count_string") != std::string::npos, stored < 6);
        EXPECT_NE(sys.err.find("graphic_ear"), std::string::npos);
    }
}

TEST(write_unit, open_close_and_their_failures) {
    struct unit_case {
        const char* what;
        bool open_fails, close_fails;
        bool opened, failed;
        const char* err;
    };
    const unit_case cases[] = {
        {"stored and closed", false, false, true, false, ""},
        {"cannot be opened", true, false, false, true, "\n unable to create ears file: p.htm\n"},
        {"the close fails", false, true, true, true, "\nError! closing p.htm\nerrno = 5\n"},
    };
    for (const unit_case& c : cases) {
        SCOPED_TRACE(c.what);
        memory_system sys;
        if (c.open_fails) sys.fail({ears_test::call_kind::open_output, "", 1, ears_test::ERROR_ACCESS});
        if (c.close_fails) sys.fail({ears_test::call_kind::close_output, "", 1, ears_test::ERROR_IO});
        run_record run(sys);
        output_unit unit;
        unit.add_text("x\n");
        output_target page = page_target();
        EXPECT_EQ(write_unit(run, page, unit), c.opened);
        EXPECT_EQ(run.failed(), c.failed);
        EXPECT_EQ(sys.err, c.err);
        // The unit's own descriptor is closed; the output holds its file
        // for the units to come.
        EXPECT_EQ(sys.open_descriptors(), c.opened ? 1 : 0);
        if (c.opened) {
            EXPECT_EQ(sys.at("p.htm").content, "x\r\n");
        }
    }
}

}  // namespace
}  // namespace ears
