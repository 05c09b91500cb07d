/*
 * Writes index.html, a page that sends the visitor straight to page 1 by a zero-second refresh and
 * also shows the owner's title as a link there.
 */
#include "render/index_page.h"

#include <string>

#include "model/site_names.h"
#include "render/escape.h"
#include "render/style_sheet.h"

namespace ears {

void add_index_page(output_unit& unit, const owner_settings& owner, bool style_sheet_linked) {
    std::string title;
    // Escaped as page text, because the owner's name goes into both the head's title and the link.
    add_html_text(title, owner.owner);
    title += "'s Trophyroll";
    const std::string first = page_file_name(1);
    unit.add_text("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n");
    unit.add_text("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    unit.add_text("<meta http-equiv=\"refresh\" content=\"0; url=" + first + "\">\n");
    unit.add_text("<title>" + title + "</title>\n");
    if (style_sheet_linked) unit.add_text(style_link_line());
    unit.add_text("</head>\n");
    // With no stylesheet to give the look, the body carries the pages' black background and
    // colours inline.
    if (!style_sheet_linked) {
        unit.add_text("<body style=\"background: #000000; color: #C0C0C0\">\n");
        unit.add_text("<p><a href=\"" + first + "\" style=\"color: #C0C0FF\">" + title + "</a></p>\n");
    } else {
        unit.add_text("<body>\n<p><a href=\"" + first + "\">" + title + "</a></p>\n");
    }
    unit.add_text("</body>\n</html>\n");
}

}  // namespace ears
