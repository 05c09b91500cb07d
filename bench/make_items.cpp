// Writes item files for trying the programs out and for timing them.
//
//   make_items sample DIR    the small sample collection of the README
//   make_items count N DIR   N realistic item files (ears of every class,
//                            some non-ears, some with CR LF pairs), always
//                            the same for the same N
//   make_items names N DIR   the same, with players' names in several
//                            scripts as UTF-8, and some in the game's own
//                            Windows-1252
//
// DIR is created when it is missing.
#include <cstdio>
#include <cstdlib>
#include <cstddef>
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

// The syllables of one script's names; the first of a name is written as
// `capital` gives it (its first letter capitalised, where the script has
// capitals).
struct script {
    const char* const* syllables;
    unsigned count;
    const char* const* capitals;  // null: as the syllable is
};

const char* const LATIN[] = {"ka", "ro", "zek", "mor", "dra", "li", "thu", "van", "el", "gor", "is", "ba"};
const char* const LATIN_CAPITALS[] = {"Ka", "Ro", "Zek", "Mor", "Dra", "Li", "Thu", "Van", "El", "Gor", "Is", "Ba"};
// Accented Latin, as UTF-8.
const char* const ACCENTED[] = {"bj\xC3\xB6", "r\xC3\xA5", "s\xC3\xB8", "\xC3\xA9l", "ni\xC3\xB1",
                                "\xC3\xBC", "gr\xC3\xA6", "\xC5\x82o"};
const char* const ACCENTED_CAPITALS[] = {"Bj\xC3\xB6", "R\xC3\xA5", "S\xC3\xB8", "\xC3\x89l",
                                         "Ni\xC3\xB1", "\xC3\x9C", "Gr\xC3\xA6", "\xC5\x81o"};
// The same sounds in the game's own Windows-1252, as its older names are.
const char* const WINDOWS_1252[] = {"bj\xF6", "r\xE5", "s\xF8", "\xE9l", "ni\xF1", "\xFC", "gr\xE6", "\x9Ao"};
const char* const WINDOWS_1252_CAPITALS[] = {"Bj\xF6", "R\xE5", "S\xF8", "\xC9l", "Ni\xF1", "\xDC", "Gr\xC6", "\x8Ao"};
const char* const CYRILLIC[] = {"\xD0\xB4\xD1\x80\xD0\xB0", "\xD0\xBA\xD0\xBE", "\xD0\xBB\xD0\xB5\xD0\xB2",
                                "\xD0\xBC\xD0\xB8\xD1\x80", "\xD1\x81\xD0\xB0"};
const char* const CYRILLIC_CAPITALS[] = {"\xD0\x94\xD1\x80\xD0\xB0", "\xD0\x9A\xD0\xBE",
                                         "\xD0\x9B\xD0\xB5\xD0\xB2", "\xD0\x9C\xD0\xB8\xD1\x80",
                                         "\xD0\xA1\xD0\xB0"};
const char* const GREEK[] = {"\xCE\xB1\xCF\x81", "\xCE\xB8\xCE\xB5", "\xCE\xBB\xCE\xBF",
                             "\xCE\xBD\xCE\xB9\xCE\xBA"};
const char* const GREEK_CAPITALS[] = {"\xCE\x91\xCF\x81", "\xCE\x98\xCE\xB5", "\xCE\x9B\xCE\xBF",
                                      "\xCE\x9D\xCE\xB9\xCE\xBA"};
// Kana, Hangul and Han have no capitals.
const char* const KANA[] = {"\xE3\x82\xAB", "\xE3\x83\xAA", "\xE3\x83\xA5", "\xE3\x82\xA6",
                            "\xE3\x83\x9F", "\xE3\x83\xA9"};
const char* const HANGUL[] = {"\xEB\xAF\xBC", "\xEC\xA4\x80", "\xED\x95\x98", "\xEC\x84\x9C"};
const char* const HAN[] = {"\xE9\xBE\x8D", "\xE9\xA3\x8E", "\xE6\x98\x8E", "\xE5\xB1\xB1"};
const char* const ARABIC[] = {"\xD8\xB3\xD9\x84", "\xD9\x85\xD9\x89", "\xD9\x86\xD9\x88\xD8\xB1",
                              "\xD8\xB1\xD8\xA7"};

template <class T, std::size_t N>
constexpr unsigned count_of(const T (&)[N]) {
    return static_cast<unsigned>(N);
}
#define SCRIPT(syllables, capitals) \
    script { syllables, count_of(syllables), capitals }

const script LATIN_ONLY[] = {SCRIPT(LATIN, LATIN_CAPITALS)};
const script MANY_SCRIPTS[] = {
    SCRIPT(LATIN, LATIN_CAPITALS),       SCRIPT(ACCENTED, ACCENTED_CAPITALS),
    SCRIPT(WINDOWS_1252, WINDOWS_1252_CAPITALS), SCRIPT(CYRILLIC, CYRILLIC_CAPITALS),
    SCRIPT(GREEK, GREEK_CAPITALS),       SCRIPT(KANA, nullptr),
    SCRIPT(HANGUL, nullptr),             SCRIPT(HAN, nullptr),
    SCRIPT(ARABIC, nullptr),
};

// N item files, their names from `scripts` (taken in turn).
bool make_count(long n, const std::string& dir, const script* scripts, unsigned script_count) {
    unsigned long state = 12345;
    auto next = [&state] {
        state = state * 6364136223846793005UL + 1442695040888963407UL;
        return static_cast<unsigned>(state >> 33);
    };
    for (long i = 0; i < n; ++i) {
        item_fields it;
        it.name.clear();
        const script& from = scripts[static_cast<unsigned long>(i) % script_count];
        const unsigned parts = 2 + next() % 3;
        for (unsigned p = 0; p < parts; ++p) {
            const unsigned pick = next() % from.count;
            it.name += p == 0 && from.capitals != nullptr ? from.capitals[pick] : from.syllables[pick];
        }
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
                 "       make_items names N DIR    the same, names in several scripts and some\n"
                 "                                 in Windows-1252\n"
                 "DIR is created when it is missing.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sample" && argc == 3) {
        return make_directory(argv[2]) && make_sample(argv[2]) ? 0 : 1;
    }
    if ((mode == "count" || mode == "names") && argc == 4) {
        const long n = parse_count(argv[2]);
        if (n < 0) return usage();
        const bool many = mode == "names";
        return make_directory(argv[3]) &&
                       make_count(n, argv[3], many ? MANY_SCRIPTS : LATIN_ONLY,
                                  many ? count_of(MANY_SCRIPTS) : 1)
                   ? 0
                   : 1;
    }
    return usage();
}
