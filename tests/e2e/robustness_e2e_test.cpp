// The programs under hostile conditions: a disk that fills up mid-run,
// outputs that cannot be removed, random collections, and a real browser
// reading a page with names chosen to break it.
#include <gtest/gtest.h>

#include <functional>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace ears_test {
namespace {

// A small tmpfs mounted on the collection directory for one test.
class full_disk_test : public temp_dir_test {
protected:
    void SetUp() override {
        temp_dir_test::SetUp();
        EARS_REQUIRE_ROOT("the disk-full tests mount a small tmpfs");
        ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=1m,mode=0777"), 0)
            << "the disk-full tests mount a tmpfs and need root";
        mounted_ = true;
    }
    void TearDown() override {
        if (mounted_) ::umount2(dir.c_str(), MNT_DETACH);
        temp_dir_test::TearDown();
    }

public:
    // Leaves room for exactly one more 4 KiB page beside what is stored now.
    void shrink_to_one_free_page() {
        struct stat st {};
        long used_pages = 0;
        for (const std::string& name : item_order(dir)) {
            ASSERT_EQ(::stat(path(name).c_str(), &st), 0);
            used_pages += (st.st_size + 4095) / 4096;
        }
        const std::string options = "size=" + std::to_string((used_pages + 1) * 4096);
        ASSERT_EQ(::mount("tmpfs", dir.c_str(), "tmpfs", MS_REMOUNT, options.c_str()), 0);
    }

private:
    bool mounted_ = false;
};

// Takes the reports of short writes (of fields, and of a unit's texts) out
// of a console stream, checking their form, and returns what is left.
std::string without_field_errors(const std::string& err, const std::string& path, int& reports,
                                 std::vector<int>& errnos) {
    const std::regex report("\nError! writing (ear_count_string|offset_name|offset_class|"
                            "offset_level|graphic_ear|file_name|text) to " + path +
                            "\nerrno = (-?[0-9]+)\n");
    std::string rest;
    auto begin = std::sregex_iterator(err.begin(), err.end(), report);
    std::size_t last = 0;
    reports = 0;
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        rest += err.substr(last, static_cast<std::size_t>(it->position()) - last);
        last = static_cast<std::size_t>(it->position() + it->length());
        errnos.push_back(std::stoi((*it)[2]));
        ++reports;
    }
    return rest + err.substr(last);
}

void expect_disk_full_run(program which, const std::string& dir, const std::string& output,
                          full_disk_test& fixture) {
    const run_result full = run(which, dir);
    ASSERT_EQ(full.status, 0);
    const std::string complete = read_file(dir + "/" + output);
    ASSERT_GT(complete.size(), 4096u);
    ASSERT_EQ(::unlink((dir + "/" + output).c_str()), 0);
    fixture.shrink_to_one_free_page();

    const run_result result = run(which, dir);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    const std::string stored = read_file(dir + "/" + output);
    EXPECT_EQ(stored.size(), 4096u);
    // A byte-exact prefix of the full output; only the date may differ.
    std::string expected = complete.substr(0, stored.size());
    const std::string listing_marker = "Last updated on ";
    const std::string page_marker = "</TD>\r\n\t\t<TD><FONT SIZE=\"2\"><STRONG>";
    const std::size_t stamp_at = which == program::earlist
                                     ? stored.find(listing_marker) + listing_marker.size()
                                     : stored.find(page_marker) + page_marker.size();
    expect_stamp_in_run(stored.substr(stamp_at, 24) + "\n", result);
    expected.replace(stamp_at, 24, stored.substr(stamp_at, 24));
    EXPECT_EQ(stored, expected);

    int reports = 0;
    std::vector<int> errnos;
    EXPECT_EQ(without_field_errors(result.err, output, reports, errnos), full.err);
    EXPECT_GT(reports, 0);
    // After the first short write every field fails on a full disk.
    for (std::size_t i = 1; i < errnos.size(); ++i) EXPECT_EQ(errnos[i], 28) << i;
}

TEST_F(full_disk_test, earlist_reports_each_lost_field_and_ends_with_status_one) {
    for (int i = 0; i < 40; ++i)
        put("ear" + std::to_string(i) + ".itm", item_bytes({"Player" + std::to_string(i), 20, 9, true}));
    expect_disk_full_run(program::earlist, dir, "ears_dir.txt", *this);
}

