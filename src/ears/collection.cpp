/*
 * Keeps a site run's ears in compact form and turns a collection time into its day. add appends
 * each ear's player name, file name and ten-character day to one shared string and records their
 * offsets, which name, file and date read back.
 */
#include "ears/collection.h"

namespace ears {

std::string date_text(std::int64_t seconds_since_1970) {
    // Days since 1970 to the civil date, in the proleptic Gregorian
    // calendar (Howard Hinnant's days_from_civil, run backwards).
    std::int64_t days = seconds_since_1970 / 86400;
    // Division truncates toward zero, so -1 second gives day 0; this step back makes it day -1.
    if (seconds_since_1970 % 86400 < 0) --days;
    // Shifts the count so that each era of 146097 days, 400 years, starts in March. Month index 0
    // is March, which puts a leap day last in its year.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t day_of_era = days - era * 146097;
    const std::int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const std::int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const std::int64_t month_index = (5 * day_of_year + 2) / 153;
    const std::int64_t day = day_of_year - (153 * month_index + 2) / 5 + 1;
    const std::int64_t month = month_index < 10 ? month_index + 3 : month_index - 9;
    const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
    const auto two = [](std::int64_t n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    std::string text = std::to_string(year);
    while (text.size() < 4) text.insert(0, "0");
    return text + "-" + two(month) + "-" + two(day);
}

void collection::add(const ear_record& record, int number, std::string_view file_utf8, std::int64_t collected) {
    ear e;
    e.number = number;
    e.name_at = static_cast<std::uint32_t>(names_.size());
    e.name_size = static_cast<std::uint32_t>(record.name.size());
    names_ += record.name;
    e.file_at = static_cast<std::uint32_t>(names_.size());
    e.file_size = static_cast<std::uint32_t>(file_utf8.size());
    names_.append(file_utf8.data(), file_utf8.size());
    const std::string date = date_text(collected);
    // A day of any other length, as past year 9999, becomes ten '?', so date() still reads exactly
    // DATE_SIZE bytes of this ear's own.
    names_.append(date.size() == DATE_SIZE ? date : std::string(DATE_SIZE, '?'));
    e.collected = collected;
    e.level = static_cast<std::int16_t>(record.level);
    e.class_index = static_cast<std::uint8_t>(record.class_index);
    ears_.push_back(e);
}

std::string_view collection::class_name(const ear& e) const {
    return class_at(EARPAGES_CLASSES, e.class_index).name;
}

}  // namespace ears
