#include "render/date_text.h"

#include "core/time_stamp.h"

namespace ears {

namespace {

// The characters of the day a count of days since 1970 is, at `out`.
void put_day(char* out, std::int64_t days_since_1970) {
    // Days since 1970 to the civil date, in the proleptic Gregorian
    // calendar (Howard Hinnant's days_from_civil, run backwards).
    std::int64_t days = days_since_1970 + 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t month_index = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
    const std::int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    if (year < 0 || year > 9999) {
        for (std::size_t i = 0; i < DATE_SIZE; ++i) out[i] = '?';
        return;
    }
    const auto digit = [](std::int64_t n) { return static_cast<char>('0' + n); };
    const char text[DATE_SIZE] = {digit(year / 1000), digit(year / 100 % 10), digit(year / 10 % 10), digit(year % 10),
                                  '-', digit(month / 10), digit(month % 10), '-', digit(day / 10), digit(day % 10)};
    for (std::size_t i = 0; i < DATE_SIZE; ++i) out[i] = text[i];
}

}  // namespace

void add_date(std::string& out, std::int64_t seconds_since_1970) {
    std::int64_t days = seconds_since_1970 / 86400;
    if (seconds_since_1970 % 86400 < 0) --days;
    // The rows of a view or of the data come a day at a time, often many
    // of one day after another: the last day worked out is kept.
    thread_local std::int64_t last_days = 0;
    thread_local char last_text[DATE_SIZE] = {'1', '9', '7', '0', '-', '0', '1', '-', '0', '1'};
    if (days != last_days) {
        put_day(last_text, days);
        last_days = days;
    }
    out.append(last_text, DATE_SIZE);
}

void add_utc_time(std::string& out, std::int64_t seconds_since_1970) {
    add_date(out, seconds_since_1970);
    std::int64_t of_day = seconds_since_1970 % 86400;
    if (of_day < 0) of_day += 86400;
    out += 'T';
    add_two_digits(out, static_cast<int>(of_day / 3600));
    out += ':';
    add_two_digits(out, static_cast<int>(of_day / 60 % 60));
    out += ':';
    add_two_digits(out, static_cast<int>(of_day % 60));
    out += 'Z';
}

std::string date_text(std::int64_t seconds_since_1970) {
    std::string text;
    add_date(text, seconds_since_1970);
    return text;
}

}  // namespace ears