TEST_F(full_disk_test, earpages_reports_each_lost_field_and_ends_with_status_one) {
    for (int i = 0; i < 40; ++i)
        put("ear" + std::to_string(i) + ".itm", item_bytes({"Player" + std::to_string(i), 21, 9, true}));
    expect_disk_full_run(program::earpages, dir, "ears_zek1.htm", *this);
}

// Random collections, one for each seed: no item file and no ear may be
// lost.
class random_collection_test : public temp_dir_test,
                               public ::testing::WithParamInterface<unsigned> {};

struct parsed_listing {
    std::vector<int> numbers;
    std::vector<std::string> files;
};

parsed_listing parse_listing(const std::string& stored) {
    const std::string rule = "\r\n" + std::string(75, '*') + "\r\n";
    parsed_listing p;
    std::size_t at = stored.find(rule);  // the header's rule
    at = stored.find("\r\n", at + rule.size()) + 2;  // after the column titles
    while (at < stored.size()) {
        const std::size_t end = stored.find(rule, at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "listing line without its rule";
            break;
        }
        const std::string line = stored.substr(at, end - at);
        const std::size_t tab = line.find('\t');
        const std::size_t tabs = line.find("\t\t", tab + 1);
        p.numbers.push_back(std::stoi(line.substr(0, tab)));
        p.files.push_back(line.substr(tab + 1, tabs - tab - 1));
        at = end + rule.size();
    }
    return p;
}

TEST_P(random_collection_test, every_item_gets_one_line_and_every_ear_one_row) {
    std::mt19937 random(GetParam());
    std::set<std::string> listed;  // files that deliver at least one byte
    const char* const extensions[] = {".itm", ".ITM", ".Itm", ".iTm"};
    const char* const decoys[] = {".itmx", ".itm.bak", ".txt", "itm", ".itm~"};
    for (int i = 0; i < 300; ++i) {
        const bool decoy = random() % 8 == 0;
        const std::string name = "f" + std::to_string(i) +
                                 (decoy ? decoys[random() % 5] : extensions[random() % 4]);
        const std::size_t size = random() % 1025;
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            const auto pick = random() % 100;
            c = static_cast<char>(pick < 4 ? '\r' : pick < 8 ? '\n' : pick < 9 ? 0x1A
                                                                 : random() % 256);
        }
        if (size > 393 && random() % 2 == 0) {  // make many of them ears
            bytes[392] = 23;
            bytes[393] = 0;
        }
        put(name, bytes);
        if (!decoy && size > 0 && bytes[0] != 0x1A) listed.insert(name);
    }

    const run_result list = run(program::earlist, dir);
    ASSERT_EQ(list.status, 0);
    const std::vector<std::string> order = reported_order(list.err, dir);
    const parsed_listing p = parse_listing(read_file(path("ears_dir.txt")));
    std::vector<std::string> expected_files;
    for (const std::string& f : order)
        if (listed.count(f)) expected_files.push_back(f);
    EXPECT_EQ(p.files, expected_files);
    for (std::size_t i = 0; i < p.numbers.size(); ++i) EXPECT_EQ(p.numbers[i], int(i) + 1);

    const run_result pages = run(program::earpages, dir);
    ASSERT_EQ(pages.status, 0);
    const std::regex not_an_ear("NOT AN EAR! count=([0-9]+)\n");
    int non_ears = 0;
    for (auto it = std::sregex_iterator(pages.err.begin(), pages.err.end(), not_an_ear);
         it != std::sregex_iterator(); ++it)
        ++non_ears;
    const int ears = static_cast<int>(listed.size()) - non_ears;
    std::vector<int> rows;
    const std::regex row_start("\t<TR><TD>([0-9]+)\\.</TD>");
    for (int page = 1; file_exists(path("ears_zek" + std::to_string(page) + ".htm")); ++page) {
        const std::string stored = read_file(path("ears_zek" + std::to_string(page) + ".htm"));
        for (auto it = std::sregex_iterator(stored.begin(), stored.end(), row_start);
             it != std::sregex_iterator(); ++it)
            rows.push_back(std::stoi((*it)[1]));
    }
    ASSERT_EQ(static_cast<int>(rows.size()), ears);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], int(i) + 1);
}

