#include "core/settings.h"

#include <cerrno>

#include "core/file_handle.h"
#include "core/item_file.h"
#include "core/run_state.h"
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

std::string quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// The line of the first byte that is not UTF-8, or 0 when all are.
std::size_t first_line_not_utf8(std::string_view text) {
    std::size_t line = 1;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        if (is_surrogate(decode_wtf8(text, i, length)) || length == 0) return line;
        if (text[i] == '\n') ++line;
        i += length;
    }
    return 0;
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
    bool given[KEY_COUNT] = {};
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
        std::size_t k = 0;
        while (k < KEY_COUNT && KEYS[k].name != key) ++k;
        if (k == KEY_COUNT) {
            result.error = problem("unknown key " + quoted(key), line);
            return result;
        }
        if (given[k]) {
            result.error = problem(quoted(key) + " is given twice", line);
            return result;
        }
        result.error = check_value(key, value, line);
        if (!result.ok()) return result;
        given[k] = true;
        result.settings.*KEYS[k].field = std::string(value);
    }
    // The owner's name stands in the longer descriptions too, unless the
    // file gives them.
    if (given[0] && !given[1]) result.settings.listing_owner = result.settings.owner;
    if (given[0] && !given[2]) result.settings.page_owner = result.settings.owner;
    return result;
}

namespace {

// The whole file, or the message that says why it cannot be had.
bool read_settings_text(run_state& run, file_handle& file, std::string& text, std::string& error) {
    char buffer[16 * 1024];
    for (;;) {
        const sys_result n = run.note(file.read(buffer, sizeof buffer));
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

}  // namespace

bool load_settings(run_state& run) {
    const sys_result there = run.sys.output_exists(SETTINGS_PATH);
    // No file: the programs' own texts. A lookup that fails otherwise is
    // no proof that there is none.
    if (!there.ok() && there.error == ENOENT) return true;
    std::string error;
    std::string text;
    if (there.ok()) {
        item_open item = open_item_file(run.sys, {SETTINGS_PATH, entry_kind::unknown, {}});
        run.note_error(item.error);
        if (item.status == item_status::opened) {
            if (read_settings_text(run, item.file, text, error)) {
                settings_result parsed = parse_settings(text);
                error = parsed.error;
                if (parsed.ok()) run.settings = std::move(parsed.settings);
            }
        } else if (item.status == item_status::not_a_file && item.error == 0) {
            error = problem("not a regular file (or a link to a file of another owner)");
        } else {
            error = problem("could not be read");
        }
    } else {
        error = problem("could not be read");
    }
    if (error.empty()) return true;
    run.print_error(error);
    return false;
}

}  // namespace ears
