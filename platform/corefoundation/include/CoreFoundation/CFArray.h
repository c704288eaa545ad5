/*
 * CFArray.h: ordered lists of values, immutable or mutable.
 *
 * An array keeps a copy of the callbacks it was made with and treats its
 * values through them: retained when stored, released when removed or when
 * the array is freed, compared and described by them. NULL callbacks (or a
 * NULL field) keep values as plain pointers: nothing is retained, values are
 * equal only when they are the same pointer.
 *
 * An index or range outside the array is refused: the value functions answer
 * NULL or do nothing, and no memory outside the array is read or written.
 * An array made by CFArrayCreate or CFArrayCreateCopy is immutable: the
 * editing functions leave it as it is (see TVCFEditRefusal).
 */
#ifndef TREVALUNE_CF_CFARRAY_H
#define TREVALUNE_CF_CFARRAY_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef const void* (*CFArrayRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFArrayReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFArrayCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFArrayEqualCallBack)(const void* value1, const void* value2);

typedef struct {
    CFIndex version;
    CFArrayRetainCallBack retain;
    CFArrayReleaseCallBack release;
    CFArrayCopyDescriptionCallBack copyDescription;
    CFArrayEqualCallBack equal;
} CFArrayCallBacks;

/* Retain, release, describe and compare elements as objects. */
CF_EXPORT const CFArrayCallBacks kCFTypeArrayCallBacks;

typedef const struct __CFArray* CFArrayRef;
typedef struct __CFArray* CFMutableArrayRef;

CF_EXPORT CFTypeID CFArrayGetTypeID(void);

/* A new immutable array of the numValues values, in order, each retained
 * through the callbacks. NULL when numValues is negative, values is NULL
 * while numValues is not 0, or the allocator makes nothing. */
CF_EXPORT CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                                   const CFArrayCallBacks* callBacks);
/* A new immutable array of the same values, with the same callbacks. */
CF_EXPORT CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray);
/* A new empty mutable array. The capacity is a hint (0: none); a negative
 * one makes nothing. */
CF_EXPORT CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFArrayCallBacks* callBacks);

CF_EXPORT CFIndex CFArrayGetCount(CFArrayRef theArray);
/* The value at the index, not retained; NULL for an index outside
 * 0 .. count - 1. */
CF_EXPORT const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx);
/* Copies the values of the range into the buffer, not retained; nothing
 * when the range does not lie within the array. */
CF_EXPORT void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void** values);

/* Appends the value, retained through the array's callbacks. */
CF_EXPORT void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value);
/* Replaces the value at the index (the new one retained, the old one
 * released); an index equal to the count appends. Nothing for an index
 * outside 0 .. count. */
CF_EXPORT void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value);

CF_EXTERN_C_END

#endif
