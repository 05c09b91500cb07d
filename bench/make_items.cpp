// Writes item files for trying the programs out and for timing them.
//
//   make_items sample DIR    the small sample collection of the README
//   make_items count N DIR   N realistic item files (ears of every class,
//                            some non-ears, some with CR LF pairs), always
//                            the same for the same N
//
// DIR is created when it is missing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "item_builder.h"

namespace {

using ears_test::item_bytes;
using ears_test::item_fields;

bool write(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        std::perror(path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

bool make_sample(const std::string& dir) {
    const struct {
        const char* file;
        item_fields it;
    } sample[] = {
        {"morgana.itm", {"Morgana", 19, 40, true}},
        {"brakk.itm", {"Brakk the Bold", 20, 37, true}},
        {"sly.itm", {"Sly", 21, 12, true}},
        {"ironhide.itm", {"Ironhide", 22, 55, true}},
        {"stranger.itm", {"Stranger", 42, 1, true}},
        {"rennick.ITM", {"Ren & Stimpy", 21, 0xFF, true}},
        {"sword.itm", {"Longsword of Dawn", 20, 9, false}},
    };
    for (const auto& s : sample) {
        if (!write(dir + "/" + s.file, item_bytes(s.it))) return false;
    }
    // An odd one: a CR LF pair near the start moves every field one byte on,
    // and the text-mode read moves it back.
    std::string odd = item_bytes({"Oddity", 19, 23, true});
    odd.insert(20, "\r");
    odd[21] = '\n';
    // The sample's owner, so that its pages are complete without a counter,
    // and an order that does not depend on the file system.
    const std::string settings =
        "# The owner of the sample collection: the pages are theirs, with no counter,\n"
        "# and the items in the order of their names.\n"
        "owner = Sample Collector\nservice = Emberfall Online\nsince = 1 December 2026\n"
        "counter =\norder = name\n";
    return write(dir + "/oddity.itm", odd) && write(dir + "/empty.itm", "") &&
           write(dir + "/notes.txt", "not an item file\n") && write(dir + "/ears.ini", settings);
}

bool make_count(long n, const std::string& dir) {
    static const char* const syllables[] = {"ka", "ro", "zek", "mor", "dra", "li", "thu",
                                            "van", "el", "gor", "is", "ba"};
    unsigned long state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005UL + 1442695040888963407UL;
        return static_cast<unsigned>(state >> 33);
    };
    for (long i = 0; i < n; ++i) {
        item_fields it;
        const unsigned parts = 2 + next() % 3;
        for (unsigned p = 0; p < parts; ++p) it.name += syllables[next() % 12];
        it.name[0] = static_cast<char>(it.name[0] - 'a' + 'A');
        it.class_code = static_cast<unsigned char>(19 + next() % 5);
        it.level = static_cast<unsigned char>(1 + next() % 60);
        it.is_ear = next() % 10 != 0;
        std::string b = item_bytes(it);
        if (next() % 20 == 0) {  // a CR LF pair before the name
            b.insert(40, "\r");
            b[41] = '\n';
        }
        if (!write(dir + "/ear" + std::to_string(i) + ".itm", b)) return false;
    }
    return true;
}

bool make_directory(const std::string& dir) {
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error) {
        std::fprintf(stderr, "make_items: cannot create %s: %s\n", dir.c_str(),
                     error.message().c_str());
        return false;
    }
    return true;
}

// N as a whole number of 0 or more, or -1 when it is not one.
long parse_count(const char* text) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && n >= 0 ? n : -1;
}

int usage() {
    std::fprintf(stderr,
                 "usage: make_items sample DIR     the sample collection of the README\n"
                 "       make_items count N DIR    N item files, the same for the same N\n"
                 "DIR is created when it is missing.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sample" && argc == 3) {
        return make_directory(argv[2]) && make_sample(argv[2]) ? 0 : 1;
    }
    if (mode == "count" && argc == 4) {
        const long n = parse_count(argv[2]);
        if (n < 0) return usage();
        return make_directory(argv[3]) && make_count(n, argv[3]) ? 0 : 1;
    }
    return usage();
}
