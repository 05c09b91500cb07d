/*
 * Walks a site from the names in `ways_in`, reading each linked name once and following the HREF,
 * SRC and BACKGROUND attributes of pages (.htm or .html). It answers the first problem met, a
 * missing file or a page not ending in an HTML close tag with CRLF, and an empty string when there
 * is none.
 */
#include "site_walk.h"

#include <regex>

namespace ears_test {

namespace {

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool is_page(const std::string& name) { return ends_with(name, ".htm") || ends_with(name, ".html"); }

}  // namespace

std::string site_walk_problem(const file_reader& read, const std::vector<std::string>& ways_in,
                              std::set<std::string>* reached) {
    static const std::regex named("(HREF|href|SRC|src|BACKGROUND)=\"([^\"]*)\"");
    std::set<std::string> seen;
    std::vector<std::string> to_visit = ways_in;
    while (!to_visit.empty()) {
        const std::string name = to_visit.back();
        to_visit.pop_back();
        // A name already seen is skipped, so pages that link to each other end the walk.
        if (!seen.insert(name).second) continue;
        const std::optional<std::string> bytes = read(name);
        if (!bytes) return "a link to " + name + ", which is not there";
        // A file that is not a page only has to be there.
        if (!is_page(name)) continue;
        if (!ends_with(*bytes, "</HTML>\r\n") && !ends_with(*bytes, "</html>\r\n")) return name + " is cut short";
        for (std::sregex_iterator it(bytes->begin(), bytes->end(), named), end; it != end; ++it) {
            std::string target = (*it)[2].str();
            // The fragment is cut off: "a.htm#top" becomes "a.htm", and "#top" becomes empty.
            target = target.substr(0, target.find('#'));
            // Another site's address, or the page itself.
            if (target.empty() || target.find(':') != std::string::npos || target[0] == '/') continue;
            to_visit.push_back(target);
        }
    }
    // `reached` is set only when the walk finds no problem.
    if (reached != nullptr) *reached = seen;
    return "";
}

}  // namespace ears_test
