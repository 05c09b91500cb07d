#include "core/settings.h"

#include <cerrno>
#include <vector>

#include "core/sys_result.h"
#include "core/wtf8.h"

namespace ears {

namespace {

settings_error problem(std::string what, std::size_t line = 0) { return {std::move(what), line, 0}; }

// Characters that take no room on a console: a key that holds one would
// show as another key (a byte-order mark, a zero-width space, the marks
// that turn the direction of text).
bool invisible(char32_t c) {
    return c == 0xAD || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

// C0 controls, DEL, and the C1 controls U+0080 to U+009F.
bool control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The most of a key a message shows: enough to find it in the file.
constexpr std::size_t SHOWN_KEY_BYTES = 40;

// A key as a message shows it: in quotes, cut after SHOWN_KEY_BYTES bytes
// with "...", and with every control character and every character that
// does not show written as its bytes in \xHH form, so that no byte of the
// file can act on the console or hide there.
std::string quoted(std::string_view key) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string shown = "\"";
    for (std::size_t i = 0; i < key.size();) {
        if (i >= SHOWN_KEY_BYTES) {
            shown += "...";
            break;
        }
        const wtf8_char decoded = decode_wtf8(key, i);
        const char32_t c = decoded.code;
        const std::size_t length = decoded.step();
        const bool escaped = control(c) || invisible(c);
        for (std::size_t b = i; b < i + length && b < key.size(); ++b) {
            const auto byte = static_cast<unsigned char>(key[b]);
            if (escaped) {
                shown += "\\x";
                shown += HEX[byte >> 4];
                shown += HEX[byte & 0x0F];
            } else {
                shown += key[b];
            }
        }
        i += length;
    }
    return shown + "\"";
}

// The first line that is not UTF-8, or 0 when all are. No character of
// UTF-8 holds an LF byte, so the text can be looked at line by line.
std::size_t first_line_not_utf8(std::string_view text) {
    for (std::size_t line = 1;; ++line) {
        const std::size_t end = text.find('\n');
        if (!is_utf8(text.substr(0, end))) return line;
        if (end == std::string_view::npos) return 0;
        text.remove_prefix(end + 1);
    }
}

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// C0 controls, DEL, and the C1 controls U+0080 to U+009F: none of them
// belongs in a heading. `value` is UTF-8 already.
bool has_control_character(std::string_view value) {
    for (std::size_t i = 0; i < value.size();) {
        const wtf8_char c = decode_wtf8(value, i);
        if (control(c.code)) return true;
        i += c.step();
    }
    return false;
}

// How a key takes its value: empty when it is kept, or what is wrong
// with it, to follow the key in the message.
using value_taker = std::string (*)(std::string_view value, owner_settings& settings);

template <std::string owner_settings::*field>
std::string take_text(std::string_view value, owner_settings& settings) {
    settings.*field = std::string(value);
    return {};
}

// The counter's address stands in an attribute, so it can hold nothing
// that would end it.
std::string take_counter(std::string_view value, owner_settings& settings) {
    if (value.find_first_of("\"<> ") != std::string_view::npos) return "holds a quote, <, > or a space";
    settings.counter = std::string(value);
    return {};
}

std::string take_order(std::string_view value, owner_settings& settings) {
    if (value == "directory") settings.order = item_order::directory;
    else if (value == "name") settings.order = item_order::name;
    else if (value == "collected") settings.order = item_order::collected;
    else return "is not directory, name or collected";
    return {};
}

template <bool owner_settings::*field>
std::string take_yes_or_no(std::string_view value, owner_settings& settings) {
    if (value == "yes") settings.*field = true;
    else if (value == "no") settings.*field = false;
    else return "is not yes or no";
    return {};
}

std::string take_per_page(std::string_view value, owner_settings& settings) {
    int number = 0;
    for (const char c : value) {
        if (c < '0' || c > '9' || number > MAX_PER_PAGE) return "is not a number from 1 to " + std::to_string(MAX_PER_PAGE);
        number = number * 10 + (c - '0');
    }
    if (value.empty() || number < 1 || number > MAX_PER_PAGE)
        return "is not a number from 1 to " + std::to_string(MAX_PER_PAGE);
    settings.per_page = number;
    return {};
}

// An absolute address of the web, as a feed needs: http or https, a host,
// and nothing that would end an attribute. It is kept ending in "/", so
// that a file's name may follow it.
std::string take_site_url(std::string_view value, owner_settings& settings) {
    const std::string_view wrong = "is not an absolute http or https address";
    std::string_view rest = value;
    if (rest.substr(0, 7) == "http://") rest.remove_prefix(7);
    else if (rest.substr(0, 8) == "https://") rest.remove_prefix(8);
    else return std::string(wrong);
    const std::size_t host_end = rest.find_first_of("/?#");
    if (host_end == 0 || rest.empty()) return std::string(wrong);
    // The feed publishes the address: a user or a password in it would go
    // out with every copy.
    if (rest.substr(0, host_end).find('@') != std::string_view::npos) return "holds a user or a password";
    if (value.find_first_of("\"<> `{}|\\^") != std::string_view::npos) return std::string(wrong);
    if (rest.find_first_of("?#") != std::string_view::npos) return std::string(wrong);
    settings.site_url = std::string(value);
    if (settings.site_url.back() != '/') settings.site_url += '/';
    return {};
}

// The owner's stylesheet: a file beside ears.ini, by its name alone.
std::string take_style(std::string_view value, owner_settings& settings) {
    // None given: the look the site carries.
    if (value.empty()) return {};
    if (value == "." || value == ".." || value.find_first_of("/\\:") != std::string_view::npos)
        return "is not the name of a file beside ears.ini";
    settings.style_file = std::string(value);
    return {};
}

// Every key of the file, each with its own way of taking a value.
struct setting_key {
    std::string_view name;
    value_taker take;
};

constexpr setting_key KEYS[] = {
    {"owner", take_text<&owner_settings::owner>},
    {"listing_owner", take_text<&owner_settings::listing_owner>},
    {"page_owner", take_text<&owner_settings::page_owner>},
    {"since", take_text<&owner_settings::since>},
    {"service", take_text<&owner_settings::service>},
    {"counter", take_counter},
    {"counter_since", take_text<&owner_settings::counter_since>},
    {"order", take_order},
    {"output", take_text<&owner_settings::output_folder_path>},
    {"summary", take_yes_or_no<&owner_settings::summary>},
    {"index", take_yes_or_no<&owner_settings::index_page>},
    {"per_page", take_per_page},
    {"views", take_yes_or_no<&owner_settings::views>},
    {"site_url", take_site_url},
    {"style", take_style},
};
constexpr std::size_t KEY_COUNT = sizeof KEYS / sizeof KEYS[0];

// A key's place in KEYS, or KEY_COUNT for no key.
std::size_t key_index(std::string_view key) {
    std::size_t k = 0;
    while (k < KEY_COUNT && KEYS[k].name != key) ++k;
    return k;
}

// What is wrong with any value, whatever its key, or empty.
std::string value_problem(std::string_view value) {
    if (has_control_character(value)) return "holds a control character";
    if (value.size() > SETTINGS_MAX_VALUE)
        return "is longer than " + std::to_string(SETTINGS_MAX_VALUE) + " bytes";
    return {};
}

}  // namespace

namespace {

// The keys a file gave, by their place in KEYS.
using given_keys = bool[KEY_COUNT];

using text_check = result<std::string_view, settings_error>;
using line_check = result<nothing, settings_error>;

// The file's lines without its byte-order mark, or what is wrong with the
// file as a whole (its size, its line ends, its encoding).
text_check lines_of_file(std::string_view text) {
    if (text.size() > SETTINGS_MAX_BYTES) return failure(settings_too_large());
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    // A file saved with the line ends of old Macs is one line to a reader
    // of LF: say so, rather than find a control character in its first key.
    if (text.find('\r') != std::string_view::npos && text.find('\n') == std::string_view::npos)
        return failure(problem("lines end in CR alone: save it with LF or CR LF line ends"));
    if (const std::size_t bad = first_line_not_utf8(text)) return failure(problem("not UTF-8 text", bad));
    return text;
}

// The lines of `text`, each without its LF or CR LF.
std::vector<std::string_view> lines_in(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view content = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        lines.push_back(content);
    }
    return lines;
}

// Takes one line of the file, number `line`, into `settings`: blank lines
// and comments give nothing; any other must be "key = value" with a known
// key, given once, and a value that key takes.
line_check take_setting(std::string_view content, std::size_t line, owner_settings& settings,
                        given_keys& given) {
    const auto wrong_line = [line](std::string what) { return failure(problem(std::move(what), line)); };
    const std::string_view bare = trimmed(content);
    if (bare.empty() || bare.front() == '#' || bare.front() == ';') return nothing{};
    const std::size_t equals = content.find('=');
    if (equals == std::string_view::npos) return wrong_line("not a \"key = value\" line");
    const std::string_view key = trimmed(content.substr(0, equals));
    const std::string_view value = trimmed(content.substr(equals + 1));
    const std::size_t k = key_index(key);
    if (k == KEY_COUNT) return wrong_line("unknown key " + quoted(key));
    if (given[k]) return wrong_line(quoted(key) + " is given twice");
    std::string wrong = value_problem(value);
    if (wrong.empty()) wrong = KEYS[k].take(value, settings);
    if (!wrong.empty()) return wrong_line(quoted(key) + " " + wrong);
    given[k] = true;
    if (KEYS[k].name == "output") settings.output_folder_line = line;
    if (KEYS[k].name == "style") settings.style_line = line;
    return nothing{};
}

// The owner's name stands in the longer descriptions too, unless the file
// gives them; the example owner's dates and counter are no one else's: a
// new owner's page says only what their file gives.
void apply_owners_defaults(owner_settings& settings, const given_keys& given) {
    if (!given[key_index("owner")]) return;
    if (!given[key_index("listing_owner")]) settings.listing_owner = settings.owner;
    if (!given[key_index("page_owner")]) settings.page_owner = settings.owner;
    if (!given[key_index("since")]) settings.since.clear();
    if (!given[key_index("counter")]) settings.counter.clear();
    if (!given[key_index("counter_since")]) settings.counter_since.clear();
}

}  // namespace

settings_error settings_too_large() {
    return {"larger than " + std::to_string(SETTINGS_MAX_BYTES / 1024) + " KiB", 0, 0};
}

std::string settings_message(const settings_error& error) {
    std::string message = "\n";
    message += SETTINGS_PATH;
    if (error.line > 0) message += ":" + std::to_string(error.line);
    message += ": " + error.what + "\n";
    // A settings file was there: its error numbers are said in words.
    if (error.system_error != 0) message += errno_line(error.system_error, true);
    return message;
}

result<owner_settings, settings_error> parse_settings(std::string_view text) {
    const text_check lines = lines_of_file(text);
    if (!lines.ok()) return lines.failure();
    owner_settings settings;
    settings.from_file = true;
    given_keys given = {};
    const std::vector<std::string_view> contents = lines_in(lines.value());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        const line_check taken = take_setting(contents[i], i + 1, settings, given);
        if (!taken.ok()) return taken.failure();
    }
    apply_owners_defaults(settings, given);
    return settings;
}

}  // namespace ears
