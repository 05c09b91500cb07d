// Dates as the site writes them: the day an ear was collected, in UTC.
#pragma once

#include <cstdint>
#include <string>

namespace ears {

// The characters of a day: "2026-12-14".
constexpr std::size_t DATE_SIZE = 10;

// Adds the day a second since 1970 (UTC) falls on, "2026-12-14"; a day
// that takes another number of characters (past the year 9999, before
// the year 0) as DATE_SIZE question marks.
void add_date(std::string& out, std::int64_t seconds_since_1970);

// The same, as a text of its own.
std::string date_text(std::int64_t seconds_since_1970);

// Adds the moment a second since 1970 is, in UTC to the second, as RFC 3339
// writes it: "2026-12-14T10:23:45Z".
void add_utc_time(std::string& out, std::int64_t seconds_since_1970);

}  // namespace ears
