#include "render/page_text.h"

#include "core/time_stamp.h"
#include "model/site_names.h"
#include "render/chart.h"
#include "render/escape.h"

namespace ears {

namespace {

// A text of the owner's as it stands in a page: shown as text, never as
// markup, as player names are.
void add_page_text(std::string& out, const owner_settings& owner, std::string_view text) {
    // With settings a page is UTF-8 a reader can read: no control
    // character or noncharacter goes in as it is. Without them its bytes
    // stay what they have always been.
    if (owner.from_file) add_html_text(out, text);
    else add_html_escaped(out, text);
}

void add_escaped_text(output_unit& unit, const owner_settings& owner, std::string_view text) {
    std::string escaped;
    add_page_text(escaped, owner, text);
    unit.add_text(escaped);
}

}  // namespace

namespace {

// The style of a page made with settings. In the ear table (its rows of
// eleven cells) only a player's name may break, inside a word where it
// must; elsewhere text breaks between words alone. On a phone the table's
// spacing cells (its &nbsp; ones) give their room to the name.
constexpr const char* PAGE_STYLE =
    "\t<STYLE>TD:first-child:nth-last-child(11), TD:first-child:nth-last-child(11) ~ TD { white-space: nowrap; } "
    "TR + TR > TD:first-child:nth-last-child(11) ~ TD:nth-child(3) { white-space: normal; overflow-wrap: anywhere; } "
    "A:link { color: #C0C0FF; } A:visited { color: #E0C0FF; }\n"
    "\t@media (max-width: 480px) { TD:nth-child(2):nth-last-child(10), TD:nth-child(4):nth-last-child(8), "
    "TD:nth-child(6):nth-last-child(6), TD:nth-child(7):nth-last-child(5), TD:nth-child(9):nth-last-child(3), "
    "TD:nth-child(10):nth-last-child(2) { display: none; } }</STYLE>\n";

}  // namespace

void add_page_header(output_unit& unit, const owner_settings& owner, int page_count,
                     const local_time& now, std::string_view head_extra, std::string_view navigation) {
    unit.add_text("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n");
    unit.add_text("<HTML>\n<HEAD>\n");
    // Pages made with the owner's settings are UTF-8, and say so: a web
    // server that names no character set leaves the browser guessing.
    // They fit a phone's screen too, rather than being laid out for a
    // desktop's width and shrunk: only a player's name (the third cell of
    // a row after the heading's) may break inside, where the row would not
    // fit otherwise; a number, a class, a level or a heading never does.
    // Links are light on the dark background, visited ones too.
    if (owner.from_file) {
        unit.add_text("\t<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=utf-8\">\n");
        unit.add_text("\t<META NAME=\"viewport\" CONTENT=\"width=device-width, initial-scale=1\">\n");
        unit.add_text(PAGE_STYLE);
    }
    unit.add_text("\t<TITLE>");
    add_escaped_text(unit, owner, owner.owner);
    unit.add_text("'s Trophyroll");
    // A browser's tabs and history tell the pages apart.
    if (owner.from_file) unit.add_text(", page " + std::to_string(page_count));
    unit.add_text("</TITLE>\n");
    unit.add_text(head_extra);
    unit.add_text("</HEAD>\n<BODY BACKGROUND=\"" + std::string(BACKGROUND_PICTURE) + "\" BGCOLOR=\"#000000\" "
              "TEXT=\"#C0C0C0\">\n<H2>");
    add_escaped_text(unit, owner, owner.owner);
    unit.add_text("'s Trophyroll</H2>\n");
    unit.add_text("<H4>This is the complete list of ears that ");
    add_escaped_text(unit, owner, owner.page_owner);
    unit.add_text("</H4>\n");
    unit.add_text("<H4>has collected on ");
    add_escaped_text(unit, owner, owner.service);
    // An owner whose file gives no date has none.
    if (!owner.since.empty()) {
        unit.add_text(" since ");
        add_escaped_text(unit, owner, owner.since);
    }
    unit.add_text("</H4>\n<P>&nbsp;</P>\n");
    unit.add_text("<H2>Page #" + std::to_string(page_count) + "</H2>\n");
    unit.add_text("<TABLE>\n\t<TR>\n\t\t<TD><FONT SIZE=\"2\"><STRONG><IMG SRC=\"" +
                  std::string(LAST_UPDATE_PICTURE) + "\"");
    unit.add_text("ALT=\"Last Update\" ALIGN=\"baseline\" WIDTH=\"149\"\n");
    unit.add_text("\t\t\tHEIGHT=\"33\"></STRONG></FONT></TD>\n");
    unit.add_text("\t\t<TD><FONT SIZE=\"2\"><STRONG>");
    unit.add_stamp(time_stamp_text(now));
    unit.add_text("\t\t\t</STRONG></FONT></TD>\n\t</TR>\n</TABLE>\n");
    unit.add_text(navigation);
    unit.add_text("<P>\n<TABLE>\n");
    unit.add_text("\t<TR>\n\t\t<TD>No.</TD><TD>&nbsp;</TD><TD>Name:</TD><TD>&nbsp;</TD>"
              "<TD>Class:</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>Level:</TD><TD>&nbsp;</TD>"
              "<TD>&nbsp;</TD><TD>Graphic:</TD>\n\t</TR>\n");
}

namespace {

// Only a page made with settings has the summary.
void add_page_summary(output_unit& unit, const ear_tally& tally) {
    std::string text = "<P>";
    add_html_text(text, tally_counts_text(tally, EARPAGES_CLASSES));
    if (tally.has_highest) {
        text += "<BR>\n" + tally_level_text(tally) + ", ";
        add_html_text(text, tally.highest_name);
    }
    text += "</P>\n\n";
    unit.add_text(text);
    add_collection_chart(unit, tally);
}

}  // namespace

void add_page_footer(output_unit& unit, const owner_settings& owner, int page,
                     const std::string& page_name, bool page_follows, int pages_in_all,
                     const ear_tally* summary, std::string_view navigation) {
    unit.add_text("</TABLE>\n\n");
    if (summary != nullptr) add_page_summary(unit, *summary);
    unit.add_text("<P>&nbsp;</P>\n\n");
    // An owner without a counter has no counter paragraph.
    if (!owner.counter.empty()) {
        unit.add_text("<P align=\"center\"><font color=\"#C0C0FF\">This page has been visited </font>");
        // In an attribute "&reg" or "&not" would be read as a character:
        // with settings the address is escaped as any text of the owner's
        // (it can hold no quote, < or >, so only its & change), and the
        // browser asks for it as the owner gave it. Without them the
        // address stays as the pages have always had it.
        unit.add_text("<IMG SRC=\"");
        if (owner.from_file) add_escaped_text(unit, owner, owner.counter);
        else unit.add_text(owner.counter);
        unit.add_text(page_name);
        unit.add_text("\"");
        unit.add_text(" height=20 width=75 alt=\"Page Counter Image\"align=absmiddle>"
                  "<font color=\"#C0C0FF\"> ");
        unit.add_text("times");
        if (!owner.counter_since.empty()) {
            unit.add_text(" since ");
            add_escaped_text(unit, owner, owner.counter_since);
        }
        unit.add_text("...</font></P>");
    }
    unit.add_text(navigation);
    // A visitor reaches any page in one click, not only the next.
    if (pages_in_all > 0) {
        std::string numbers = "\n<H2>Pages:";
        for (int n = 1; n <= pages_in_all; ++n) {
            const std::string number = std::to_string(n);
            numbers += n == page ? " " + number : " <A HREF=\"" + page_file_name(n) + "\">" + number + "</A>";
        }
        unit.add_text(numbers + "</H2>\n");
    }
    if (page >= 2) {
        unit.add_text("\n<H2><A HREF=\"" + page_file_name(page - 1) +
                  "\" NAME=\"Prior Page\">Prior Page</A></H2>\n");
    }
    if (page_follows) {
        unit.add_text("\n<H2><A HREF=\"" + page_file_name(page + 1) +
                  "\" NAME=\"Next Page\">Next Page</A></H2>\n");
    }
    unit.add_text("\n\n<P>&nbsp;</P>\n\n</BODY>\n</HTML>\n");
}

void add_ear_row(output_unit& row, const owner_settings& owner, const ear& listed) {
    std::string& name = row.scratch();
    name.clear();
    add_page_text(name, owner, listed.name);
    std::string number;
    add_number(number, listed.number);
    std::string level;
    add_number(level, listed.level);

    row.add_text("\t<TR><TD>");
    row.add_field(field::ear_count_string, number);
    row.add_text(".</TD><TD>&nbsp;</TD><TD>");
    row.add_field(field::offset_name, name);
    row.add_text("</TD><TD>&nbsp;</TD><TD>");
    row.add_field(field::offset_class, listed.class_name());
    row.add_text("</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD>");
    row.add_field(field::offset_level, level);
    row.add_text("</TD><TD>&nbsp;</TD><TD>&nbsp;</TD><TD><IMG SRC=\"");
    row.add_field(field::graphic_ear, listed.graphic_ear());
    row.add_text("\" WIDTH=18 HEIGHT=24 BORDER=0 ALT=\"EAR OF ");
    row.add_field(field::offset_name, name);
    row.add_text("  LEVEL : ");
    row.add_field(field::offset_level, level);
    row.add_text("\"></TD></TR>\n");
}

}  // namespace ears
