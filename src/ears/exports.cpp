/*
 * Writes the site's extra outputs into output_unit objects: an Atom feed of the newest ears, and
 * the whole collection as CSV and as JSON. newest_ears collects the feed's ears one at a time as
 * items arrive, and add_feed writes them afterwards. The CSV and JSON writers are called per ear
 * in collection order, between a header or start call and an end call. Private helpers escape text
 * for XML, CSV, JSON and for file names inside addresses.
 */
#include "ears/exports.h"

#include <cstdio>

#include "earpages/page_name.h"
#include "ears/collection.h"
#include "ears/views.h"

namespace ears {

namespace {

// Text in XML: the markup characters as references, and each character
// XML 1.0 does not allow (C0 controls but TAB, LF, CR) as U+FFFD.
std::string xml_text(std::string_view text) {
    std::string out;
    for (const char c : text) {
        // Compared as unsigned so UTF-8 bytes of 0x80 and up pass through, rather than reading as
        // negative values below 0x20.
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
        // The buffer holds '%', two hex digits and the terminator. A space (0x20) becomes "%20",
        // and each byte of a multibyte character is encoded on its own.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", byte);
        out += hex;
    }
    return out;
}

// The time of day is always written as midnight UTC of the day date_text gives.
std::string feed_time(std::int64_t seconds) { return date_text(seconds) + "T00:00:00Z"; }

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csv_field(std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        // A quote inside is doubled, so a"b is written as "a""b".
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

void newest_ears::offer(const ear_fields& ear) {
    // After every ear of the same time or newer: they came first.
    auto at = newest_.begin();
    while (at != newest_.end() && at->collected >= ear.collected) ++at;
    // The scan stops at the first strictly older ear, so ears with equal times keep their arrival
    // order. If it reaches the end of a full list, the new ear is older than or tied with all 50
    // and is dropped. Otherwise it is inserted, and a list grown to 51 loses its last, oldest
    // entry.
    if (at == newest_.end() && newest_.size() >= FEED_EARS) return;
    newest_.insert(at, ear);
    if (newest_.size() > FEED_EARS) newest_.pop_back();
}

void add_feed(output_unit& unit, const owner_settings& owner, const newest_ears& newest, bool views_made) {
    const std::string site = xml_text(owner.site_url);
    const std::string title = xml_text(owner.owner + "'s Trophyroll");
    const std::vector<ear_fields>& ears = newest.ears();
    // The feed's time is that of its first, newest ear; with no ears it falls back to 0 seconds.
    const std::int64_t updated = ears.empty() ? 0 : ears.front().collected;
    unit.add_raw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n");
    unit.add_raw("<title>" + title + ": new ears</title>\n");
    // The site's address is joined directly to file names, with no separator added here.
    unit.add_raw("<id>" + site + std::string(FEED_NAME) + "</id>\n");
    unit.add_raw("<updated>" + feed_time(updated) + "</updated>\n");
    unit.add_raw("<author><name>" + xml_text(owner.owner) + "</name></author>\n");
    unit.add_raw("<link rel=\"self\" type=\"application/atom+xml\" href=\"" + site + std::string(FEED_NAME) + "\"/>\n");
    unit.add_raw("<link rel=\"alternate\" type=\"text/html\" href=\"" + site + std::string(INDEX_PAGE_NAME) + "\"/>\n");
    const auto per_page = static_cast<std::size_t>(owner.per_page);
    for (std::size_t at = 0; at < ears.size(); ++at) {
        // With views, the page is found from the ear's place in this list: place 120 with 50 per
        // page is page 3 of the newest view. Without views it comes from the ear's own number:
        // number 51 is page 2.
        const ear_fields& e = ears[at];
        // The newest view begins with these, in this order.
        const std::string page_name = views_made ? view_page_name(NEWEST_VIEW, static_cast<int>(at / per_page) + 1)
                                                 : page_file_name((e.number - 1) / owner.per_page + 1);
        std::string entry = "<entry>\n<title>";
        entry += xml_text(e.name + ", " + std::string(e.class_name) + ", level " + std::to_string(e.level));
        // The file name is percent-encoded so any byte can appear in the fragment; for example,
        // "my ear" gives #my%20ear.
        entry += "</title>\n<id>" + site + std::string(FEED_NAME) + "#" + address_part(e.file) + "</id>\n";
        entry += "<updated>" + feed_time(e.collected) + "</updated>\n";
        entry += "<link rel=\"alternate\" type=\"text/html\" href=\"" + site + page_name + "\"/>\n</entry>\n";
        unit.add_raw(entry);
    }
    unit.add_raw("</feed>\n");
}

void add_csv_header(output_unit& unit) { unit.add_raw("number,file,name,class,level,collected\r\n"); }

void add_csv_row(output_unit& unit, const ear_fields& e) {
    unit.add_raw(std::to_string(e.number) + "," + csv_field(e.file) + "," + csv_field(e.name) + "," +
                 std::string(e.class_name) + "," + std::to_string(e.level) + "," + e.date + "\r\n");
}

void add_json_start(output_unit& unit) { unit.add_raw("["); }

void add_json_row(output_unit& unit, const ear_fields& e, bool first) {
    // The first row follows "[" on a new line, and each later row starts with a comma. first must
    // be true only for the first ear. With no rows, start and end together give "[\n]\n".
    unit.add_raw(std::string(first ? "\n" : ",\n") + "{\"number\": " + std::to_string(e.number) +
                 ", \"file\": " + json_string(e.file) + ", \"name\": " + json_string(e.name) +
                 ", \"class\": " + json_string(e.class_name) + ", \"level\": " + std::to_string(e.level) +
                 ", \"collected\": \"" + e.date + "\"}");
}

void add_json_end(output_unit& unit) { unit.add_raw("\n]\n"); }

}  // namespace ears
