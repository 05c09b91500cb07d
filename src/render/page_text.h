// What a page of the collection says: the three units of a page (header,
// ear row, footer), with settings the summary and its chart above the last
// footer, built in memory.
#pragma once

#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/output_unit.h"
#include "core/settings.h"
#include "model/ear.h"
#include "model/ear_tally.h"

namespace ears {

// The page that stands in for a page while a commit places the pages: a
// whole page without a link, stored as it is.
constexpr std::string_view STAND_IN_PAGE =
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\r\n<HTML>\r\n<HEAD><TITLE>Being published</TITLE>"
    "</HEAD>\r\n<BODY BGCOLOR=\"#000000\" TEXT=\"#C0C0C0\"><P>This page is being published: look again in a "
    "moment.</P></BODY>\r\n</HTML>\r\n";

// The texts of the three units, built in memory.
// `head_extra`, lines of the page's head of a site with more than pages
// (the link to its feed, its stylesheet), goes before the head's end;
// `navigation`, the lines that lead to a site's views and files, above
// the table of ears.
void add_page_header(output_unit& unit, const owner_settings& owner, int page_count,
                     const local_time& now, std::string_view head_extra = {}, std::string_view navigation = {});
// The row of an ear, numbered with its number.
void add_ear_row(output_unit& row, const owner_settings& owner, const ear& listed);
// The Prior Page link of page 2 on leads to the page before it, the Next
// Page link to the page after. `pages_in_all`, when not 0, has the footer
// show the numbers of all the pages, each a link but this page's own;
// `summary`, when given, is shown above the footer: how many ears, of each
// class, and the highest level. `navigation`, the lines that lead to a
// site's views and files, stand above the numbers of the pages.
void add_page_footer(output_unit& unit, const owner_settings& owner, int page,
                     const std::string& page_name, bool page_follows, int pages_in_all = 0,
                     const ear_tally* summary = nullptr, std::string_view navigation = {});

}  // namespace ears
