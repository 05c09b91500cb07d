// `ears site` on the real system, killed at every call of its run: what
// the folder holds then is what a visitor meets, and every link from
// index.html must resolve; the next run completes the site. A kill is a
// file system that makes no call from the chosen one on, as the system of
// a process that is gone; its descriptors close, as a dead process's do.
// Built for Windows too, where it runs under Wine: the Windows commit's
// calls, killed one by one.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/system.h"
#include "ears/site_command.h"
#include "item_builder.h"
#include "memory_system.h"
#include "site_walk.h"
#include "test_environment.h"

namespace ears {
namespace {

// The real file system until its `stop_at`th call, none from there on.
class stopping_file_system final : public file_system {
public:
    stopping_file_system(file_system& real, long stop_at) : real_(real), stop_at_(stop_at) {}

    long calls() const { return calls_; }

    sys_result open(folder_id folder, const std::string& name, open_mode mode) override {
        if (!alive()) return failure(EIO);
        return real_.open(folder, name, mode);
    }
    result<file_facts> describe(int fd) override {
        if (!alive()) return failure(EIO);
        return real_.describe(fd);
    }
    result<name_facts> describe_name(folder_id folder, const std::string& name) override {
        if (!alive()) return failure(EIO);
        return real_.describe_name(folder, name);
    }
    sys_result remove_file(folder_id folder, const std::string& name) override {
        if (!alive()) return failure(EIO);
        return real_.remove_file(folder, name);
    }
    sys_result rename_no_replace(folder_id folder, const std::string& from, const std::string& to) override {
        if (!alive()) return failure(EIO);
        return real_.rename_no_replace(folder, from, to);
    }
    sys_result exchange_names(folder_id folder, const std::string& a, const std::string& b) override {
        if (!alive()) return failure(EIO);
        return real_.exchange_names(folder, a, b);
    }
    sys_result rename_replacing(folder_id folder, const std::string& from, const std::string& to) override {
        if (!alive()) return failure(EIO);
        return real_.rename_replacing(folder, from, to);
    }
    sys_result link_name(folder_id folder, const std::string& existing, const std::string& to) override {
        if (!alive()) return failure(EIO);
        return real_.link_name(folder, existing, to);
    }
    sys_result lock_folder(folder_id folder) override {
        if (!alive()) return failure(EIO);
        return real_.lock_folder(folder);
    }
    sys_result unlock_folder(folder_id folder, int fd) override {
        // A dead process removes nothing, but its lock goes.
        if (!alive()) return real_.close(fd);
        return real_.unlock_folder(folder, fd);
    }
    sys_result sync_folder(folder_id folder) override {
        if (!alive()) return failure(EIO);
        return real_.sync_folder(folder);
    }
    sys_result sync_file(int fd) override {
        if (!alive()) return failure(EIO);
        return real_.sync_file(fd);
    }
    sys_result sync_file_system(int fd) override {
        if (!alive()) return failure(EIO);
        return real_.sync_file_system(fd);
    }
    result<path_start> open_path_start(const std::string& path) override {
        if (!alive()) return failure(EIO);
        return real_.open_path_start(path);
    }
    sys_result open_folder_step(folder_id from, const std::string& name) override {
        if (!alive()) return failure(EIO);
        return real_.open_folder_step(from, name);
    }
    result<link_facts> read_link(folder_id from, const std::string& name) override {
        if (!alive()) return failure(EIO);
        return real_.read_link(from, name);
    }
    result<file_facts> describe_folder(folder_id folder) override {
        if (!alive()) return failure(EIO);
        return real_.describe_folder(folder);
    }
    sys_result check_folder_use(folder_id folder) override {
        if (!alive()) return failure(EIO);
        return real_.check_folder_use(folder);
    }
    std::string_view path_separators() override { return real_.path_separators(); }
    void close_folder(folder_id folder) override { real_.close_folder(folder); }
    std::optional<std::uint32_t> run_user() override { return real_.run_user(); }
    sys_result read(int fd, void* buffer, std::size_t size) override {
        if (!alive()) return failure(EIO);
        return real_.read(fd, buffer, size);
    }
    sys_result write(int fd, const void* data, std::size_t size) override {
        if (!alive()) return failure(EIO);
        return real_.write(fd, data, size);
    }
    sys_result empty_file(int fd) override {
        if (!alive()) return failure(EIO);
        return real_.empty_file(fd);
    }
    // Its descriptors close, whatever became of the process.
    sys_result close(int fd) override { return real_.close(fd); }
    std::optional<std::int64_t> lease_break_ms() override { return real_.lease_break_ms(); }
    result<file_time> modification_time(const directory_entry& entry) override {
        if (!alive()) return failure(EIO);
        return real_.modification_time(entry);
    }
    result<std::unique_ptr<folder_entries>> list_folder(folder_id folder) override {
        if (!alive()) return failure(EIO);
        return real_.list_folder(folder);
    }

private:
    bool alive() { return ++calls_ < stop_at_; }

