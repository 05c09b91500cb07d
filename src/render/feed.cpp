/*
 * Writes the Atom feed of the newest ears and the head line that links to it. add_feed writes the
 * feed's head once, then one entry for each ear of `newest` in its order, then the closing tag.
 * Each part goes to the unit as a raw addition, and the site's escaped address starts every id and
 * link.
 */
#include "render/feed.h"

#include "model/site_names.h"
#include "render/date_text.h"
#include "render/escape.h"

namespace ears {

std::string feed_link_line() {
    return "<LINK REL=\"alternate\" TYPE=\"application/atom+xml\" TITLE=\"New ears\" HREF=\"" + std::string(FEED_NAME) +
           "\">\n";
}

void add_feed(output_unit& unit, const owner_settings& owner, const collection& newest, bool views_made) {
    std::string site;
    // Escaped once and reused, so every id and link begins with the same address text.
    add_xml_escaped(site, owner.site_url);
    std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\">\n";
    head += "<title>";
    add_xml_escaped(head, owner.owner + "'s Trophyroll");
    head += ": new ears</title>\n";
    head += "<id>" + site + std::string(FEED_NAME) + "</id>\n";
    head += "<updated>";
    // The collection comes newest first, so its first ear's time is the feed's time; an empty
    // collection gives time 0.
    add_utc_time(head, newest.size() == 0 ? 0 : newest.at(0).collected.seconds);
    head += "</updated>\n";
    head += "<author><name>";
    add_xml_escaped(head, owner.owner);
    head += "</name></author>\n";
    head += "<link rel=\"self\" type=\"application/atom+xml\" href=\"" + site + std::string(FEED_NAME) + "\"/>\n";
    head += "<link rel=\"alternate\" type=\"text/html\" href=\"" + site + std::string(INDEX_PAGE_NAME) + "\"/>\n";
    unit.add_raw(head);
    for (std::size_t at = 0; at < newest.size(); ++at) {
        const ear e = newest.at(at);
        // The newest view begins with these, in this order.
        const std::string page_name = views_made ? view_page_name(NEWEST_VIEW, page_of(at + 1, owner.per_page))
                                                 : page_file_name(page_of(static_cast<std::size_t>(e.number), owner.per_page));
        // page_name finds the view's page by the ear's place counted from 1, or, without views, by
        // the ear's own number.
        std::string entry = "<entry>\n<title>";
        std::string title(e.name);
        title += ", ";
        title += e.class_name();
        title += ", level ";
        add_number(title, e.level);
        // The whole title is escaped at once, the name together with the class and level added
        // after it.
        add_xml_escaped(entry, title);
        entry += "</title>\n<id>" + site + std::string(FEED_NAME) + "#";
        // The percent-encoded file name makes the entry's id, so it stays the same from run to
        // run.
        add_address_part(entry, e.file);
        entry += "</id>\n<updated>";
        add_utc_time(entry, e.collected.seconds);
        entry += "</updated>\n<link rel=\"alternate\" type=\"text/html\" href=\"" + site + page_name + "\"/>\n</entry>\n";
        unit.add_raw(entry);
    }
    unit.add_raw("</feed>\n");
}

}  // namespace ears
