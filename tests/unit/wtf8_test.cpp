#include "core/wtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace ears {
namespace {

// Names as Windows lists them go to WTF-8 and back unchanged, whatever
// they hold; what is written is UTF-8, with U+FFFD for a lone surrogate.
TEST(wtf8, names_go_there_and_back_exactly_and_are_shown_as_utf8) {
    struct name_case {
        const char* what;
        std::u16string utf16;
        std::string wtf8;
        std::string shown;  // empty: shown as it is
    };
    const name_case cases[] = {
        {"plain ASCII", u"a.itm", "a.itm", ""},
        {"Latin, Cyrillic, CJK", u"\u00e9\u0416\u6f22.itm", "\xc3\xa9\xd0\x96\xe6\xbc\xa2.itm", ""},
        {"a pair: one character past U+FFFF", u"\U0001F600.itm", "\xf0\x9f\x98\x80.itm", ""},
        {"a lone high surrogate", std::u16string(u"a") + char16_t(0xD800) + u".itm",
         "a\xed\xa0\x80.itm", "a\xef\xbf\xbd.itm"},
        {"a lone low surrogate at the end", std::u16string(u"b.itm") + char16_t(0xDFFF),
         "b.itm\xed\xbf\xbf", "b.itm\xef\xbf\xbd"},
        {"low before high: two lone ones", std::u16string(1, char16_t(0xDC00)) + char16_t(0xD800),
         "\xed\xb0\x80\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd"},
        // The edges of each encoded length.
        {"U+007F, the last of one byte", u"\u007F", "\x7f", ""},
        {"U+0080, the first of two", u"\u0080", "\xc2\x80", ""},
        {"U+07FF, the last of two", u"\u07FF", "\xdf\xbf", ""},
        {"U+0800, the first of three", u"\u0800", "\xe0\xa0\x80", ""},
        {"U+FFFF, the last of three", u"\uFFFF", "\xef\xbf\xbf", ""},
        {"U+10000, the first of four", u"\U00010000", "\xf0\x90\x80\x80", ""},
        {"U+10FFFF, the last of all", u"\U0010FFFF", "\xf4\x8f\xbf\xbf", ""},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wtf8_from_utf16(c.utf16), c.wtf8);
        EXPECT_EQ(utf16_from_wtf8(c.wtf8), c.utf16);
        EXPECT_EQ(utf8_where_it_differs(c.wtf8), c.shown);
    }
}

// The UTF-8 writer at the edges of each encoded length, and the reader
// that takes its bytes back.
TEST(wtf8, each_code_point_at_an_edge_is_written_in_its_own_bytes) {
    struct edge_case {
        char32_t code_point;
        std::string utf8;
    };
    const edge_case cases[] = {
        {0x7F, "\x7f"},
        {0x80, "\xc2\x80"},
        {0x7FF, "\xdf\xbf"},
        {0x800, "\xe0\xa0\x80"},
        {0xFFFF, "\xef\xbf\xbf"},
        {0x10000, "\xf0\x90\x80\x80"},
        {0x10FFFF, "\xf4\x8f\xbf\xbf"},
    };
    for (const edge_case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned long>(c.code_point));
        std::string written;
        append_utf8(written, c.code_point);
        EXPECT_EQ(written, c.utf8);
        const wtf8_char decoded = decode_wtf8(c.utf8, 0);
        EXPECT_EQ(decoded.code, c.code_point);
        EXPECT_EQ(decoded.length, c.utf8.size());
    }
}

TEST(wtf8, bytes_that_are_not_wtf8_become_the_replacement_character) {
    EXPECT_EQ(utf16_from_wtf8("a\xff" "b"), u"a\uFFFDb");
    EXPECT_EQ(utf16_from_wtf8("\xe6\xbc"), u"\uFFFD\uFFFD");  // cut short
    EXPECT_EQ(utf16_from_wtf8("\xc0\x80"), u"\uFFFD\uFFFD");  // overlong
}

}  // namespace
}  // namespace ears