    file_system& real_;
    long stop_at_;
    long calls_ = 0;
};

std::string read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void write_whole(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A collection of three ears, one a page, over an earlier site of two
// pages that link to each other, with views and a feed.
void make_collection(const std::filesystem::path& here) {
    for (const auto& entry : std::filesystem::directory_iterator(here)) ears_test::remove_tree(entry.path());
    const char* names[] = {"Brakk", "Sly", "Ironhide"};
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path item = here / ("e" + std::to_string(i) + ".itm");
        write_whole(item, ears_test::item_bytes({names[i], static_cast<unsigned char>(20 + i), 30, true}));
        // The times the views and the feed show, the same in every copy.
        std::filesystem::last_write_time(item, std::filesystem::file_time_type(std::chrono::hours(24 * 365 * 50 + i)));
    }
    write_whole(here / "ears.ini",
                "owner = Vexa\norder = name\noutput = www\ncounter =\nper_page = 1\nsite_url = https://example.org/e/\n");
    std::filesystem::create_directory(here / "www");
    write_whole(here / "www" / "ears_zek1.htm", "<HTML><A HREF=\"ears_zek2.htm\">2</A></HTML>\r\n");
    write_whole(here / "www" / "ears_zek2.htm", "<HTML><A HREF=\"ears_zek1.htm\">1</A></HTML>\r\n");
    write_whole(here / "www" / "index.html", "<html><a href=\"ears_zek1.htm\">in</a></html>\r\n");
}

// What a visitor meets, from index.html.
std::string site_problem(const std::filesystem::path& www) {
    return ears_test::site_walk_problem(
        [&](const std::string& name) -> std::optional<std::string> {
            if (!std::filesystem::exists(www / name)) return std::nullopt;
            return read_whole(www / name);
        },
        {"index.html"});
}

// The folder's files and their bytes, the date stamps as one word.
std::map<std::string, std::string> state_of(const std::filesystem::path& www) {
    static const std::regex stamp("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4}");
    std::map<std::string, std::string> state;
    for (const auto& entry : std::filesystem::directory_iterator(www))
        state[entry.path().filename().string()] = std::regex_replace(read_whole(entry.path()), stamp, "STAMP");
    return state;
}

// A run of `ears site` on the real system, stopped at its `stop_at`th
// call (never, at 0), with a console and a clock of the test's own.
struct site_run {
    int status;
    long calls;
};
site_run run_site_stopped_at(long stop_at) {
    stopping_file_system files(real_system().files, stop_at == 0 ? LONG_MAX : stop_at);
    ears_test::memory_console console;
    ears_test::memory_clock clock;
    system_interface sys{files, console, clock};
    site_options quiet;
    quiet.voice = console_voice::problems_only;
    const int status = run_site(sys, quiet);
    return {status, files.calls()};
}

TEST(killed_run, every_call_of_a_killed_run_leaves_links_that_resolve) {
    const std::filesystem::path here = ears_test::real_system_folder();
    std::filesystem::create_directories(here);
    const std::filesystem::path was = std::filesystem::current_path();
    std::filesystem::current_path(here);
    make_collection(here);
    const site_run clean = run_site_stopped_at(0);
    ASSERT_EQ(clean.status, RUN_DONE);
    const std::map<std::string, std::string> expected = state_of(here / "www");
    for (long call = 1; call <= clean.calls && !HasFailure(); ++call) {
        SCOPED_TRACE("killed at call " + std::to_string(call) + " of " + std::to_string(clean.calls));
        make_collection(here);
        (void)run_site_stopped_at(call);
        EXPECT_EQ(site_problem(here / "www"), "");
        EXPECT_EQ(run_site_stopped_at(0).status, RUN_DONE);
        EXPECT_EQ(state_of(here / "www"), expected);
    }
    std::filesystem::current_path(was);
    ears_test::remove_tree(here);
}

}  // namespace
}  // namespace ears
