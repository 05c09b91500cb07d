// Text of the owner's and of other players' as each output format must
// carry it, written once, side by side: HTML, XML, JSON, CSV and the names
// in an address. Each adds to the end of a buffer the caller keeps.
#pragma once

#include <string>
#include <string_view>

namespace ears {

// HTML text or an attribute's value: the markup characters & < > " as
// character references, so that a name chosen by another player shows as
// text and never as markup.
void add_html_escaped(std::string& out, std::string_view text);

// The same for a page made with the owner's settings, which is UTF-8 that a
// reader can read: every control character (C0 but TAB, LF and CR, DEL,
// C1), every noncharacter U+FFFE and U+FFFF, every surrogate and every
// byte that is no UTF-8 as U+FFFD.
void add_html_text(std::string& out, std::string_view text);

// XML 1.0 text or an attribute's value: the markup characters as HTML has
// them, and each character XML 1.0 does not allow (the C0 controls but
// TAB, LF and CR; U+FFFE, U+FFFF; a surrogate), and each byte that is no
// UTF-8, as U+FFFD.
void add_xml_escaped(std::string& out, std::string_view text);

// A JSON string, its quotes included: the quote, the backslash and every
// control character escaped; the text is UTF-8 already.
void add_json_string(std::string& out, std::string_view text);

// A CSV field (RFC 4180): quoted, its quotes doubled, when it holds a
// comma, a quote or a line end; as it is otherwise.
void add_csv_field(std::string& out, std::string_view text);

// A file's name in an address: every byte but the unreserved ones
// (letters, digits, - . _ ~) percent-encoded.
void add_address_part(std::string& out, std::string_view name);

// A number in decimal, as printf's %d writes it.
void add_number(std::string& out, long long number);

}  // namespace ears
