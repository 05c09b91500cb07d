/*
 * Builds the site's views of a collection and writes their pages. make_views fixes each view's
 * slug, title and list of ear places. view_page_name and read_view_page_name turn a slug and page
 * number into a file name and back, and add_view_page writes one page of a view into an output
 * unit under a navigation line from navigation_line. read_view_page_name accepts only slugs that
 * is_view_slug knows, so other files are not taken for view pages. All paging goes through
 * pages_for with the owner's per_page.
 */
#include "ears/views.h"

#include <algorithm>
#include <cctype>

#include "earpages/page_name.h"
#include "earpages/page_text.h"

namespace ears {

namespace {

// Views that are there whatever the classes.
constexpr std::string_view ALL_SLUG = "all";
constexpr std::string_view NEWEST_SLUG = NEWEST_VIEW;
constexpr std::string_view LEVEL_SLUG = "level";
constexpr std::string_view VIEW_PAGE_START = "ears_";
constexpr std::string_view VIEW_PAGE_END = ".htm";

// Lowers each byte of a class's plural, so "Warriors" gives "warriors"; each char is cast to
// unsigned char first because tolower needs a value representable as unsigned char.
std::string slug_of(std::string_view plural) {
    std::string slug;
    for (const char c : plural) slug += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return slug;
}

// True for the three fixed slugs and for the slug of every class, whether or not any ear has that
// class, whereas make_views leaves out classes without ears.
bool is_view_slug(std::string_view slug) {
    if (slug == ALL_SLUG || slug == NEWEST_SLUG || slug == LEVEL_SLUG) return true;
    for (const std::size_t i : class_indexes(EARPAGES_CLASSES)) {
        if (slug == slug_of(class_at(EARPAGES_CLASSES, i).plural)) return true;
    }
    return false;
}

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

// order holds each place from 0 to size-1 and is copied into each view before sorting, so the all
// view keeps the collection's order.
std::vector<view> make_views(const collection& ears) {
    std::vector<std::uint32_t> order(ears.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint32_t>(i);
    std::vector<view> views;
    views.push_back({std::string(ALL_SLUG), "All ears", order});
    views.push_back({std::string(NEWEST_SLUG), "Newest", order});
    // stable_sort with a strict greater-than keeps ears of one collected time in the collection's
    // order: places 0, 1, 2 collected at t1, t2, t2, with t2 the later, give 1, 2, 0.
    std::stable_sort(views.back().ears.begin(), views.back().ears.end(), [&](std::uint32_t a, std::uint32_t b) {
        return ears.at(a).collected > ears.at(b).collected;
    });
    views.push_back({std::string(LEVEL_SLUG), "Highest levels", order});
    std::stable_sort(views.back().ears.begin(), views.back().ears.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return ears.at(a).level > ears.at(b).level; });
    // Each class view scans places in the collection's order, so its ears keep that order; a class
    // with no ears adds no view, so the number of views depends on the collection.
    for (const std::size_t c : class_indexes(EARPAGES_CLASSES)) {
        view of_class{slug_of(class_at(EARPAGES_CLASSES, c).plural), std::string(class_at(EARPAGES_CLASSES, c).plural), {}};
        for (const std::uint32_t i : order) {
            if (ears.at(i).class_index == c) of_class.ears.push_back(i);
        }
        if (!of_class.ears.empty()) views.push_back(std::move(of_class));
    }
    return views;
}

// Slug "warriors" and page 3 give "ears_warriors_3.htm".
std::string view_page_name(std::string_view slug, int page) {
    return std::string(VIEW_PAGE_START) + std::string(slug) + "_" + std::to_string(page) + std::string(VIEW_PAGE_END);
}

bool read_view_page_name(std::string_view name, view_page& found) {
    // Something must remain between "ears_" and ".htm", so "ears_.htm" fails here.
    if (name.size() <= VIEW_PAGE_START.size() + VIEW_PAGE_END.size()) return false;
    if (name.compare(0, VIEW_PAGE_START.size(), VIEW_PAGE_START) != 0) return false;
    if (name.compare(name.size() - VIEW_PAGE_END.size(), VIEW_PAGE_END.size(), VIEW_PAGE_END) != 0) return false;
    name.remove_prefix(VIEW_PAGE_START.size());
    name.remove_suffix(VIEW_PAGE_END.size());
    // The split is at the last underscore, so a slug holding an underscore of its own still
    // parses: "level_12" gives slug "level" and page 12.
    const std::size_t underscore = name.rfind('_');
    if (underscore == std::string_view::npos) return false;
    const std::string_view slug = name.substr(0, underscore);
    const std::string_view number = name.substr(underscore + 1);
    // The number as the views write it: decimal, no leading zero.
    if (number.empty() || number.size() > 9 || number[0] == '0') return false;
    // Nine digits at most keep page below 1,000,000,000, so the sum cannot overflow an int.
    int page = 0;
    for (const char c : number) {
        if (c < '0' || c > '9') return false;
        page = page * 10 + (c - '0');
    }
    if (!is_view_slug(slug)) return false;
    // found is written only on success; on false it keeps what it held.
    found = {std::string(slug), page};
    return true;
}

// Ceiling division: 25 rows at 10 a page give (25 + 9) / 10 = 3, and zero rows give zero pages
// rather than one. per_page is the divisor, so it must be above zero.
int pages_for(std::size_t rows, int per_page) {
    return rows == 0 ? 0 : static_cast<int>((rows + static_cast<std::size_t>(per_page) - 1) / static_cast<std::size_t>(per_page));
}

// The Pages link goes to the collection's own first page with ears_in_pages as its count; each
// view follows, linked to its first page and counted by its ears, with a middle dot between links.
std::string navigation_line(const std::vector<view>& views, std::size_t ears_in_pages) {
    std::string line = "<P CLASS=\"views\">Views: <A HREF=\"" + page_file_name(1) + "\">Pages</A> <SPAN>(" +
                       std::to_string(ears_in_pages) + ")</SPAN>";
    for (const view& v : views) {
        line += " &middot; <A HREF=\"" + view_page_name(v.slug, 1) + "\">" + v.title + "</A> <SPAN>(" +
                std::to_string(v.ears.size()) + ")</SPAN>";
    }
    return line + "</P>\n";
}

void add_view_page(output_unit& unit, const owner_settings& owner, const collection& ears, const view& shown,
                   int page, std::string_view navigation, std::string_view head_extra) {
    // Computed from the view's size with the same pages_for that write_views_and_feed loops with,
    // so "of N" and the Last link match the pages written.
    const int pages = pages_for(shown.ears.size(), owner.per_page);
    std::string title;
    add_html_escaped(title, owner.owner);
    title += "'s Trophyroll: " + shown.title;
    unit.add_text("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n");
    unit.add_text("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n");
    unit.add_text("<title>" + title + ", page " + std::to_string(page) + "</title>\n");
    unit.add_text(head_extra);
    unit.add_text(VIEW_STYLE);
    unit.add_text("</head>\n<body>\n<h2>" + title + "</h2>\n");
    unit.add_text(navigation);
    unit.add_text("<table>\n<tr><th>No.</th><th>Name</th><th>Class</th><th>Level</th><th>Collected</th></tr>\n");
    // first is the zero-based index of the page's first row: page 3 at 10 a page starts at 20 and
    // ends at min(size, 30), so a view of 25 ears shows rows 20 to 24.
    const std::size_t first = static_cast<std::size_t>(page - 1) * static_cast<std::size_t>(owner.per_page);
    const std::size_t end = std::min(shown.ears.size(), first + static_cast<std::size_t>(owner.per_page));
    // The rows gathered in one text, added once: a view of many ears is
    // most of what a site run writes.
    std::string rows;
    for (std::size_t at = first; at < end; ++at) {
        const std::uint32_t i = shown.ears[at];
        const collection::ear& e = ears.at(i);
        rows += "<tr><td>";
        rows += std::to_string(e.number);
        rows += ".</td><td class=\"name\">";
        // Only the player's name goes through add_html_escaped; number and level are digits.
        add_html_escaped(rows, ears.name(e));
        rows += "</td><td>";
        rows += ears.class_name(e);
        rows += "</td><td>";
        rows += std::to_string(e.level);
        rows += "</td><td>";
        rows += ears.date(e);
        rows += "</td></tr>\n";
    }
    unit.add_text(rows);
    unit.add_text("</table>\n");
    // Page 1 of 1 gets no links, page 1 of 3 gets ": Next Last", and page 2 of 3 gets ": First
    // Prior Next Last"; the ": " comes once, before the first link.
    std::string links = "<p>Page " + std::to_string(page) + " of " + std::to_string(pages);
    if (page > 1) {
        links += ": <a href=\"" + view_page_name(shown.slug, 1) + "\">First</a> <a href=\"" +
                 view_page_name(shown.slug, page - 1) + "\">Prior</a>";
    }
    if (page < pages) {
        links += std::string(page > 1 ? " " : ": ") + "<a href=\"" + view_page_name(shown.slug, page + 1) +
                 "\">Next</a> <a href=\"" + view_page_name(shown.slug, pages) + "\">Last</a>";
    }
    unit.add_text(links + "</p>\n</body>\n</html>\n");
}

}  // namespace ears
