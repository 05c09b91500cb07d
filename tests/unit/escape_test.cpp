// The escapers of every output format, side by side over one table of the
// texts that break formats: what each must turn them into.
#include "render/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace ears {
namespace {

// A text as one escaper writes it.
template <void (*add)(std::string&, std::string_view)>
std::string escaped(std::string_view text) {
    std::string out;
    add(out, text);
    return out;
}

// The texts that break formats, and what each escaper makes of them: HTML
// of the pages without settings (their bytes as they always were, markup
// aside), HTML with settings (what a reader can read), XML, JSON and CSV.
TEST(escapers, each_format_carries_every_text_as_text) {
    const std::string fffd = "\xEF\xBF\xBD";
    struct escape_case {
        const char* what;
        std::string text;
        std::string html, page, xml, json, csv;
    };
    const escape_case cases[] = {
        {"plain", "Brakk", "Brakk", "Brakk", "Brakk", "\"Brakk\"", "Brakk"},
        {"markup", "<b>&\"x\"", "&lt;b&gt;&amp;&quot;x&quot;", "&lt;b&gt;&amp;&quot;x&quot;",
         "&lt;b&gt;&amp;&quot;x&quot;", "\"<b>&\\\"x\\\"\"", "\"<b>&\"\"x\"\"\""},
        {"a backslash", "a\\b", "a\\b", "a\\b", "a\\b", "\"a\\\\b\"", "a\\b"},
        {"a comma", "Ren, Stimpy", "Ren, Stimpy", "Ren, Stimpy", "Ren, Stimpy", "\"Ren, Stimpy\"",
         "\"Ren, Stimpy\""},
        {"an apostrophe", "O'Neil", "O'Neil", "O'Neil", "O'Neil", "\"O'Neil\"", "O'Neil"},
        {"CR LF", "a\r\nb", "a\r\nb", "a\r\nb", "a\r\nb", "\"a\\u000D\\u000Ab\"", "\"a\r\nb\""},
        {"a TAB", "a\tb", "a\tb", "a\tb", "a\tb", "\"a\\u0009b\"", "a\tb"},
        {"C0 controls", std::string("a\x01" "b\x1F" "c\x00", 6), std::string("a\x01" "b\x1F" "c\x00", 6),
         "a" + fffd + "b" + fffd + "c" + fffd, "a" + fffd + "b" + fffd + "c" + fffd,
         "\"a\\u0001b\\u001Fc\\u0000\"", std::string("a\x01" "b\x1F" "c\x00", 6)},
        {"DEL and a C1 control", "a\x7F" "b\xC2\x85", "a\x7F" "b\xC2\x85", "a" + fffd + "b" + fffd,
         "a\x7F" "b\xC2\x85", "\"a\x7F" "b\xC2\x85\"", "a\x7F" "b\xC2\x85"},
        {"UTF-8", "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F", "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F",
         "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F", "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F",
         "\"\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F\"", "\xD0\x96\xD0\xB5\xD0\xBD\xD1\x8F"},
        {"U+FFFE and U+FFFF", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF", "a\xEF\xBF\xBE" "b\xEF\xBF\xBF",
         "a" + fffd + "b" + fffd, "a" + fffd + "b" + fffd, "\"a\xEF\xBF\xBE" "b\xEF\xBF\xBF\"",
         "a\xEF\xBF\xBE" "b\xEF\xBF\xBF"},
        {"a surrogate, as a Windows name may carry one", "a\xED\xA0\x80", "a\xED\xA0\x80", "a" + fffd,
         "a" + fffd, "\"a\xED\xA0\x80\"", "a\xED\xA0\x80"},
    };
    for (const escape_case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(escaped<add_html_escaped>(c.text), c.html);
        EXPECT_EQ(escaped<add_html_text>(c.text), c.page);
        EXPECT_EQ(escaped<add_xml_escaped>(c.text), c.xml);
        EXPECT_EQ(escaped<add_json_string>(c.text), c.json);
        EXPECT_EQ(escaped<add_csv_field>(c.text), c.csv);
    }
}

TEST(escapers, an_address_carries_only_unreserved_bytes_as_they_are) {
    EXPECT_EQ(escaped<add_address_part>("a-b_c.d~e f/g%h\xC3\xA9"), "a-b_c.d~e%20f%2Fg%25h%C3%A9");
}

TEST(escapers, numbers_as_printf_writes_them) {
    for (const long long n : {0LL, 7LL, -1LL, -128LL, 2147483647LL, -9223372036854775807LL - 1}) {
        SCOPED_TRACE(n);
        std::string out;
        add_number(out, n);
        EXPECT_EQ(out, std::to_string(n));
    }
}

}  // namespace
}  // namespace ears
