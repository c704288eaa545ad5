// Dates of XML property lists: "YYYY-MM-DDTHH:MM:SSZ", in UTC, for the years
// 1 to 9999 of the proleptic Gregorian calendar. Calendar arithmetic on
// 64-bit day and second counts: no local time zone, no limit of the C
// library's time types.
#pragma once

#include <CoreFoundation/CFDate.h>

#include <array>
#include <optional>
#include <string_view>

namespace tv::plists {

// The 20 characters of a date's text.
using DateText = std::array<char, 20>;

// The text of an absolute time, its fraction of a second dropped toward the
// earlier second; nullopt when the time is not finite or falls outside the
// years 1 to 9999.
std::optional<DateText> dateText(CFAbsoluteTime time) noexcept;

// The absolute time of a date text in exactly the form above (a real day of
// its month, hours 0 to 23, minutes and seconds 0 to 59); nullopt for any
// other text.
std::optional<CFAbsoluteTime> parseDate(std::string_view text) noexcept;

}  // namespace tv::plists
