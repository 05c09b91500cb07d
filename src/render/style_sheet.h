// The site's one look: the stylesheet every page of it links, which the
// owner may give instead (style = FILE), and the line of a head that
// links it. The pages and views carry what they need to be read without
// it; it gives them the pages' look: the background, the colours.
#pragma once

#include <string>
#include <string_view>

namespace ears {

// The look the site carries when the owner gives none: the pages' own.
std::string default_style_sheet();

// The line of a head that links the site's stylesheet; after the page's
// own style, so that the owner's rules win.
std::string style_link_line();

}  // namespace ears
