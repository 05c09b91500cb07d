#include "render/escape.h"

#include <cstring>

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

// A C0 control that XML 1.0 does not allow: all but TAB, LF and CR.
bool forbidden_in_xml(unsigned char byte) { return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r'; }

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

void add_xml_escaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        const std::string_view reference = markup_reference(c);
        if (!reference.empty()) out.append(reference.data(), reference.size());
        else if (forbidden_in_xml(static_cast<unsigned char>(c)))
            out.append(REPLACEMENT_CHARACTER.data(), REPLACEMENT_CHARACTER.size());
        else out += c;
    }
}

void add_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
        } else {
            out += c;
        }
    }
    out += '"';
}

void add_csv_field(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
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
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    const bool negative = number < 0;
    // The magnitude as unsigned: the most negative number has none as signed.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(number)
                                            : static_cast<unsigned long long>(number);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) *--at = '-';
    out.append(at, static_cast<std::size_t>(end - at));
}

}  // namespace ears
