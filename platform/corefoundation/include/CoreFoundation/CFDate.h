/*
 * CFDate.h: absolute time. Dates themselves come later; the time constants
 * are here already.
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

CF_EXTERN_C_END

#endif
