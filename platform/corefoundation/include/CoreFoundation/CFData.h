/*
 * CFData.h: runs of bytes, immutable and mutable. Both kinds share one type
 * identifier; only data made by CFDataCreateMutable or
 * CFDataCreateMutableCopy can be changed by the editing functions (on any
 * other data they do nothing).
 */
#ifndef TREVALUNE_CF_CFDATA_H
#define TREVALUNE_CF_CFDATA_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFData* CFDataRef;
typedef struct __CFData* CFMutableDataRef;

CF_EXPORT CFTypeID CFDataGetTypeID(void);

/* A copy of `length` bytes at `bytes` (which may be NULL when length is 0).
 * NULL for a negative length, or NULL bytes with a positive length. */
CF_EXPORT CFDataRef CFDataCreate(CFAllocatorRef allocator, const UInt8* bytes, CFIndex length);

CF_EXPORT CFIndex CFDataGetLength(CFDataRef theData);
/* Copies the bytes of `range` into `buffer`; a range that does not lie
 * within the data copies nothing. */
CF_EXPORT void CFDataGetBytes(CFDataRef theData, CFRange range, UInt8* buffer);
/* The data's bytes, valid until the data is changed or freed; never NULL
 * for a data object (also when it is empty). */
CF_EXPORT const UInt8* CFDataGetBytePtr(CFDataRef theData);

/* Empty mutable data that may grow to `capacity` bytes (0: without limit).
 * NULL for a negative capacity. */
CF_EXPORT CFMutableDataRef CFDataCreateMutable(CFAllocatorRef allocator, CFIndex capacity);
/* Mutable data with a copy of theData's bytes, limited as above. NULL when
 * theData is NULL, the capacity is negative, or it is smaller than
 * theData's length. */
CF_EXPORT CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity, CFDataRef theData);

/* Editing. Each leaves the data as it was when the data is not mutable, a
 * range does not lie within the data, a count is negative, the bytes are
 * NULL with a positive count, or the result would pass the capacity. The
 * new bytes may lie within the data's own bytes. */
CF_EXPORT void CFDataAppendBytes(CFMutableDataRef theData, const UInt8* bytes, CFIndex length);
CF_EXPORT void CFDataDeleteBytes(CFMutableDataRef theData, CFRange range);
CF_EXPORT void CFDataReplaceBytes(CFMutableDataRef theData, CFRange range, const UInt8* newBytes, CFIndex newLength);

CF_EXTERN_C_END

#endif
