#include "core/settings.h"

#include <cerrno>

#include "core/file_handle.h"
#include "core/item_file.h"
#include "core/opening.h"
#include "core/wtf8.h"

namespace ears {

namespace {

std::string problem(std::string_view what, std::size_t line = 0) {
    std::string message = "\n";
    message += SETTINGS_PATH;
    if (line > 0) message += ":" + std::to_string(line);
    message += ": ";
    message += what;
    message += "\n";
    return message;
}

// A key as a message shows it: in quotes, with every control character
// (C0, DEL, and the C1 controls as their two UTF-8 bytes) written as \xHH,
// so that no byte of the file can act on the console.
std::string quoted(std::string_view key) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    const auto escape = [](std::string& out, unsigned char byte) {
        out += "\\x";
        out += HEX[byte >> 4];
        out += HEX[byte & 0x0F];
    };
    std::string shown = "\"";
    for (std::size_t i = 0; i < key.size(); ++i) {
        const auto byte = static_cast<unsigned char>(key[i]);
        const bool c1 = byte == 0xC2 && i + 1 < key.size() &&
                        static_cast<unsigned char>(key[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(key[i + 1]) <= 0x9F;
        if (c1) {
            escape(shown, byte);
            escape(shown, static_cast<unsigned char>(key[++i]));
        } else if (byte < 0x20 || byte == 0x7F) {
            escape(shown, byte);
        } else {
            shown += key[i];
        }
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
        std::size_t length = 0;
        const char32_t c = decode_wtf8(value, i, length);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
        i += length > 0 ? length : 1;
    }
    return false;
}

// The keys whose values are texts of the outputs; "order" is read apart.
struct setting_key {
    std::string_view name;
    std::string owner_settings::*field;
};

constexpr setting_key KEYS[] = {
    {"owner", &owner_settings::owner},
    {"listing_owner", &owner_settings::listing_owner},
    {"page_owner", &owner_settings::page_owner},
    {"since", &owner_settings::since},
    {"service", &owner_settings::service},
    {"counter", &owner_settings::counter},
    {"counter_since", &owner_settings::counter_since},
};
constexpr std::size_t KEY_COUNT = sizeof KEYS / sizeof KEYS[0];
// "order" names no text but one of the orders, and comes after the texts.
constexpr std::size_t ORDER_INDEX = KEY_COUNT;

// A key's place: in KEYS, ORDER_INDEX for "order", past it for no key.
std::size_t key_index(std::string_view key) {
    std::size_t k = 0;
    while (k < KEY_COUNT && KEYS[k].name != key) ++k;
    if (k == KEY_COUNT && key != "order") ++k;
    return k;
}

// The order a value names, false when it names none.
bool order_of(std::string_view value, item_order& order) {
    if (value == "directory") order = item_order::directory;
    else if (value == "name") order = item_order::name;
    else if (value == "collected") order = item_order::collected;
    else return false;
    return true;
}

// What is wrong with one "key = value" line, or empty.
std::string check_value(std::string_view key, std::string_view value, std::size_t line) {
    if (has_control_character(value)) return problem(quoted(key) + " holds a control character", line);
    if (value.size() > SETTINGS_MAX_VALUE)
        return problem(quoted(key) + " is longer than 200 bytes", line);
    if (key == "counter" && value.find_first_of("\"<> ") != std::string_view::npos)
        return problem("\"counter\" holds a quote, <, > or a space", line);
    return {};
}

}  // namespace

settings_result parse_settings(std::string_view text) {
    settings_result result;
    if (text.size() > SETTINGS_MAX_BYTES) {
        result.error = problem("larger than 64 KiB");
        return result;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    if (const std::size_t bad = first_line_not_utf8(text)) {
        result.error = problem("not UTF-8 text", bad);
        return result;
    }
    result.settings.from_file = true;
    bool given[ORDER_INDEX + 1] = {};
    std::size_t line = 0;
    while (!text.empty()) {
        ++line;
        const std::size_t end = text.find('\n');
        std::string_view content = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
        const std::string_view bare = trimmed(content);
        if (bare.empty() || bare.front() == '#' || bare.front() == ';') continue;
        const std::size_t equals = content.find('=');
        if (equals == std::string_view::npos) {
            result.error = problem("not a \"key = value\" line", line);
            return result;
        }
        const std::string_view key = trimmed(content.substr(0, equals));
        const std::string_view value = trimmed(content.substr(equals + 1));
        const std::size_t k = key_index(key);
        if (k > ORDER_INDEX) {
            result.error = problem("unknown key " + quoted(key), line);
            return result;
        }
        if (given[k]) {
            result.error = problem(quoted(key) + " is given twice", line);
            return result;
        }
        result.error = check_value(key, value, line);
        if (!result.ok()) return result;
        if (k < KEY_COUNT) {
            result.settings.*KEYS[k].field = std::string(value);
        } else if (!order_of(value, result.settings.order)) {
            result.error = problem("\"order\" is not directory, name or collected", line);
            return result;
        }
        given[k] = true;
    }
    // The owner's name stands in the longer descriptions too, unless the
    // file gives them.
    owner_settings& settings = result.settings;
    if (given[key_index("owner")]) {
        if (!given[key_index("listing_owner")]) settings.listing_owner = settings.owner;
        if (!given[key_index("page_owner")]) settings.page_owner = settings.owner;
    }
    return result;
}

namespace {

// The whole file, or the message that says why it cannot be had.
bool read_settings_text(file_handle& file, std::string& text, std::string& error) {
    char buffer[16 * 1024];
    for (;;) {
        const sys_result n = file.read(buffer, sizeof buffer);
        if (!n.ok()) {
            error = problem("could not be read");
            return false;
        }
        if (n.value == 0) return true;
        text.append(buffer, static_cast<std::size_t>(n.value));
        if (text.size() > SETTINGS_MAX_BYTES) {
            error = problem("larger than 64 KiB");
            return false;
        }
    }
}

settings_result bad_file(std::string message) {
    settings_result result;
    result.error = std::move(message);
    return result;
}

}  // namespace

settings_result load_settings(system_interface& sys) {
    name_facts facts;
    const sys_result there = sys.describe_name(SETTINGS_PATH, facts);
    // No file: the programs' own texts. A lookup that fails otherwise is
    // no proof that there is none.
    if (!there.ok() && there.error == ENOENT) return {};
    if (!there.ok()) return bad_file(problem("could not be read"));
    item_open item = open_item(sys, {SETTINGS_PATH, entry_kind::unknown, {}});
    if (item.status == item_status::not_a_file && item.error == 0)
        return bad_file(problem("not a regular file (or a link to a file of another owner)"));
    if (item.status != item_status::opened) return bad_file(problem("could not be read"));
    std::string text, error;
    if (!read_settings_text(item.file, text, error)) return bad_file(error);
    return parse_settings(text);
}

}  // namespace ears
