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
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wtf8_from_utf16(c.utf16), c.wtf8);
        EXPECT_EQ(utf16_from_wtf8(c.wtf8), c.utf16);
        EXPECT_EQ(utf8_where_it_differs(c.wtf8), c.shown);
    }
}

TEST(wtf8, bytes_that_are_not_wtf8_become_the_replacement_character) {
    EXPECT_EQ(utf16_from_wtf8("a\xff" "b"), u"a\uFFFDb");
    EXPECT_EQ(utf16_from_wtf8("\xe6\xbc"), u"\uFFFD\uFFFD");  // cut short
    EXPECT_EQ(utf16_from_wtf8("\xc0\x80"), u"\uFFFD\uFFFD");  // overlong
}

}  // namespace
}  // namespace ears
