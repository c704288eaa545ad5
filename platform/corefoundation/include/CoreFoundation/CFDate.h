/*
 * CFDate.h: absolute time and dates.
 *
 * An absolute time counts seconds from 2001-01-01 00:00:00 GMT (negative
 * before it). A date holds one absolute time and never changes; two dates
 * are equal when their absolute times are.
 */
#ifndef TREVALUNE_CF_CFDATE_H
#define TREVALUNE_CF_CFDATE_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef double CFTimeInterval;
typedef CFTimeInterval CFAbsoluteTime; /* seconds since 2001-01-01 00:00:00 GMT */

/* Seconds from 1970-01-01 and from 1904-01-01 (both GMT) to 2001-01-01 GMT. */
CF_EXPORT const CFTimeInterval kCFAbsoluteTimeIntervalSince1970;
CF_EXPORT const CFTimeInterval kCFAbsoluteTimeIntervalSince1904;

/* The current absolute time from the system clock, with its fraction of a
 * second. */
CF_EXPORT CFAbsoluteTime CFAbsoluteTimeGetCurrent(void);

typedef const struct __CFDate* CFDateRef;

CF_EXPORT CFTypeID CFDateGetTypeID(void);
/* NULL when nothing can be made with the allocator (kCFAllocatorNull). */
CF_EXPORT CFDateRef CFDateCreate(CFAllocatorRef allocator, CFAbsoluteTime at);
/* 0 for NULL. */
CF_EXPORT CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef theDate);
/* The seconds from otherDate to theDate: positive when theDate is later;
 * 0 when either is NULL. */
CF_EXPORT CFTimeInterval CFDateGetTimeIntervalSinceDate(CFDateRef theDate, CFDateRef otherDate);
/* Orders by absolute time; the context is not used. A NaN time equals NaN
 * and comes before every other; NULL comes before every date. */
CF_EXPORT CFComparisonResult CFDateCompare(CFDateRef theDate, CFDateRef otherDate, void* context);

CF_EXTERN_C_END

#endif
