// `ears serve`, the real program: the printed address answers with the
// site's files and the types a browser needs, and with 404 for anything
// that is no regular file of the site's folder; an item added is served
// after a rebuild; a bad ears.ini while serving is said and the old site
// stays served; SIGTERM ends it with no part left; Chromium shows the site
// from its address. The client is the distribution's HTTP library.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "support.h"

namespace ears_test {
namespace {

class serve_posix_test : public posix_only_test<> {
protected:
    void SetUp() override {
        posix_only_test<>::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (int i = 0; i < 5; ++i) put("e" + std::to_string(i) + ".itm", generated_ear(i).bytes());
        put("ears.ini", "owner = Vexa\noutput = www\nsite_url = https://example.org/e/\n");
        ASSERT_EQ(::mkdir(path("www").c_str(), 0755), 0);
    }
    void TearDown() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            (void)wait_program(pid_, 60);
        }
        posix_only_test<>::TearDown();
    }

    // Starts `ears serve --port 0`; the port it says it serves at, once it
    // says so.
    int start() {
        said_file_ = root + "/serve.err";
        const int err = ::open(said_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        spawn_options options;
        options.args = {"serve", "--port", "0"};
        options.streams.err = child_stream::of(err);
        pid_ = spawn_program(program::ears, dir, options);
        ::close(err);
        static const std::regex address("Serving the site in www at http://127\\.0\\.0\\.1:([0-9]+)/ \\(Ctrl-C stops\\)\n");
        int port = 0;
        eventually([&] {
            const std::string text = said();
            std::smatch found;
            if (!std::regex_search(text, found, address)) return false;
            port = std::stoi(found[1].str());
            return true;
        });
        return port;
    }
    std::string said() const { return read_file(said_file_); }

    // Whether `holds` comes to hold, looked at every 100 ms, within a bound
    // of the test's own clock (a hang's bound, not a speed's).
    static bool eventually(const std::function<bool()>& holds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < until) {
            if (holds()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return holds();
    }

    int pid_ = -1;
    std::string said_file_;
};

struct answer {
    int status = 0;
    std::string type;
    std::string body;
};

answer get(int port, const std::string& target, bool head = false) {
    httplib::Client client("127.0.0.1", port);
    const httplib::Result result = head ? client.Head(target.c_str()) : client.Get(target.c_str());
    if (!result) return {};
    return {result->status, result->get_header_value("Content-Type"), result->body};
}

TEST_F(serve_posix_test, serves_the_site_and_nothing_else_and_follows_the_collection) {
    write_file(root + "/outside.htm", "NOT THE SITE'S\n");
    const int port = start();
    ASSERT_NE(port, 0) << said();
    EXPECT_EQ(said().rfind("Published 1 page of 5 ears, 9 views", 0), 0u) << said();
    // What the run left beside the site: a hidden part, a folder, links.
    write_file(path("www/.ears-ears_zek9.htm"), "A PART\n");
    ASSERT_EQ(::mkdir(path("www/sub").c_str(), 0755), 0);
    ASSERT_EQ(::symlink((root + "/outside.htm").c_str(), path("www/out.htm").c_str()), 0);
    ASSERT_EQ(::symlink("ears_zek1.htm", path("www/same.htm").c_str()), 0);

    struct served_case {
        std::string target;
        int status;
        std::string type;
        std::string file;  // whose bytes come back
    };
    const served_case cases[] = {
        {"/", 200, "text/html; charset=utf-8", "index.html"},
        {"/ears_zek1.htm", 200, "text/html; charset=utf-8", "ears_zek1.htm"},
        {"/ears_name_1.htm?x=1", 200, "text/html; charset=utf-8", "ears_name_1.htm"},
        {"/feed.xml", 200, "application/atom+xml", "feed.xml"},
        {"/BACKGROUND.jpg", 200, "image/jpeg", "BACKGROUND.jpg"},
        {"/war_ear.gif", 200, "image/gif", "war_ear.gif"},
        {"/ears.css", 200, "text/css; charset=utf-8", "ears.css"},
        {"/ears.csv", 200, "text/csv; charset=utf-8", "ears.csv"},
        {"/ears.json", 200, "application/json", "ears.json"},
        {"/ears_dir.txt", 200, "text/plain; charset=utf-8", "ears_dir.txt"},
        {"/..%2fears.ini", 404, "", ""},
        {"/%2e%2e/ears.ini", 404, "", ""},
        {"/../ears.ini", 404, "", ""},
        {"/.ears-ears_zek9.htm", 404, "", ""},
        {"/.ears-lock", 404, "", ""},
        {"/out.htm", 404, "", ""},
        {"/same.htm", 404, "", ""},
        {"/sub", 404, "", ""},
        {"/sub/", 404, "", ""},
        {"/ears_zek2.htm", 404, "", ""},
    };
    for (const served_case& c : cases) {
        SCOPED_TRACE(c.target);
        const answer got = get(port, c.target);
        EXPECT_EQ(got.status, c.status);
        if (c.status != 200) continue;
        EXPECT_EQ(got.type, c.type);
        EXPECT_EQ(got.body, read_file(path("www/" + c.file)));
        const answer head = get(port, c.target, true);
        EXPECT_EQ(head.status, 200);
        EXPECT_EQ(head.type, c.type);
        EXPECT_EQ(head.body, "");
    }

    // An ear added: made again, and served.
    put("newcomer.itm", item_bytes({"Newcomer", 21, 60, true}));
    EXPECT_TRUE(eventually([&] { return get(port, "/ears_name_1.htm").body.find("Newcomer") != std::string::npos; }))
        << said();
    EXPECT_TRUE(eventually([&] { return said().find("Rebuilt: 1 page of 6 ears; ") != std::string::npos; })) << said();

    // A bad ears.ini is said, and the site served stays as it was.
    const std::string before = get(port, "/ears_zek1.htm").body;
    put("ears.ini", "owner = Vexa\noutput = www\nper_page = many\n");
    EXPECT_TRUE(eventually([&] {
        return said().find("\nears.ini:3: \"per_page\" is not a number from 1 to 1000\n"
                           "Not rebuilt: ears.ini is bad; the site served is as it was\n") != std::string::npos;
    })) << said();
    EXPECT_EQ(get(port, "/ears_zek1.htm").body, before);

    // In a browser, from the address alone.
    const bool browser = !chromium().empty();
    if (browser) {
        const std::string dom = chromium_dom(root, dir, "http://127.0.0.1:" + std::to_string(port) + "/");
        EXPECT_NE(dom.find("<title>Vexa's Trophyroll, page 1</title>"), std::string::npos) << dom;
        EXPECT_NE(dom.find("Newcomer"), std::string::npos);
    }

    // SIGTERM ends it cleanly: no part left.
    ASSERT_EQ(::kill(pid_, SIGTERM), 0);
    EXPECT_EQ(wait_program(pid_, 120), 0);
    pid_ = -1;
    EXPECT_TRUE(said().size() >= 16 && said().substr(said().size() - 16) == "Stopped serving\n") << said();
    for (const auto& entry : std::filesystem::directory_iterator(path("www"))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == ".ears-ears_zek9.htm" || name[0] != '.') << name << " is left";
    }
    if (!browser) EARS_SKIP("needs chromium for the browser's look at the served site");
}

}  // namespace
}  // namespace ears_test
