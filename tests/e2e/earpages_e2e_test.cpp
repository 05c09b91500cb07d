// earpages run for real in fresh directories; every page and both console
// streams compared byte for byte with what a run over the listing order
// must give.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>
#include <ostream>
#include <string>
#include <vector>

#include "support.h"

namespace ears_test {
namespace {

const std::string& START = PAGES_START;
const std::string& PROMPT = PAGES_PROMPT;
const std::string& NO_ITEMS = PAGES_NO_ITEMS;

class earpages_test : public temp_dir_test {
protected:
    // Maps each file name to the fixture written for it; expect_pages_run builds the expected rows
    // from this map, so each file must be changed through add_item or the function below to keep
    // the map and the disk in step.
    std::map<std::string, ear_fixture> items;

    void add_item(const std::string& name, const ear_fixture& f) {
        items[name] = f;
        // Files written with put() directly, such as empty ones, are left out of items, so they
        // add no row.
        put(name, item_bytes(f.item));
    }
    void add_ears(int count, const std::string& prefix = "ear") {
        for (int i = 0; i < count; ++i) {
            // Names run ear0.itm, ear1.itm and so on, and each file holds generated_ear(i).
            add_item(prefix + std::to_string(i) + ".itm", generated_ear(i));
        }
    }
    // Makes the files at these positions of the listing order (negative:
    // from the end) non-ears, without changing the order.
    void make_non_ears_at(const std::vector<int>& positions) {
        const std::vector<std::string> order = program_order(dir);
        for (const int index : positions) {
            // A negative index counts from the end: -1 stands for the last file in program_order.
            const std::string& name = order[index < 0 ? order.size() + index : index];
            items[name].item.is_ear = false;
            // Only the is_ear flag changes, so the name, and with it the position in the listing
            // order, stays the same.
            put(name, item_bytes(items[name].item));
        }
    }

