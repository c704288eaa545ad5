/*
 * Converts between a moment and proleptic Gregorian calendar fields. The moment is stored as
 * seconds from 1904-01-01 GMT, plus a GMT offset in hours. TotalSeconds adds the offset to get the
 * local count, and Split breaks that count into days, then a civil date through CivilFromDays,
 * then the time of day. FromCalendar runs the other way through DaysFromCivil. The current moment
 * and the local zone's offset come from the C++ clock and the C library's localtime_r.
 */
#include "cfobjects/framework/Date.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace fw {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian), after
// H. Hinnant's well-known algorithms.
long long DaysFromCivil(long long y, long long m, long long d) {
    // Counts January and February as the end of the previous year, so that any leap day falls last
    // in the counted year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

constexpr double kLargestSeconds = 1e15;

// Both helpers count days from 1970; adding this value turns that count into days from 1904, and
// subtracting it turns days from 1904 back.
const long long kDays1904To1970 = -DaysFromCivil(1904, 1, 1);  // 24107

// Takes the system clock at microsecond resolution and moves its 1970 epoch to 1904 by adding the
// fixed offset.
double NowSince1904() {
    using namespace std::chrono;
    const auto since1970 = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<double>(since1970) / 1e6 + Date::kSecondsFrom1904To1970;
}

}  // namespace

Date::Date() {
    mGMTSeconds = NowSince1904();
    // The offset is taken at the moment just read, so a date created now shows local time for that
    // moment.
    mGMTOffset = LocalGMTOffsetAt(mGMTSeconds);
}

// mGMTOffset is set in the initialiser list before SetTotalSeconds runs, and it must be, because
// SetTotalSeconds subtracts the offset to recover the GMT seconds.
Date::Date(double totalSeconds, double gmtOffsetHours) : mGMTOffset(gmtOffsetHours) {
    SetTotalSeconds(totalSeconds);
}

Date::~Date() = default;

Date Date::FromCalendar(int year, int month, int day, int hour, int minute, double second,
                        double gmtOffsetHours) {
    // Carry months over into years first; days, hours and minutes carry by
    // plain arithmetic.
    long long y = year + (month - 1) / 12;
    // Integer division truncates toward zero, so a negative remainder is moved back into 0..11 and
    // one year is borrowed. For example, month 0 gives y = year and m = -1, which becomes m = 11
    // and y = year - 1: December of the previous year. Month 13 gives January of year + 1.
    long long m = (month - 1) % 12;
    if (m < 0) {
        m += 12;
        --y;
    }
    // Days past the month's length, together with hours, minutes and seconds, simply add up, so
    // day 32 of January lands on February 1.
    const long long days = DaysFromCivil(y, m + 1, 1) + kDays1904To1970 + (day - 1);
    const double local = static_cast<double>(days) * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
    return Date(local, gmtOffsetHours);
}

double Date::LocalGMTOffsetAt(double gmtSeconds) {
    // Values that are not finite or that lie beyond the clamp would not convert to time_t, so
    // they, and any failure of localtime_r, read as offset 0.
    const double unixSeconds = std::floor(gmtSeconds - kSecondsFrom1904To1970);
    if (!std::isfinite(unixSeconds) || std::fabs(unixSeconds) > kLargestSeconds) return 0.0;
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return 0.0;
    // tm_gmtoff counts seconds east of GMT; for example, 7200 gives 2.0 hours.
    return static_cast<double>(local.tm_gmtoff) / 3600.0;
}

Date::Fields Date::Split() const {
    double total = std::floor(TotalSeconds());
    // Beyond some thirty million years the fields are not meaningful; such
    // moments (and NaN) read as the edge of the range instead of overflowing.
    if (std::isnan(total)) total = 0;
    total = std::clamp(total, -kLargestSeconds, kLargestSeconds);
    Fields f{};
    // Floor division keeps the time of day from 0 up to 86399 before 1904 as well. For example, a
    // total of -1 gives days = -1 and rest = 86399, which is 1903-12-31 23:59:59.
    f.days = static_cast<long long>(std::floor(total / 86400.0));
    long long rest = static_cast<long long>(total - static_cast<double>(f.days) * 86400.0);
    if (rest < 0) {  // guards against rounding at day boundaries
        rest += 86400;
        --f.days;
    } else if (rest >= 86400) {
        rest -= 86400;
        ++f.days;
    }
    // CivilFromDays expects days from 1970, so the 1904-based count is shifted by the constant.
    CivilFromDays(f.days - kDays1904To1970, f.year, f.month, f.day);
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest / 60 % 60);
    f.second = static_cast<int>(rest % 60);
    return f;
}

// Each getter performs a full Split of its own, so reading several fields repeats the work each
// time.
int Date::Year() const { return Split().year; }
int Date::Month() const { return Split().month; }
int Date::Day() const { return Split().day; }
int Date::Hour() const { return Split().hour; }
int Date::Minute() const { return Split().minute; }
int Date::Second() const { return Split().second; }

}  // namespace fw
