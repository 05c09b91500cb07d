#include "render/escape.h"

#include <cstring>

#include "core/wtf8.h"

namespace ears {

namespace {

// The four characters that would be read as markup, as their references;
// empty for any other character. HTML and XML share them.
std::string_view markup_reference(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        case '"': return "&quot;";
        default: return {};
    }
}

constexpr std::string_view REPLACEMENT_CHARACTER = "\xEF\xBF\xBD";

// A C0 control but the white space TAB, LF and CR.
bool c0_control(char32_t c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }
bool noncharacter(char32_t c) { return c == 0xFFFE || c == 0xFFFF; }

// Which characters a format takes as they are: the others become U+FFFD.
using character_rule = bool (*)(char32_t c);
bool allowed_in_xml(char32_t c) { return !c0_control(c) && !noncharacter(c) && !is_surrogate(c); }
bool readable_in_html(char32_t c) { return allowed_in_xml(c) && c != 0x7F && !(c >= 0x80 && c <= 0x9F); }

// Adds `text` with its markup characters as references and every character
// `allowed` refuses, and every byte that is no UTF-8, as U+FFFD.
void add_markup_text(std::string& out, std::string_view text, character_rule allowed) {
    for (std::size_t i = 0; i < text.size();) {
        // Plain ASCII goes in as a run: most names are nothing else.
        std::size_t plain = i;
        while (plain < text.size()) {
            const auto byte = static_cast<unsigned char>(text[plain]);
            if (byte < 0x20 || byte >= 0x7F || !markup_reference(text[plain]).empty()) break;
            ++plain;
        }
        out.append(text.data() + i, plain - i);
        i = plain;
        if (i == text.size()) break;
        const std::string_view reference = markup_reference(text[i]);
        if (!reference.empty()) {
            out.append(reference.data(), reference.size());
            ++i;
            continue;
        }
        const wtf8_char c = decode_wtf8(text, i);
        if (c.length == 0 || !allowed(c.code)) out.append(REPLACEMENT_CHARACTER.data(), REPLACEMENT_CHARACTER.size());
        else out.append(text.data() + i, c.length);
        i += c.step();
    }
}

constexpr char HEX[] = "0123456789ABCDEF";

}  // namespace

void add_html_escaped(std::string& out, std::string_view text) {
    // Most names hold nothing to escape, and go in whole.
    std::size_t plain = 0;
    while (plain < text.size() && markup_reference(text[plain]).empty()) ++plain;
    out.append(text.data(), plain);
    for (std::size_t i = plain; i < text.size(); ++i) {
        const std::string_view reference = markup_reference(text[i]);
        if (reference.empty()) out += text[i];
        else out.append(reference.data(), reference.size());
    }
}

void add_html_text(std::string& out, std::string_view text) { add_markup_text(out, text, readable_in_html); }

void add_xml_escaped(std::string& out, std::string_view text) { add_markup_text(out, text, allowed_in_xml); }

void add_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // What needs no escape goes in as a run.
        std::size_t plain = i;
        while (plain < text.size() && text[plain] != '"' && text[plain] != '\\' &&
               static_cast<unsigned char>(text[plain]) >= 0x20)
            ++plain;
        out.append(text.data() + i, plain - i);
        if (plain == text.size()) break;
        const auto byte = static_cast<unsigned char>(text[plain]);
        if (byte < 0x20) {
            const char escaped[] = {'\\', 'u', '0', '0', HEX[byte >> 4], HEX[byte & 0x0F]};
            out.append(escaped, sizeof escaped);
        } else {
            const char escaped[] = {'\\', text[plain]};
            out.append(escaped, sizeof escaped);
        }
        i = plain + 1;
    }
    out += '"';
}

void add_csv_field(std::string& out, std::string_view text) {
    bool plain = true;
    for (const char c : text) plain &= c != ',' && c != '"' && c != '\r' && c != '\n';
    if (plain) {
        out.append(text.data(), text.size());
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void add_address_part(std::string& out, std::string_view name) {
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += c;
            continue;
        }
        out += '%';
        out += HEX[byte >> 4];
        out += HEX[byte & 0x0F];
    }
}

void add_number(std::string& out, long long number) {
    // Two digits at a time: a number is written for every field of every
    // row.
    static constexpr char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    const bool negative = number < 0;
    // The magnitude as unsigned: the most negative number has none as signed.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(number)
                                            : static_cast<unsigned long long>(number);
    while (magnitude >= 100) {
        const std::size_t pair = static_cast<std::size_t>(magnitude % 100) * 2;
        magnitude /= 100;
        *--at = PAIRS[pair + 1];
        *--at = PAIRS[pair];
    }
    if (magnitude >= 10) {
        const std::size_t pair = static_cast<std::size_t>(magnitude) * 2;
        *--at = PAIRS[pair + 1];
        *--at = PAIRS[pair];
    } else {
        *--at = static_cast<char>('0' + magnitude);
    }
    if (negative) *--at = '-';
    out.append(at, static_cast<std::size_t>(end - at));
}

}  // namespace ears
