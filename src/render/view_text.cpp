#include "render/view_text.h"

#include <algorithm>

#include "model/site_names.h"
#include "render/date_text.h"
#include "render/escape.h"

namespace ears {

namespace {

// What a view needs to be read on a phone without any stylesheet: only a
// name may break, and nothing scrolls sideways. Its look is the site's
// stylesheet's, linked after it.
constexpr const char* VIEW_LAYOUT =
    "<style>body { margin: 8px; } "
    "table { border-collapse: collapse; max-width: 100%; font-size: 14px; } "
    "th, td { padding: 2px 4px; text-align: left; white-space: nowrap; vertical-align: top; } "
    "td.name { white-space: normal; overflow-wrap: anywhere; } "
    "p.views a, p.views span, p.views strong, p.files a { white-space: nowrap; }</style>\n";

// One entry of the navigation line: a link, or where the visitor is, and
// its count, which a line never breaks away from it.
void add_entry(std::string& line, std::string_view file, std::string_view title, std::size_t ears, bool current) {
    if (current) line += "<STRONG aria-current=\"page\">" + std::string(title) + "</STRONG>";
    else line += "<A HREF=\"" + std::string(file) + "\">" + std::string(title) + "</A>";
    line += "&nbsp;<SPAN>(" + std::to_string(ears) + ")</SPAN>";
}

// The anchor of a row of a view: its place, counted from 1.
std::string row_anchor(std::size_t row) { return "r" + std::to_string(row + 1); }

// The line of a view by name's initials, each a link to the page and row
// where its names begin.
std::string initials_line(const view& v, int per_page) {
    std::string line = "<p class=\"initials\">";
    for (std::size_t i = 0; i < v.initials.size(); ++i) {
        const initial_mark& mark = v.initials[i];
        if (i > 0) line += ' ';
        line += "<a href=\"" + view_page_name(v.slug, page_of(mark.row + 1, per_page)) + "#" + row_anchor(mark.row) +
                "\">";
        add_html_text(line, mark.text);
        line += "</a>";
    }
    return line + "</p>\n";
}

}  // namespace

std::string navigation_lines(const std::vector<view>& views, std::size_t ears_in_pages, std::string_view current,
                             bool feed_made) {
    std::string line = "<P CLASS=\"views\">Views: ";
    add_entry(line, page_file_name(1), "Pages", ears_in_pages, current == PAGES_ENTRY);
    for (const view& v : views) {
        line += " &middot; ";
        add_entry(line, view_page_name(v.slug, 1), v.title, v.ears.size(), current == v.slug);
    }
    line += "</P>\n<P CLASS=\"files\">Files:";
    const std::string_view files[] = {FEED_NAME, CSV_NAME, JSON_NAME, LISTING_NAME};
    bool first = true;
    for (const std::string_view file : files) {
        if (file == FEED_NAME && !feed_made) continue;
        line += first ? " " : " &middot; ";
        line += "<A HREF=\"" + std::string(file) + "\">" + std::string(file) + "</A>";
        first = false;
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
    unit.add_text(VIEW_LAYOUT);
    unit.add_text(head_extra);
    unit.add_text("</head>\n<body>\n<h2>" + title + "</h2>\n");
    unit.add_text(navigation);
    if (!v.initials.empty()) unit.add_text(initials_line(v, owner.per_page));
    unit.add_text("<table>\n<tr><th>No.</th><th>Name</th><th>Class</th><th>Level</th><th>Collected</th></tr>\n");
    const std::size_t first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(owner.per_page);
    const std::size_t end = std::min(v.ears.size(), first + static_cast<std::size_t>(owner.per_page));
    // The rows where an initial begins, in the order of rows.
    std::vector<std::size_t> marked;
    for (const initial_mark& mark : v.initials) {
        if (mark.row >= first && mark.row < end) marked.push_back(mark.row);
    }
    std::sort(marked.begin(), marked.end());
    auto next_marked = marked.begin();
    // The rows gathered in one text with their line ends as stored, added
    // once: a view of many ears is most of what a site run writes.
    std::string& rows = unit.scratch();
    rows.clear();
    for (std::size_t at = first; at < end; ++at) {
        const ear e = ears.at(v.ears[at]);
        if (next_marked != marked.end() && *next_marked == at) {
            rows += "<tr id=\"" + row_anchor(at) + "\"><td>";
            ++next_marked;
        } else {
            rows += "<tr><td>";
        }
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
    unit.add_text(links + "</p>\n");
    unit.add_text(navigation);
    unit.add_text("</body>\n</html>\n");
}

}  // namespace ears
