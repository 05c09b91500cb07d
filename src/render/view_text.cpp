#include "render/view_text.h"

#include <algorithm>

#include "model/site_names.h"
#include "render/date_text.h"
#include "render/escape.h"

namespace ears {

namespace {

// The view's style: readable on a phone, where only a name may break and
// nothing scrolls sideways.
constexpr const char* VIEW_STYLE =
    "<style>body { background: #000000; color: #C0C0C0; font-family: sans-serif; margin: 8px; } "
    "a:link { color: #C0C0FF; } a:visited { color: #E0C0FF; } "
    "table { border-collapse: collapse; max-width: 100%; font-size: 14px; } "
    "th, td { padding: 2px 4px; text-align: left; white-space: nowrap; vertical-align: top; } "
    "td.name { white-space: normal; overflow-wrap: anywhere; } "
    "p.views a, p.views span { white-space: nowrap; }</style>\n";

}  // namespace

std::string navigation_line(const std::vector<view>& views, std::size_t ears_in_pages) {
    std::string line = "<P CLASS=\"views\">Views: <A HREF=\"" + page_file_name(1) + "\">Pages</A> <SPAN>(" +
                       std::to_string(ears_in_pages) + ")</SPAN>";
    for (const view& v : views) {
        line += " &middot; <A HREF=\"" + view_page_name(v.slug, 1) + "\">" + v.title + "</A> <SPAN>(" +
                std::to_string(v.ears.size()) + ")</SPAN>";
    }
    return line + "</P>\n";
}

void add_view_page(output_unit& unit, const owner_settings& owner, const collection& ears, const view& v,
                   int page, std::string_view navigation, std::string_view head_extra) {
    const int pages = pages_for(v.ears.size(), owner.per_page);
    std::string title;
    add_html_text(title, owner.owner);
    title += "'s Trophyroll: " + v.title;
    unit.add_text("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    unit.add_text("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    unit.add_text("<title>" + title + ", page " + std::to_string(page) + "</title>\n");
    unit.add_text(head_extra);
    unit.add_text(VIEW_STYLE);
    unit.add_text("</head>\n<body>\n<h2>" + title + "</h2>\n");
    unit.add_text(navigation);
    unit.add_text("<table>\n<tr><th>No.</th><th>Name</th><th>Class</th><th>Level</th><th>Collected</th></tr>\n");
    const std::size_t first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(owner.per_page);
    const std::size_t end = std::min(v.ears.size(), first + static_cast<std::size_t>(owner.per_page));
    // The rows gathered in one text with their line ends as stored, added
    // once: a view of many ears is most of what a site run writes.
    std::string& rows = unit.scratch();
    rows.clear();
    for (std::size_t at = first; at < end; ++at) {
        const ear e = ears.at(v.ears[at]);
        rows += "<tr><td>";
        add_number(rows, e.number);
        rows += ".</td><td class=\"name\">";
        add_html_text(rows, e.name);
        rows += "</td><td>";
        rows += e.class_name();
        rows += "</td><td>";
        add_number(rows, e.level);
        rows += "</td><td>";
        add_date(rows, e.collected.seconds);
        rows += "</td></tr>\r\n";
    }
    unit.add_raw(rows);
    unit.add_text("</table>\n");
    std::string links = "<p>Page " + std::to_string(page) + " of " + std::to_string(pages);
    if (page > 1) {
        links += ": <a href=\"" + view_page_name(v.slug, 1) + "\">First</a> <a href=\"" +
                 view_page_name(v.slug, page - 1) + "\">Prior</a>";
    }
    if (page < pages) {
        links += std::string(page > 1 ? " " : ": ") + "<a href=\"" + view_page_name(v.slug, page + 1) +
                 "\">Next</a> <a href=\"" + view_page_name(v.slug, pages) + "\">Last</a>";
    }
    unit.add_text(links + "</p>\n</body>\n</html>\n");
}

}  // namespace ears
