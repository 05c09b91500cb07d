/*
 * Builds the default stylesheet around the site's background picture, and the head line that links
 * the stylesheet by its site name.
 */
#include "render/style_sheet.h"

#include "model/site_names.h"

namespace ears {

std::string default_style_sheet() {
    return "/* The look of the whole site: the pages', which the views and the way in follow. */\n"
           "body { background: #000000 url(\"" +
           std::string(BACKGROUND_PICTURE) +
           "\"); color: #C0C0C0; }\n"
           "a:link { color: #C0C0FF; }\n"
           "a:visited { color: #E0C0FF; }\n"
           "[aria-current=\"page\"] { color: #FFFFFF; }\n"
           "th { text-align: left; }\n";
}

std::string style_link_line() {
    return "<LINK REL=\"stylesheet\" TYPE=\"text/css\" HREF=\"" + std::string(STYLE_SHEET_NAME) + "\">\n";
}

}  // namespace ears
