#include "ears/exports.h"

#include <cstdio>

#include "earpages/page_name.h"

namespace ears {

namespace {

// Text in XML: the markup characters as references, and each character
// XML 1.0 does not allow (C0 controls but TAB, LF, CR) as U+FFFD.
std::string xml_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') out += "\xEF\xBF\xBD";
        else out += c;
    }
    return out;
}

// A file's name in an address: every byte but the unreserved ones
// percent-encoded.
std::string address_part(std::string_view name) {
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            out += c;
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", byte);
        out += hex;
    }
    return out;
}

std::string feed_time(std::int64_t seconds) { return date_text(seconds) + "T00:00:00Z"; }

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A JSON string: the quote, the backslash and every control character
// escaped; the text is UTF-8 already.
std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

}  // namespace

std::string feed_link_line() {
    return "<LINK REL=\"alternate\" TYPE=\"application/atom+xml\" TITLE=\"New ears\" HREF=\"" + std::string(FEED_NAME) +
           "\">\n";
}

void add_feed(output_unit& unit, const owner_settings& owner, const collection& ears, const view& newest,
              bool views_made) {
    const std::string site = xml_text(owner.site_url);
    const std::string title = xml_text(owner.owner + "'s Trophyroll");
    const std::int64_t updated = newest.ears.empty() ? 0 : ears.at(newest.ears.front()).collected;
    unit.add_raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n");
    unit.add_raw("<title>" + title + ": new ears</title>\n");
    unit.add_raw("<id>" + site + std::string(FEED_NAME) + "</id>\n");
    unit.add_raw("<updated>" + feed_time(updated) + "</updated>\n");
    unit.add_raw("<author><name>" + xml_text(owner.owner) + "</name></author>\n");
    unit.add_raw("<link rel=\"self\" type=\"application/atom+xml\" href=\"" + site + std::string(FEED_NAME) + "\"/>\n");
    unit.add_raw("<link rel=\"alternate\" type=\"text/html\" href=\"" + site + std::string(INDEX_PAGE_NAME) + "\"/>\n");
    const std::size_t shown = newest.ears.size() < FEED_EARS ? newest.ears.size() : FEED_EARS;
    for (std::size_t at = 0; at < shown; ++at) {
        const std::uint32_t i = newest.ears[at];
        const collection::ear& e = ears.at(i);
        const int page = views_made ? static_cast<int>(at / static_cast<std::size_t>(owner.per_page)) + 1
                                    : (collection::number_of(i) - 1) / owner.per_page + 1;
        const std::string page_name = views_made ? view_page_name(newest.slug, page) : page_file_name(page);
        std::string entry = "<entry>\n<title>";
        entry += xml_text(std::string(ears.name(e)) + ", " + std::string(ears.class_name(e)) + ", level " +
                          std::to_string(e.level));
        entry += "</title>\n<id>" + site + std::string(FEED_NAME) + "#" + address_part(ears.file(e)) + "</id>\n";
        entry += "<updated>" + feed_time(e.collected) + "</updated>\n";
        entry += "<link rel=\"alternate\" type=\"text/html\" href=\"" + site + page_name + "\"/>\n</entry>\n";
        unit.add_raw(entry);
    }
    unit.add_raw("</feed>\n");
}

void add_csv_header(output_unit& unit) { unit.add_raw("number,file,name,class,level,collected\r\n"); }

void add_csv_row(output_unit& unit, const collection& ears, std::size_t i) {
    const collection::ear& e = ears.at(i);
    unit.add_raw(std::to_string(collection::number_of(i)) + "," + csv_field(ears.file(e)) + "," +
                 csv_field(ears.name(e)) + "," + std::string(ears.class_name(e)) + "," + std::to_string(e.level) +
                 "," + std::string(ears.date(e)) + "\r\n");
}

void add_json_start(output_unit& unit) { unit.add_raw("["); }

void add_json_row(output_unit& unit, const collection& ears, std::size_t i) {
    const collection::ear& e = ears.at(i);
    unit.add_raw(std::string(i == 0 ? "\n" : ",\n") + "{\"number\": " + std::to_string(collection::number_of(i)) +
                 ", \"file\": " + json_string(ears.file(e)) + ", \"name\": " + json_string(ears.name(e)) +
                 ", \"class\": " + json_string(ears.class_name(e)) + ", \"level\": " + std::to_string(e.level) +
                 ", \"collected\": \"" + std::string(ears.date(e)) + "\"}");
}

void add_json_end(output_unit& unit) { unit.add_raw("\n]\n"); }

}  // namespace ears
