// Dates of XML property lists.
#include "PListDates.h"

#include <cmath>
#include <cstdint>

namespace tv::plists {

namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to the date (proleptic Gregorian; any year).
constexpr int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) noexcept {
    // Counts January and February as months of the year before, so that the year starts in March
    // and a leap day is its last day.
    y -= m <= 2;
    // Division that rounds down for negative years, so that each era covers 400 whole years: a
    // year of -1 gives era -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // The day of the March-based year: March 1 gives 0, and February 29 (m + 9 = 11) gives (1685 /
    // 5) + 28 = 365, the last day of a 366-day year.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080 is
    // 719468, so the result is 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

struct Civil {
    int64_t year;
    unsigned month;
    unsigned day;
};

// The date of a day counted from 1970-01-01.
constexpr Civil civilFromDays(int64_t z) noexcept {
    z += 719468;
    // Rounds down for days before the era of year 0, as in daysFromCivil.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // Back from March-based months (mp 0 is March) to months 1 to 12.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // Adds back the year that daysFromCivil took from January and February.
    return Civil{static_cast<int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

constexpr bool isLeap(int64_t y) noexcept {
    return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
}

constexpr unsigned daysInMonth(int64_t y, unsigned m) noexcept {
    constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Seconds from 1970-01-01 to 2001-01-01.
constexpr int64_t kEpoch2001 = daysFromCivil(2001, 1, 1) * kSecondsPerDay;
// The first second of the year 1 and the first second after 9999, from 2001.
constexpr int64_t kFirst = daysFromCivil(1, 1, 1) * kSecondsPerDay - kEpoch2001;
constexpr int64_t kPastLast = daysFromCivil(10000, 1, 1) * kSecondsPerDay - kEpoch2001;

// A leap day survives the round trip through both conversions.
static_assert(civilFromDays(daysFromCivil(1904, 2, 29)).day == 29);
static_assert(kEpoch2001 == 978307200);

// The value's last `width` decimal digits, at `out`.
void putDigits(char* out, int64_t value, int width) noexcept {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

// The number of `width` digits at `at`, or -1.
int64_t digitsAt(std::string_view text, size_t at, size_t width) noexcept {
    int64_t value = 0;
    // The caller keeps at + width within text; parseDate checks the length of 20 first.
    for (size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<DateText> dateText(CFAbsoluteTime time) noexcept {
    if (!std::isfinite(time)) return std::nullopt;
    const double whole = std::floor(time);
    // The range is checked on the double before the cast, so the cast cannot overflow; floor makes
    // -0.5 into -1.
    if (whole < static_cast<double>(kFirst) || whole >= static_cast<double>(kPastLast)) return std::nullopt;
    const int64_t seconds = static_cast<int64_t>(whole) + kEpoch2001;
    int64_t days = seconds / kSecondsPerDay;
    // The remainder takes the dividend's sign: seconds of -1 give days 0 and rest -1, corrected
    // here to day -1 (1969-12-31) at 23:59:59.
    int64_t rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const Civil date = civilFromDays(days);
    DateText text;
    putDigits(&text[0], date.year, 4);
    text[4] = '-';
    putDigits(&text[5], date.month, 2);
    text[7] = '-';
    putDigits(&text[8], date.day, 2);
    text[10] = 'T';
    putDigits(&text[11], rest / 3600, 2);
    text[13] = ':';
    putDigits(&text[14], rest / 60 % 60, 2);
    text[16] = ':';
    putDigits(&text[17], rest % 60, 2);
    text[19] = 'Z';
    return text;
}

std::optional<CFAbsoluteTime> parseDate(std::string_view text) noexcept {
    // YYYY-MM-DDTHH:MM:SSZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != 'Z') {
        return std::nullopt;
    }
    const int64_t year = digitsAt(text, 0, 4), month = digitsAt(text, 5, 2), day = digitsAt(text, 8, 2);
    const int64_t hour = digitsAt(text, 11, 2), minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
    // digitsAt gives -1 for a non-digit, which these bounds reject; the month is checked before
    // daysInMonth indexes its table with it.
    if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
    if (day > daysInMonth(year, static_cast<unsigned>(month))) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    const int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // Whole seconds within years 1 to 9999 fit int64 and convert to a double exactly.
    const int64_t seconds = days * kSecondsPerDay + hour * 3600 + minute * 60 + second - kEpoch2001;
    return static_cast<CFAbsoluteTime>(seconds);
}

}  // namespace tv::plists