INSTANTIATE_TEST_SUITE_P(seeds, random_collection_test,
                         ::testing::Values(20261211u, 20261212u, 20261213u));

// A generated page in headless Chromium: every ear is a table row, and the
// names that try to inject markup stay text.
class browser_test : public temp_dir_test {
protected:
    // The page's DOM after Chromium has loaded it (support.h).
    std::string chromium_dom(const std::string& page, const std::string& window_size = "") {
        return ears_test::chromium_dom(root, dir, page, window_size);
    }
    // `count` ear files e000.itm, e001.itm, ..., item `i` as `item_of` makes it.
    void put_ears(int count, const std::function<item_fields(int)>& item_of) {
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "e%03d.itm", i);
            put(name, item_bytes(item_of(i)));
        }
    }
    void SetUp() override {
        temp_dir_test::SetUp();
        if (chromium().empty()) EARS_SKIP("needs chromium");
    }
};

// The files of a folder over HTTP on 127.0.0.1, as an ordinary web server
// sends pages: "Content-Type: text/html" with no character set, so the
// browser goes by what the page itself says.
class page_server {
public:
    explicit page_server(std::string folder) : folder_(std::move(folder)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        serving_ = std::thread([this] { serve(); });
    }
    ~page_server() {
        stop_ = true;
        if (serving_.joinable()) serving_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    page_server(const page_server&) = delete;
    page_server& operator=(const page_server&) = delete;

    std::string url(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }
    bool ready() const { return port_ != 0; }

private:
    // Pages without a character set; pictures as what they are.
    static std::string type_of(const std::string& name) {
        const std::string extension = name.substr(name.rfind('.') + 1);
        if (extension == "jpg") return "image/jpeg";
        if (extension == "gif") return "image/gif";
        return "text/html";
    }

    void serve() {
        while (!stop_) {
            pollfd waiting {listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 100) <= 0) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            // A browser may open a connection it never uses (a preconnect)
            // and close it: nothing to answer.
            const std::size_t space = request.find(' ');
            if (space == std::string::npos || space + 2 > request.size()) {
                ::close(client);
                continue;
            }
            // "GET /name HTTP/1.1": only plain names of the folder are served.
            const std::size_t start = space + 2;
            const std::string name = request.substr(start, request.find(' ', start) - start);
            const bool known = name.find_first_of("/?") == std::string::npos && !name.empty() &&
                               file_exists(folder_ + "/" + name);
            const std::string body = known ? read_file(folder_ + "/" + name) : "";
            const std::string head =
                std::string(known ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                "Content-Type: " + type_of(name) + "\r\nContent-Length: " + std::to_string(body.size()) +
                "\r\nConnection: close\r\n\r\n";
            const std::string reply = head + body;
            for (std::size_t sent = 0; sent < reply.size();) {
                const ssize_t n = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(client);
        }
    }

    std::string folder_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread serving_;
};

// A page made with settings, served as a web server serves it: the
// browser reads the owner's accented name and a name from the game's
// Windows code page as written, and asks for the counter at the address
// that ears.ini gives, query string and all.
TEST_F(browser_test, settings_pages_read_right_when_served) {
    const std::string counter = "/cgi-bin/count?id=7&reg_id=3&not.x=1&page=";
    put("ears.ini", "owner = Quilliam Br\xC3\xA5nd\ncounter = " + counter + "\n");
    put("a.itm", item_bytes({"Bj\xF6rn", 20, 7, true}));
    ASSERT_EQ(run(program::earpages, dir).status, 0);
    const page_server server(dir);
    ASSERT_TRUE(server.ready());
    const std::string dom = chromium_dom(server.url("ears_zek1.htm"));
    // The DOM as Chromium serializes it: text as UTF-8, & in an attribute
    // as &amp;.
    const auto found = [&](const char* pattern) {
        std::smatch match;
        return std::regex_search(dom, match, std::regex(pattern)) ? match[1].str() : "(none)";
    };
    EXPECT_EQ(found("<title>([^<]*)</title>"), "Quilliam Br\xC3\xA5nd's Trophyroll, page 1") << dom;
    EXPECT_EQ(found("<td>1\\.</td><td>&nbsp;</td><td>([^<]*)</td>"), "Bj\xC3\xB6rn");
    EXPECT_EQ(found("alt=\"EAR OF ([^\"]*)\""), "Bj\xC3\xB6rn  LEVEL : 7");
    std::string src = found("<img src=\"([^\"]*)\"[^>]*alt=\"Page Counter Image\"");
    for (std::size_t at = src.find("&amp;"); at != std::string::npos; at = src.find("&amp;", at + 1))
        src.replace(at, 5, "&");
    EXPECT_EQ(src, counter + "ears_zek1.htm");
}

TEST_F(browser_test, hostile_names_render_as_text_in_chromium) {
    const std::vector<std::string> names = {
        "<script>document.title='pwned'</script>", "a\" onerror=\"alert(1)", "Tom &amp; Jerry",
        "<img src=x onerror=alert(2)>", "Plain"};
    for (std::size_t i = 0; i < names.size(); ++i)
        put("n" + std::to_string(i) + ".itm", item_bytes({names[i], 20, 7, true}));
    ASSERT_EQ(run(program::earpages, dir).status, 0);

    const std::string dom = chromium_dom(path("ears_zek1.htm"));
    ASSERT_NE(dom.find("</table>"), std::string::npos) << dom;

    // The Last Update row, the column titles, and one row per ear.
    std::size_t rows = 0;
    for (std::size_t at = dom.find("<tr>"); at != std::string::npos; at = dom.find("<tr>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 2 + names.size());
    // No element or attribute came out of a name.
    EXPECT_EQ(dom.find("<script"), std::string::npos);
    EXPECT_EQ(dom.find("<img src=\"x\""), std::string::npos);
    EXPECT_EQ(std::regex_search(dom, std::regex("<[^>]* onerror=\"")), false);
    EXPECT_EQ(dom.find("pwned</title>"), std::string::npos);
    // Each name is there as text.
    EXPECT_NE(dom.find("<td>&lt;script&gt;document.title='pwned'&lt;/script&gt;</td>"),
              std::string::npos);
    EXPECT_NE(dom.find("<td>a\" onerror=\"alert(1)</td>"), std::string::npos);
    EXPECT_NE(dom.find("<td>Tom &amp;amp; Jerry</td>"), std::string::npos);
    EXPECT_NE(dom.find("alt=\"EAR OF a&quot; onerror=&quot;alert(1)  LEVEL : 7\""),
              std::string::npos);
}

// On a phone's screen, 360 CSS pixels wide, a page made with settings fits:
// it says so (the viewport line), and with names of 18 characters no row
// makes it scroll sideways. The page is looked at with a line added at its
// end that lays it out 360 pixels wide (a headless window is never that
// narrow) and tells where its rightmost element ends.
TEST_F(browser_test, a_page_fits_a_phones_width) {
    put("ears.ini", "owner = Vexa\n");
    put("a.itm", item_bytes({"WWWWWWWWWWWWWWWWWW", 19, 0x80, true}));
    put("b.itm", item_bytes({"Mmmmmmmmmmmmmmmmmm", 22, 100, true}));
    for (int i = 0; i < 3; ++i) put("c" + std::to_string(i) + ".itm", item_bytes({"Bjorn", 20, 7, true}));
    ASSERT_EQ(run(program::earpages, dir).status, 0);
    const std::string page = read_file(path("ears_zek1.htm"));
    EXPECT_NE(page.find("<META NAME=\"viewport\" CONTENT=\"width=device-width, initial-scale=1\">"),
              std::string::npos);
    write_file(path("measured.htm"),
               page + "<script>document.documentElement.style.width = '360px';\n"
                      "var right = 0, all = document.querySelectorAll('body *');\n"
                      "for (var i = 0; i < all.length; ++i)\n"
                      "  right = Math.max(right, all[i].getBoundingClientRect().right);\n"
                      "document.title = 'width ' + Math.ceil(right) + ' of 360';</script>\n");
    const std::string dom = chromium_dom(path("measured.htm"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(dom, match, std::regex("<title>width ([0-9]+) of ([0-9]+)</title>"))) << dom;
    EXPECT_EQ(std::stoi(match[2].str()), 360);
    EXPECT_LE(std::stoi(match[1].str()), std::stoi(match[2].str()));
}

// On a phone's screen, 360 CSS pixels wide, every kind of page of a site
// with views fits, with the site's stylesheet and without it (the owner's
// removed, or not yet loaded): the pages, a view, and the view by name
// with its initials; and on each, the entry of the navigation line that
// stands for it is marked where it is, and is no link. Each page is looked
// at as a_page_fits_a_phones_width looks, beside the site's files.
TEST_F(browser_test, every_page_of_a_site_fits_a_phone_and_marks_where_one_is) {
    put("ears.ini", "owner = Vexa\nsite_url = https://example.org/e/\nper_page = 50\n");
    put_ears(60, [](int i) -> item_fields {
        const char* names[] = {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "Mmmmmmmmmmmmmmmmmm", "\xD0\x96\xD0\xB0\xD0\xBD",
                               "1st", "\xE6\xBC\xA2\xE5\xAD\x97"};
        return {names[i % 5] + std::string(i % 7 == 0 ? "" : std::to_string(i)), static_cast<unsigned char>(19 + i % 5),
                static_cast<unsigned char>(100 + i % 20), true};
    });
    run_options site;
    site.args = {"site"};
    ASSERT_EQ(run(program::ears, dir, site).status, 0);
    const std::string measure =
        "<script>document.documentElement.style.width = '360px';\n"
        "var right = 0, all = document.querySelectorAll('body *');\n"
        "for (var i = 0; i < all.length; ++i)\n"
        "  right = Math.max(right, all[i].getBoundingClientRect().right);\n"
        "var marked = document.querySelectorAll('[aria-current=page]'), linked = 0;\n"
        "for (var m = 0; m < marked.length; ++m) if (marked[m].closest('a')) ++linked;\n"
        "document.title = 'width ' + Math.ceil(right) + ' of 360, marked ' + marked.length + ', linked ' + linked;"
        "</script>\n";
    for (const bool look : {true, false}) {
        if (!look) {
            ASSERT_EQ(::unlink(path("ears.css").c_str()), 0);
        }
        for (const char* page : {"ears_zek1.htm", "ears_all_1.htm", "ears_name_1.htm"}) {
            SCOPED_TRACE(std::string(page) + (look ? ", with the stylesheet" : ", without"));
            write_file(path("measured.htm"), read_file(path(page)) + measure);
            const std::string dom = chromium_dom(path("measured.htm"));
            std::smatch match;
            ASSERT_TRUE(std::regex_search(dom, match,
                                          std::regex("<title>width ([0-9]+) of 360, marked ([0-9]+), linked ([0-9]+)</title>")))
                << dom;
            EXPECT_LE(std::stoi(match[1].str()), 360);
            EXPECT_EQ(match[2].str(), "2");
            EXPECT_EQ(match[3].str(), "0");
        }
    }
}

// On a phone's screen a page made with settings breaks no word but a
// player's name: every other cell of the ear table (a number from 100 up, a
// class, a level, a column's heading) is one line, and a name that fits
// its cell is one line too;
// its links, visited ones too, stand out from the page's dark background
// by 4.5:1 or more; its title says its number. The page is served, and
// shown in a frame 360 pixels wide (a headless window is never that
// narrow), whose layout a script of the served site measures.
TEST_F(browser_test, on_a_phone_only_names_break_and_links_stand_out) {
    put("ears.ini", "owner = Vexa\nsummary = no\n");
    put_ears(201, [](int i) -> item_fields {
        return {i == 150 ? "Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww" : "Unknown", 23,
                static_cast<unsigned char>(100 + i % 20), true};
    });
    ASSERT_EQ(run(program::earpages, dir).status, 0);
    write_file(path("check.html"),
               "<!DOCTYPE html><html><head><title>waiting</title></head><body>"
               "<iframe id=\"page\" src=\"ears_zek1.htm\" style=\"width: 360px; height: 800px; border: 0\">"
               "</iframe><script>\n"
               "function lines(cell) {\n"
               "  var range = cell.ownerDocument.createRange(); range.selectNodeContents(cell);\n"
               "  var tops = {}, rects = range.getClientRects();\n"
               "  for (var i = 0; i < rects.length; ++i) if (rects[i].width > 0) tops[Math.round(rects[i].top)] = 1;\n"
               "  return Object.keys(tops).length;\n}\n"
               "function luminance(rgb) {\n"
               "  var v = rgb.match(/[0-9]+/g).slice(0, 3).map(function (x) {\n"
               "    x /= 255; return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4); });\n"
               "  return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];\n}\n"
               "function contrast(a, b) { var x = luminance(a), y = luminance(b);\n"
               "  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05); }\n"
               "var frame = document.getElementById('page');\n"
               "frame.onload = function () {\n"
               "  var d = frame.contentDocument, w = frame.contentWindow;\n"
               "  var broken = [], names = 0, rows = d.querySelectorAll('tr');\n"
               "  for (var r = 0; r < rows.length; ++r)\n"
               "    for (var c = 0; c < rows[r].cells.length && rows[r].cells.length == 11; ++c) {\n"
               "      var cell = rows[r].cells[c];\n"
               "      if (w.getComputedStyle(cell).display == 'none') continue;\n"
               "      if (c == 2 && rows[r].previousElementSibling) { if (lines(cell) > 1) ++names; continue; }\n"
               "      if (lines(cell) > 1) broken.push(cell.textContent);\n"
               "    }\n"
               "  var background = w.getComputedStyle(d.body).backgroundColor, worst = 99;\n"
               "  var links = d.querySelectorAll('a[href]');\n"
               "  for (var i = 0; i < links.length; ++i)\n"
               "    worst = Math.min(worst, contrast(w.getComputedStyle(links[i]).color, background));\n"
               "  var probe = d.createElement('span'); d.body.appendChild(probe);\n"
               "  for (var s = 0; s < d.styleSheets.length; ++s)\n"
               "    for (var k = 0; k < d.styleSheets[s].cssRules.length; ++k) {\n"
               "      var rule = d.styleSheets[s].cssRules[k];\n"
               "      if (/visited/i.test(rule.selectorText || '')) {\n"
               "        probe.style.color = rule.style.color;\n"
               "        worst = Math.min(worst, contrast(w.getComputedStyle(probe).color, background)); }\n"
               "    }\n"
               "  document.title = 'broken [' + broken.join('|') + '] names ' + names + ' links ' + links.length +\n"
               "    ' worst ' + worst.toFixed(2) + ' wide ' + d.documentElement.scrollWidth + ' title ' + d.title;\n"
               "};\n</script></body></html>\n");
    const page_server server(dir);
    ASSERT_TRUE(server.ready());
    const std::string dom = chromium_dom(server.url("check.html"));
    std::smatch match;
    ASSERT_TRUE(std::regex_search(dom, match,
                                  std::regex("<title>broken \\[([^\\]]*)\\] names ([0-9]+) links ([0-9]+) "
                                             "worst ([0-9.]+) wide ([0-9]+) title ([^<]*)</title>")))
        << dom;
    EXPECT_EQ(match[1].str(), "");             // no cell but a name breaks
    EXPECT_EQ(match[2].str(), "1");            // the one name too long for its cell does
    EXPECT_GE(std::stoi(match[3].str()), 2);   // the page numbers and Next Page
    EXPECT_GE(std::stod(match[4].str()), 4.5);
    EXPECT_LE(std::stoi(match[5].str()), 360); // nothing scrolls sideways
    EXPECT_EQ(match[6].str(), "Vexa's Trophyroll, page 1");
}

// On a phone's screen, 360 CSS pixels wide, the views of ears site fit:
// nothing scrolls sideways, and in a view's table only a player's name
// breaks; the pages with their line to the views fit too. Each is served,
// and shown in a frame 360 pixels wide, whose layout a script measures.
TEST_F(browser_test, on_a_phone_no_view_scrolls_sideways_and_only_names_break) {
    put("ears.ini", "owner = Vexa\nsummary = no\nper_page = 20\n");
    put_ears(30, [](int i) -> item_fields {
        return {i == 3 ? "Wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww" : "Bjorn", static_cast<unsigned char>(19 + i % 5),
                static_cast<unsigned char>(100 + i), true};
    });
    run_options args;
    args.args = {"site"};
    ASSERT_EQ(run(program::ears, dir, args).status, 0);
    const page_server server(dir);
    ASSERT_TRUE(server.ready());
    for (const char* shown : {"ears_all_1.htm", "ears_newest_2.htm", "ears_warriors_1.htm", "ears_zek1.htm"}) {
        SCOPED_TRACE(shown);
        write_file(path("check.html"),
                   "<!DOCTYPE html><html><head><title>waiting</title></head><body>"
                   "<iframe id=\"page\" src=\"" + std::string(shown) +
                   "\" style=\"width: 360px; height: 800px; border: 0\"></iframe><script>\n"
                   "function lines(cell) {\n"
                   "  var range = cell.ownerDocument.createRange(); range.selectNodeContents(cell);\n"
                   "  var tops = {}, rects = range.getClientRects();\n"
                   "  for (var i = 0; i < rects.length; ++i) if (rects[i].width > 0) tops[Math.round(rects[i].top)] = 1;\n"
                   "  return Object.keys(tops).length;\n}\n"
                   "var frame = document.getElementById('page');\n"
                   "frame.onload = function () {\n"
                   "  var d = frame.contentDocument, broken = [], names = 0, cells = d.querySelectorAll('td, th');\n"
                   "  for (var c = 0; c < cells.length; ++c) {\n"
                   "    if (cells[c].className == 'name') { if (lines(cells[c]) > 1) ++names; continue; }\n"
                   "    if (cells[c].parentNode.cells.length == 5 && lines(cells[c]) > 1) broken.push(cells[c].textContent);\n"
                   "  }\n"
                   "  document.title = 'broken [' + broken.join('|') + '] names ' + names + ' wide ' +\n"
                   "    d.documentElement.scrollWidth;\n"
                   "};\n</script></body></html>\n");
        const std::string dom = chromium_dom(server.url("check.html"));
        std::smatch match;
        ASSERT_TRUE(std::regex_search(dom, match, std::regex("<title>broken \\[([^\\]]*)\\] names ([0-9]+) wide ([0-9]+)</title>")))
            << dom;
        EXPECT_EQ(match[1].str(), "");              // no cell but a name breaks
        EXPECT_LE(std::stoi(match[3].str()), 360);  // nothing scrolls sideways
        if (std::string(shown) == "ears_all_1.htm") {
            EXPECT_EQ(match[2].str(), "1");  // the long name does
        }
    }
}

// With index = yes the site's folder has a way in: index.html takes a
// visitor to page 1 (by its refresh; no script); without it there is none.
TEST_F(browser_test, index_html_leads_to_page_1_when_asked_for) {
    put("a.itm", BRAKK.bytes());
    put("ears.ini", "owner = Vexa\n");
    ASSERT_EQ(run(program::earpages, dir).status, 0);
    EXPECT_FALSE(file_exists(path("index.html")));
    put("ears.ini", "owner = Vexa\nindex = yes\n");
    run_options again;
    again.input = "\n";
    ASSERT_EQ(run(program::earpages, dir, again).status, 0);
    ASSERT_TRUE(file_exists(path("index.html")));
    EXPECT_EQ(read_file(path("index.html")).find("<script"), std::string::npos);
    const page_server server(dir);
    ASSERT_TRUE(server.ready());
    const std::string dom = chromium_dom(server.url("index.html"));
    EXPECT_NE(dom.find("<title>Vexa's Trophyroll, page 1</title>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<td>Brakk</td>"), std::string::npos);
}

// The last page shows the collection as bars: one per class that has
// ears, and the same in words for a screen reader, as Chromium sees them.
TEST_F(browser_test, the_chart_has_a_bar_per_class_and_its_words) {
    put("ears.ini", "owner = Vexa\n");
    put("a.itm", BRAKK.bytes());
    put("b.itm", SLY.bytes());
    put("c.itm", item_bytes({"Morgana", 21, 20, true}));
    ASSERT_EQ(run(program::earpages, dir).status, 0);
    const std::string dom = chromium_dom(path("ears_zek1.htm"));
    std::size_t class_bars = 0;
    for (std::size_t at = dom.find("class=\"class-bar\""); at != std::string::npos;
         at = dom.find("class=\"class-bar\"", at + 1))
        ++class_bars;
    EXPECT_EQ(class_bars, 2u) << dom;  // Warrior, Rogue
    EXPECT_NE(dom.find("role=\"img\""), std::string::npos);
    EXPECT_NE(dom.find("Ears per class: Warrior 1, Rogue 2."), std::string::npos);
}

// The listing made with settings, served by a web server that names no
// character set for a text file (Python's own), shows its names as they
// are: it says it is UTF-8 with its byte-order mark.
TEST_F(browser_test, the_listing_reads_right_when_served) {
    const std::string python = find_tool("EARS_PYTHON", "python3");
    if (python.empty()) EARS_SKIP("needs python3");
    put("ears.ini", "owner = Quilliam Br\xC3\xA5nd\n");
    put("a.itm", item_bytes({"Bj\xF6rn", 20, 7, true}));
    ASSERT_EQ(run(program::earlist, dir).status, 0);
    // A port that was free a moment ago.
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));
    ::close(probe);
    spawn_options serving;
    serving.command = {python, "-m", "http.server", port, "--bind", "127.0.0.1", "--directory", dir};
    const int server = spawn_program(program::earlist, dir, serving);
    // Ready once it takes a connection; tried a bounded number of times.
    bool ready = false;
    for (int attempt = 0; attempt < 200 && !ready; ++attempt) {
        const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ready = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(client);
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::string dom;
    if (ready) dom = chromium_dom("http://127.0.0.1:" + port + "/ears_dir.txt");
    ::kill(server, SIGTERM);
    (void)wait_program(server, 30);
    ASSERT_TRUE(ready);
    EXPECT_NE(dom.find("Quilliam Br\xC3\xA5nd's Trophyroll"), std::string::npos) << dom;
    EXPECT_NE(dom.find("Bj\xC3\xB6rn"), std::string::npos);
    EXPECT_EQ(dom.find("\xC3\x83"), std::string::npos);  // no "Ã": UTF-8 read as Latin-1
}

// The sample collection's site, made by one run into an output folder
// and served from there, as a visitor's browser shows it: every picture
// the page shows (each IMG, and the background) has loaded as a picture,
// none of them copied by hand.
TEST_F(browser_test, every_picture_of_a_page_served_from_the_output_folder_loads) {
    for (const auto& entry : std::filesystem::directory_iterator(EARS_SOURCE_DIR "/sample"))
        write_file(path(entry.path().filename().string()), read_file(entry.path().string()));
    put("ears.ini", read_file(path("ears.ini")) + "output = site\n");
    ASSERT_EQ(::mkdir(path("site").c_str(), 0755), 0);
    ASSERT_EQ(run(program::earpages, dir).status, 0);
    // A page of the same site that looks into the served page once it
    // has loaded, pictures and all.
    write_file(path("site/check.html"),
               "<!DOCTYPE html><html><body><pre id=\"out\"></pre>"
               "<iframe id=\"page\" src=\"ears_zek1.htm\"></iframe><script>\n"
               "var frame = document.getElementById('page');\n"
               "frame.onload = function () {\n"
               "  var d = frame.contentDocument, seen = [];\n"
               "  for (var i = 0; i < d.images.length; ++i)\n"
               "    seen.push(d.images[i].getAttribute('src') + '=' + d.images[i].naturalWidth);\n"
               "  var back = new Image();\n"
               "  back.onload = back.onerror = function () {\n"
               "    seen.push(d.body.getAttribute('background') + '=' + back.naturalWidth);\n"
               "    document.getElementById('out').textContent = seen.join(' ') + ' END';\n"
               "  };\n"
               "  back.src = d.body.getAttribute('background');\n"
               "};\n</script></body></html>\n");
    const page_server server(path("site"));
    ASSERT_TRUE(server.ready());
    const std::string dom = chromium_dom(server.url("check.html"));
    const std::size_t end = dom.find(" END</pre>");
    ASSERT_NE(end, std::string::npos) << dom;
    const std::string out_start = "<pre id=\"out\">";
    const std::size_t start = dom.find(out_start) + out_start.size();
    std::istringstream seen(dom.substr(start, end - start));
    std::set<std::string> pictures;
    for (std::string item; seen >> item;) {
        SCOPED_TRACE(item);
        const std::size_t equals = item.find('=');
        ASSERT_NE(equals, std::string::npos);
        EXPECT_GT(std::stoi(item.substr(equals + 1)), 0) << "the picture did not load";
        pictures.insert(item.substr(0, equals));
    }
    // The background, the label, and the classes of the sample's ears.
    EXPECT_EQ(pictures, (std::set<std::string>{"BACKGROUND.jpg", "lu.jpg", "pla_ear.gif",
                                                "rog_ear.gif", "sor_ear.gif", "unk_ear.gif",
                                                "war_ear.gif"}));
}

}  // namespace
}  // namespace ears_test