    // Runs earpages and checks its pages, whose rows are `rows_per_page`.
    run_result run_and_check(const std::vector<int>& rows_per_page,
                             const run_options& options = {}, bool prompt = false) {
        const run_result result = run(program::earpages, dir, options);
        // The expected pages follow the order reported on standard error, with rows split as
        // rows_per_page gives them; for example {200, 1} means page 1 has 200 rows and page 2 has
        // one.
        const expected_run e =
            expect_pages_run(reported_order(result.err, dir), items, rows_per_page, prompt);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, e.err);
        for (std::size_t p = 0; p < e.pages.size(); ++p) {
            SCOPED_TRACE(page_name(static_cast<int>(p + 1)));
            expect_page(read_file(path(page_name(static_cast<int>(p + 1)))), e.pages[p], result);
        }
        // No page beyond the expected ones exists, so a leftover or extra page would fail this
        // check.
        EXPECT_FALSE(file_exists(path(page_name(static_cast<int>(e.pages.size() + 1)))));
        return result;
    }
};

TEST_F(earpages_test, single_page_with_every_class_non_ears_and_hostile_names) {
    for (const auto& [name, fixture] : CLASSES_AND_HOSTILE_NAMES) add_item(name, fixture);
    put("empty.itm", "");
    put("decoy.itmx", item_bytes({}));
    // All the fixtures fit on one page of nine rows; empty.itm and decoy.itmx are not in items and
    // add no row.
    run_and_check({9});
    const std::string page = read_file(path("ears_zek1.htm"));
    // The player names that hold markup must appear only in escaped form, never as live tags or
    // attributes.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_EQ(page.find("onerror=\"x"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
}

class earpages_paging_test : public earpages_test,
                             public ::testing::WithParamInterface<paging_case> {};

TEST_P(earpages_paging_test, pages_of_two_hundred_ears_on_a_real_disk) {
    const paging_case& c = GetParam();
    add_ears(c.items);
    if (!c.non_ears.empty()) make_non_ears_at(c.non_ears);
    run_and_check(c.rows_per_page);
}

// Each instantiation is named after its paging_case, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(paging, earpages_paging_test, ::testing::ValuesIn(PAGING_CASES),
                         [](const ::testing::TestParamInfo<paging_case>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(earpages_test, four_hundred_fifty_items_with_non_ears_and_empty_files_mixed_in) {
    add_ears(440);  // 420 ears once 20 are made non-ears
    std::vector<int> positions;
    // The positions are 3, 24, 45 and so on up to 402, every 21st file, all inside the 440 files.
    for (int i = 0; i < 20; ++i) positions.push_back(i * 21 + 3);
    make_non_ears_at(positions);
    for (int i = 0; i < 10; ++i) put("empty" + std::to_string(i) + ".itm", "");
    // 440 files minus the 20 non-ears leave 420 ears, which fill two pages of 200 and one of 20;
    // the ten empty files add nothing.
    run_and_check({200, 200, 20});
}

TEST_F(earpages_test, prompt_only_for_the_first_page_and_old_later_pages_stay) {
    add_ears(201);
    put("ears_zek2.htm", "OLD PAGE 2\r\n");
    put("ears_zek4.htm", "OLD PAGE 4\r\n");
    // With no old page 1 there is no prompt, yet the old page 2 is still replaced; the old page 4
    // is beyond the two pages written, so it is left alone.
    run_and_check({200, 1});
    EXPECT_EQ(read_file(path("ears_zek4.htm")), "OLD PAGE 4\r\n");

    put("ears_zek1.htm", "OLD PAGE 1\r\n");
    run_options options;
    options.input = "\n";
    // An old page 1 brings the prompt, which the supplied newline answers; later pages never
    // prompt.
    run_and_check({200, 1}, options, true);
    EXPECT_EQ(read_file(path("ears_zek4.htm")), "OLD PAGE 4\r\n");
}

TEST_F(earpages_test, no_item_file_writes_nothing) {
    put("ears_zek1.htm", "OLD PAGE 1\r\n");
    run_options options;
    options.closed_input = true;
    const run_result result = run(program::earpages, dir, options);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, NO_ITEMS);
    // An old page 1 brings the prompt even though there are no items, and the old page is left
    // unchanged.
    EXPECT_EQ(result.err, START + PROMPT);
    EXPECT_EQ(read_file(path("ears_zek1.htm")), "OLD PAGE 1\r\n");

    ::unlink(path("ears_zek1.htm").c_str());
    const run_result fresh = run(program::earpages, dir);
    EXPECT_EQ(fresh.out, NO_ITEMS);
    // Without an old page 1 there is no prompt and no page file is created.
    EXPECT_EQ(fresh.err, START);
    EXPECT_FALSE(file_exists(path("ears_zek1.htm")));
}

TEST_F(earpages_test, page_header_that_cannot_be_created_ends_the_run_with_status_one) {
    add_ears(201);
    // A directory in the way of page 2: it can be neither removed nor opened.
    ASSERT_EQ(::mkdir(path("ears_zek2.htm").c_str(), 0755), 0);
    const std::vector<std::string> order = program_order(dir);
    const run_result result = run(program::earpages, dir);
    EXPECT_EQ(result.status, 1);
    // The footer of page 1 links on to the page that could not be written.
    const expected_run e = expect_pages_run(
        std::vector<std::string>(order.begin(), order.begin() + 200), items, {200}, false, true);
    EXPECT_EQ(result.err, e.err);
    expect_page(read_file(path("ears_zek1.htm")), e.pages[0], result);
}

using earpages_permissions_posix_test = posix_modes_test<earpages_test>;

TEST_F(earpages_permissions_posix_test, first_header_that_cannot_be_created) {
    add_ears(3);
    ::chmod(dir.c_str(), 0755);  // nobody may not create files here
    run_options options;
    options.unprivileged = true;
    const run_result result = run(program::earpages, dir, options);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    // No old page exists, so there is no prompt; the failure comes right after the "Opening" line.
    EXPECT_EQ(result.err, START + "Opening ears_zek1.htm\n\n unable to create ears file: ears_zek1.htm\n");
    EXPECT_FALSE(file_exists(path("ears_zek1.htm")));
}

TEST_F(earpages_permissions_posix_test, page_that_cannot_be_removed_starts_empty_all_the_same) {
    add_ears(3);
    // The old page 1 can be rewritten but not removed: the run prompts and page 1 is written with
    // only the new content.
    run_and_check({3},
                  locked_old_output(dir, "ears_zek1.htm", "OLD CONTENT THAT MUST GO\r\n", 0666),
                  true);
}

TEST_F(earpages_permissions_posix_test, old_page_that_can_be_neither_removed_nor_written) {
    add_ears(1);
    const run_result result = run(program::earpages, dir,
                                  locked_old_output(dir, "ears_zek1.htm", "OLD PAGE\r\n", 0444));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, START + PROMPT + "Opening ears_zek1.htm\n"
                          "\n unable to create ears file: ears_zek1.htm\n");
    EXPECT_EQ(read_file(path("ears_zek1.htm")), "OLD PAGE\r\n");
}

