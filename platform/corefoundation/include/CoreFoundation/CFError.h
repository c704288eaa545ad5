/*
 * CFError.h: error objects, each a domain, a code and information for the
 * user, keyed by strings.
 */
#ifndef TREVALUNE_CF_CFERROR_H
#define TREVALUNE_CF_CFERROR_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFDictionary.h>

CF_EXTERN_C_BEGIN

typedef struct __CFError* CFErrorRef;
typedef CFStringRef CFErrorDomain;

/* Domains. */
CF_EXPORT const CFErrorDomain kCFErrorDomainPOSIX;
CF_EXPORT const CFErrorDomain kCFErrorDomainOSStatus;
CF_EXPORT const CFErrorDomain kCFErrorDomainCocoa;

/* Keys of the information for the user. */
CF_EXPORT const CFStringRef kCFErrorLocalizedDescriptionKey;
CF_EXPORT const CFStringRef kCFErrorLocalizedFailureReasonKey;

CF_EXPORT CFTypeID CFErrorGetTypeID(void);

/* A new error. The domain is a string (NULL gives NULL). The information
 * for the user is a copy of the pairs of userInfo (keys and values retained;
 * later changes of the dictionary do not reach the error), or none when it
 * is NULL. NULL when userInfo is not a dictionary or holds a key or value
 * that is not an object. */
CF_EXPORT CFErrorRef CFErrorCreate(CFAllocatorRef allocator, CFErrorDomain domain, CFIndex code,
                                   CFDictionaryRef userInfo);
/* A new error whose information for the user is the keys with their values
 * (both retained; a key given twice keeps its last value). NULL when the
 * domain is not a string, the count is negative, or a key or value is
 * NULL. */
CF_EXPORT CFErrorRef CFErrorCreateWithUserInfoKeysAndValues(CFAllocatorRef allocator, CFErrorDomain domain,
                                                            CFIndex code, const void* const* userInfoKeys,
                                                            const void* const* userInfoValues,
                                                            CFIndex numUserInfoValues);

CF_EXPORT CFErrorDomain CFErrorGetDomain(CFErrorRef err);
CF_EXPORT CFIndex CFErrorGetCode(CFErrorRef err);
/* A description for the user: the string under
 * kCFErrorLocalizedDescriptionKey as it is (also when empty); else a
 * sentence with the failure reason under
 * kCFErrorLocalizedFailureReasonKey; else a sentence naming the domain and
 * the code. */
CF_EXPORT CFStringRef CFErrorCopyDescription(CFErrorRef err);

CF_EXTERN_C_END

#endif
