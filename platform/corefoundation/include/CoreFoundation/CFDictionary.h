/*
 * CFDictionary.h: key-value pairs, immutable or mutable, in which no two
 * keys are equal.
 *
 * A dictionary keeps a copy of the callbacks it was made with and treats its
 * keys and values through them: retained when stored, released when removed
 * or when the dictionary is freed, described by them; keys are hashed and
 * compared by the key callbacks, values compared by the value callbacks.
 * NULL callbacks (or a NULL field) keep keys or values as plain pointers:
 * nothing is retained, they are equal only when they are the same pointer,
 * and keys are hashed by their address.
 *
 * Pairs are enumerated (CFDictionaryGetKeysAndValues, descriptions) in the
 * order their keys were first set; replacing a value keeps its place. A
 * dictionary made by CFDictionaryCreate or CFDictionaryCreateCopy is
 * immutable: the editing functions leave it as it is (see TVCFEditRefusal).
 * Two dictionaries are equal (CFEqual) when they hold equal keys mapped to
 * equal values, in whatever order.
 */
#ifndef TREVALUNE_CF_CFDICTIONARY_H
#define TREVALUNE_CF_CFDICTIONARY_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef const void* (*CFDictionaryRetainCallBack)(CFAllocatorRef allocator, const void* value);
typedef void (*CFDictionaryReleaseCallBack)(CFAllocatorRef allocator, const void* value);
typedef CFStringRef (*CFDictionaryCopyDescriptionCallBack)(const void* value);
typedef Boolean (*CFDictionaryEqualCallBack)(const void* value1, const void* value2);
typedef CFHashCode (*CFDictionaryHashCallBack)(const void* value);

typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
    CFDictionaryHashCallBack hash;
} CFDictionaryKeyCallBacks;

typedef struct {
    CFIndex version;
    CFDictionaryRetainCallBack retain;
    CFDictionaryReleaseCallBack release;
    CFDictionaryCopyDescriptionCallBack copyDescription;
    CFDictionaryEqualCallBack equal;
} CFDictionaryValueCallBacks;

/* Keys and values retained, released, described, compared (and keys hashed)
 * as objects. */
CF_EXPORT const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks;
CF_EXPORT const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks;

typedef const struct __CFDictionary* CFDictionaryRef;
typedef struct __CFDictionary* CFMutableDictionaryRef;

CF_EXPORT CFTypeID CFDictionaryGetTypeID(void);

/* A new immutable dictionary of the numValues pairs keys[i], values[i]; a
 * later pair with an equal key replaces the earlier value. NULL when
 * numValues is negative, keys or values is NULL while numValues is not 0, or
 * the allocator makes nothing. */
CF_EXPORT CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void** keys, const void** values,
                                             CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                             const CFDictionaryValueCallBacks* valueCallBacks);
/* A new immutable dictionary of the same pairs, with the same callbacks. */
CF_EXPORT CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef theDict);
/* A new empty mutable dictionary. The capacity is a hint (0: none); a
 * negative one makes nothing. */
CF_EXPORT CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                           const CFDictionaryKeyCallBacks* keyCallBacks,
                                                           const CFDictionaryValueCallBacks* valueCallBacks);
/* A new mutable dictionary of the same pairs, with the same callbacks. The
 * capacity is a hint; a negative one makes nothing. */
CF_EXPORT CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                               CFDictionaryRef theDict);

CF_EXPORT CFIndex CFDictionaryGetCount(CFDictionaryRef theDict);
CF_EXPORT Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key);
/* Whether some key maps to a value equal to this one. */
CF_EXPORT Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void* value);
/* Whether the key is present; its value, not retained, in *value when it is
 * (value may be NULL). */
CF_EXPORT Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key, const void** value);
/* Copies the keys and the values, not retained, in enumeration order, into
 * buffers of at least the count's size; either may be NULL. */
CF_EXPORT void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values);

/* Adds the pair, or replaces the value of an equal key already present (the
 * new value retained, the old one released; the stored key stays). */
CF_EXPORT void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value);
/* Removes the pair of an equal key; nothing when there is none. */
CF_EXPORT void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key);
CF_EXPORT void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict);

CF_EXTERN_C_END

#endif