TEST_F(earpages_permissions_posix_test, later_page_link_that_cannot_be_removed_ends_the_run) {
    add_ears(201);
    // Page 2 is a link that cannot be removed and that points to a file outside the collection;
    // the returned target is checked at the end.
    const std::string target = link_to_outside_file(root, path("ears_zek2.htm"));
    const std::vector<std::string> order = program_order(dir);
    // Page 1 is an old file nobody may rewrite but not remove.
    const run_result result =
        run(program::earpages, dir, locked_old_output(dir, "ears_zek1.htm", "OLD\r\n", 0666));
    EXPECT_EQ(result.status, 1);
    const expected_run e = expect_pages_run(
        std::vector<std::string>(order.begin(), order.begin() + 200), items, {200}, true, true);
    EXPECT_EQ(result.err, e.err);
    expect_page(read_file(path("ears_zek1.htm")), e.pages[0], result);
    // The link was never followed, so the outside file keeps its bytes.
    EXPECT_EQ(read_file(target), "TARGET\r\n");
}

// Links, FIFOs and consoles that only POSIX systems have.
using earpages_posix_test = posix_only_test<earpages_test>;

TEST_F(earpages_posix_test, dangling_page_links_are_replaced_by_files) {
    add_ears(201);
    ASSERT_EQ(::mkdir((root + "/elsewhere").c_str(), 0777), 0);
    ASSERT_EQ(::symlink("../elsewhere/one", path("ears_zek1.htm").c_str()), 0);
    ASSERT_EQ(::symlink("../elsewhere/two", path("ears_zek2.htm").c_str()), 0);
    run_options options;
    options.input = "\n";
    // 201 ears give pages {200, 1}, so both dangling links are replaced.
    run_and_check({200, 1}, options, /*prompt=*/true);
    for (const char* page : {"ears_zek1.htm", "ears_zek2.htm"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(path(page).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << page;
    }
    EXPECT_FALSE(file_exists(root + "/elsewhere/one"));
    EXPECT_FALSE(file_exists(root + "/elsewhere/two"));
}

TEST_F(earpages_posix_test, standard_error_without_a_reader_leaves_every_page_whole) {
    // 401 ears give three pages, so the program keeps writing to standard error while its reader
    // is gone.
    add_ears(401);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ::close(ends[0]);
    const std::string out_file = root + "/out";
    // Standard output goes to a file, so it can be checked that nothing went there.
    const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    run_result result;
    result.started = std::time(nullptr);
    const int pid = start_program(program::earpages, dir,
                                  {{}, child_stream::of(out), child_stream::of(ends[1])});
    ::close(ends[1]);
    ::close(out);
    result.status = wait_program(pid);
    result.finished = std::time(nullptr);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(read_file(out_file), "");
    // Standard error was not captured, so the order comes from item_order(dir).
    const expected_run e = expect_pages_run(item_order(dir), items, {200, 200, 1});
    for (std::size_t p = 0; p < e.pages.size(); ++p) {
        SCOPED_TRACE(page_name(static_cast<int>(p + 1)));
        expect_page(read_file(path(page_name(static_cast<int>(p + 1)))), e.pages[p], result);
    }
}

}  // namespace
}  // namespace ears_test
