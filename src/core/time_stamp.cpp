/*
 * Builds a fixed-width date stamp from a local_time, writing every numeric field as exactly two
 * digits, so the text is always 25 characters.
 */
#include "core/time_stamp.h"

namespace ears {

void add_two_digits(std::string& out, int value) {
    // The extra modulo keeps one digit even for values above 99: 123 writes "23".
    out += static_cast<char>('0' + (value / 10) % 10);
    out += static_cast<char>('0' + value % 10);
}

std::string time_stamp_text(const local_time& when) {
    static constexpr char DAYS[] = "SunMonTueWedThuFriSat";
    static constexpr char MONTHS[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::string out;
    out.reserve(25);
    out.append(DAYS + 3 * (when.weekday % 7), 3);
    out += ' ';
    out.append(MONTHS + 3 * (when.month % 12), 3);
    out += ' ';
    add_two_digits(out, when.day);
    out += ' ';
    add_two_digits(out, when.hour);
    out += ':';
    add_two_digits(out, when.minute);
    out += ':';
    add_two_digits(out, when.second);
    out += ' ';
    // The century comes from years since 1900: 125 gives 1 + 19, written "20", then 25, written
    // "25".
    add_two_digits(out, when.years_since_1900 / 100 + 19);
    add_two_digits(out, when.years_since_1900 % 100);
    out += '\n';
    return out;
}

}  // namespace ears
