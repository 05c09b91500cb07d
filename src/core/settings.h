// The owner's settings, as ears.ini gives them: the texts of the headings
// and footers that make the pages the collector's own, the order of the
// items, the folder the outputs go to and what the site shows. Without
// that file every text is the programs' own, and the outputs are byte for
// byte what they have always been. Text only: reading the file and opening
// the folder it names is settings_file's.
#pragma once

#include <string>
#include <string_view>

#include "core/player_name.h"
#include "core/result.h"

namespace ears {

constexpr const char* SETTINGS_PATH = "ears.ini";
constexpr std::size_t SETTINGS_MAX_BYTES = 64 * 1024;
constexpr std::size_t SETTINGS_MAX_VALUE = 200;
// The largest stylesheet of the owner's a site takes.
constexpr std::size_t STYLE_SHEET_MAX_BYTES = 256 * 1024;
// The rows of a page, unless the owner's settings say otherwise, and the
// most they may say.
constexpr int DEFAULT_PER_PAGE = 200;
constexpr int MAX_PER_PAGE = 1000;

// The order in which the item files are taken.
enum class item_order {
    directory,  // the system's own listing order, read as it goes
    name,       // by file name, A-Z as a-z, every other byte by its value
    collected,  // by the entry's own modification time, oldest first
};

struct owner_settings {
    // True when the run read an ears.ini, even an empty one: the pages then
    // say they are UTF-8, player names are written as UTF-8, and the
    // counter's address is written as an HTML attribute must be. Without
    // the file the outputs are those the programs have always written.
    bool from_file = false;
    item_order order = item_order::directory;
    std::string owner = "ZeKaRoNN";
    std::string listing_owner = "ZeKaRoNN (level 37 warrior)";
    std::string page_owner = "ZeKaRoNN (Level 37 Sorcerer - Account #70342)";
    std::string since = "15 March 1997";
    std::string service = "Emberfall Online";
    // The counter picture's address, the page's own name following it;
    // empty leaves the counter paragraph out.
    std::string counter = "/cgi-bin/nph-count?width=5&link=/~vorel/mordek/";
    std::string counter_since = "21 May 1997 at 6:00PM Australian Standard Time";
    // The folder the outputs go to, as the owner wrote it (relative to
    // the item folder, or absolute), and the line that gives it; empty for
    // the item folder itself.
    std::string output_folder_path;
    std::size_t output_folder_line = 0;
    // Whether the outputs end with how many ears there are, of each class,
    // and the highest level. Only with a settings file.
    bool summary = true;
    // Whether earpages also publishes index.html, a way into the site that
    // takes a visitor to page 1. Only with a settings file.
    bool index_page = false;
    // The rows of each page (and of each view of ears site).
    int per_page = DEFAULT_PER_PAGE;
    // Whether ears site makes the views of the collection (by class, by
    // level, by date, all in one table) and links them from every page.
    bool views = true;
    // The site's own address, absolute (http or https), ending in "/":
    // the feed of new ears needs it. Empty: no feed.
    std::string site_url;
    // The owner's stylesheet, a file beside ears.ini that ears site
    // publishes as the site's look, and the line that names it; empty for
    // the look the site carries. Its bytes, once the settings file's
    // reading has read them.
    std::string style_file;
    std::size_t style_line = 0;
    std::string style_sheet;

    // How player names are written: as UTF-8 when the run read a settings
    // file, byte for byte otherwise.
    name_text name_writing() const { return from_file ? name_text::utf8 : name_text::as_stored; }
};

// What is wrong with a settings file, after which the run must end with
// nothing touched.
struct settings_error {
    std::string what;
    std::size_t line = 0;  // the line it is on; 0 for the file as a whole
    // The system's error number when the system failed (the output folder
    // could not be opened through an I/O error, say), no fault of the file.
    int system_error = 0;
};

// The one message that says what is wrong, with its leading and trailing
// LF: "ears.ini:LINE: what", and the error number's line when the system
// failed.
std::string settings_message(const settings_error& error);

// A file larger than SETTINGS_MAX_BYTES, whichever way that is found.
settings_error settings_too_large();

// Reads the text of a settings file: UTF-8, LF or CR LF, a byte-order mark
// ignored; blank lines and lines starting with # or ; ignored; every other
// line "key = value".
result<owner_settings, settings_error> parse_settings(std::string_view text);

}  // namespace ears
