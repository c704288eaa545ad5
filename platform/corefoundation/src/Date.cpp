// Dates: one absolute time each, and the current time from the system clock.
#include "Runtime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

// CFDateCreate stores any double here unchanged, so a time may be NaN, infinite or -0.
struct __CFDate {
    tv::CFRuntimeBase base;
    CFAbsoluteTime time;
};

namespace {

const __CFDate* asDate(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFDate>(cf, tv::kDateTypeID, function);
}

// Three-way order of two absolute times: NaN equals NaN and comes first.
int compareTimes(double a, double b) noexcept {
    // NaN sorts before every number and equals only NaN: compareTimes(NaN, 5) is -1,
    // compareTimes(NaN, NaN) is 0.
    const bool an = std::isnan(a), bn = std::isnan(b);
    if (an || bn) return an && bn ? 0 : (an ? -1 : 1);
    // Answers -1, 0 or 1, which CFDateCompare passes on as kCFCompareLessThan, kCFCompareEqualTo
    // or kCFCompareGreaterThan.
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Seconds from 1970 beyond which the calendar form is not given.
constexpr double kLargestCalendarSeconds = 1e15;

}  // namespace

namespace tv {

// Uses compareTimes rather than ==, so two NaN dates count as equal, as do 0 and -0.
bool dates::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    return compareTimes(reinterpret_cast<const __CFDate*>(a)->time, reinterpret_cast<const __CFDate*>(b)->time) == 0;
}

CFHashCode dates::hash(const CFRuntimeBase* base) {
    double time = reinterpret_cast<const __CFDate*>(base)->time;
    // All NaN times are equal, so they share one fixed hash whatever their bit pattern.
    if (std::isnan(time)) return 0x7ff8;
    if (time == 0) time = 0;  // -0 equals 0: one hash for both
    return hashMemory(&time, sizeof time);
}

std::u16string dates::describe(const CFRuntimeBase* base) {
    const double time = reinterpret_cast<const __CFDate*>(base)->time;
    char text[128];
    // Whole Unix seconds, rounded down: absolute time -0.5 gives 978307199.
    const double unixSeconds = std::floor(time + kCFAbsoluteTimeIntervalSince1970);
    std::tm gmt{};
    bool calendar = false;
    // Beyond the limit, or when not finite, the cast to time_t or gmtime_r could fail, so only the
    // number is shown.
    if (std::isfinite(unixSeconds) && std::fabs(unixSeconds) <= kLargestCalendarSeconds) {
        const auto t = static_cast<std::time_t>(unixSeconds);
        calendar = gmtime_r(&t, &gmt) != nullptr;
    }
    if (calendar) {
        // %.17g prints enough digits to give back the exact double.
        std::snprintf(text, sizeof text, "{time = %.17g, %04lld-%02d-%02d %02d:%02d:%02d GMT}", time,
                      static_cast<long long>(gmt.tm_year) + 1900, gmt.tm_mon + 1, gmt.tm_mday, gmt.tm_hour,
                      gmt.tm_min, gmt.tm_sec);
    } else {
        std::snprintf(text, sizeof text, "{time = %.17g}", time);
    }
    return ascii16(text);
}

void dates::finalize(CFRuntimeBase* base) {
    deleteObject<__CFDate>(base);
}

}  // namespace tv

extern "C" {

CFAbsoluteTime CFAbsoluteTimeGetCurrent(void) {
    TV_COUNT_CALL();
    using namespace std::chrono;
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // Whole nanoseconds since 1970, turned into seconds and shifted to the absolute-time
    // reference.
    return static_cast<double>(since1970) / 1e9 - kCFAbsoluteTimeIntervalSince1970;
}

CFTypeID CFDateGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kDateTypeID;
}

CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at) {
    TV_COUNT_CALL();
    if (!tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFDateRef>(nullptr, [&] {
        __CFDate* date = tv::newObject<__CFDate>(tv::kDateTypeID);
        date->time = at;
        return date;
    });
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate) {
    TV_COUNT_CALL();
    const __CFDate* date = asDate(theDate, __func__);
    // Anything but a date gives 0.
    return date ? date->time : 0;
}

CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef theDate, CFDateRef otherDate) {
    TV_COUNT_CALL();
    const __CFDate* date = asDate(theDate, __func__);
    const __CFDate* other = asDate(otherDate, __func__);
    if (!date || !other) return 0;
    // Positive when theDate is the later one.
    return date->time - other->time;
}

CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void*) {
    TV_COUNT_CALL();
    const __CFDate* a = asDate(theDate, __func__);
    const __CFDate* b = asDate(otherDate, __func__);
    // Two non-dates compare equal; otherwise the non-date comes first.
    if (!a || !b) return !a && !b ? kCFCompareEqualTo : (a ? kCFCompareGreaterThan : kCFCompareLessThan);
    return compareTimes(a->time, b->time);
}

}  // extern "C"
