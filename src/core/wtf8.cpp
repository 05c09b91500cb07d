/*
 * Converts between UTF-16 file names and WTF-8 strings, and from WTF-8 to UTF-8 proper for
 * display. decode_wtf8 is the one reader, walked by step() in utf16_from_wtf8 and
 * utf8_where_it_differs, and append_utf8 is the one writer, used by wtf8_from_utf16 and
 * utf8_where_it_differs.
 */
#include "core/wtf8.h"

namespace ears {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_high_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Surrogates are not rejected here, so U+D800 comes out as ED A0 80, the three bytes WTF-8 keeps
// for a lone surrogate; U+00E9 gives C3 A9.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

wtf8_char decode_wtf8(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    const wtf8_char none{REPLACEMENT, 0};
    std::size_t extra;
    char32_t c;
    char32_t least;
    if (lead < 0x80) {
        extra = 0, c = lead, least = 0;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, c = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, c = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, c = lead & 0x07, least = 0x10000;
    } else {
        // A continuation byte, or a lead of F8 or above, starts no character.
        return none;
    }
    // The last continuation byte sits at at + extra, so that index must lie inside the text.
    if (at + extra >= text.size()) return none;
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return none;
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms fail here: C0 80 decodes to 0, below the 0x80 a two-byte form needs.
    // Surrogates pass, as WTF-8 allows.
    if (c < least || c > 0x10FFFF) return none;
    return {c, extra + 1};
}

std::string wtf8_from_utf16(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (is_high_surrogate(c) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high surrogate with no
            // low one after it falls through and is written alone.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
            ++i;
        }
        append_utf8(out, c);
    }
    return out;
}

std::u16string utf16_from_wtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const wtf8_char decoded = decode_wtf8(text, i);
        const char32_t c = decoded.code;
        // A bad byte advances the reader by one and yields one U+FFFD.
        i += decoded.step();
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf8_where_it_differs(std::string_view wtf8) {
    // An encoded surrogate is the only three-byte form led by 0xED 0xA0-0xBF.
    bool any = false;
    // The scan stops at the first hit, and text with none returns at once without being copied.
    for (std::size_t i = 0; i + 1 < wtf8.size() && !any; ++i) {
        any = static_cast<unsigned char>(wtf8[i]) == 0xED &&
              static_cast<unsigned char>(wtf8[i + 1]) >= 0xA0;
    }
    if (!any) return {};
    std::string out;
    for (std::size_t i = 0; i < wtf8.size();) {
        const wtf8_char c = decode_wtf8(wtf8, i);
        // Bytes that are not WTF-8 also come out as U+FFFD, one per byte.
        append_utf8(out, is_surrogate(c.code) ? REPLACEMENT : c.code);
        i += c.step();
    }
    return out;
}

}  // namespace ears
