/*
 * CFUUID.h: universally unique identifiers, sixteen bytes each, with the
 * text form of 36 characters: 8-4-4-4-12 hexadecimal digits in groups
 * separated by hyphens.
 */
#ifndef TREVALUNE_CF_CFUUID_H
#define TREVALUNE_CF_CFUUID_H

#include <CoreFoundation/CFBase.h>

CF_EXTERN_C_BEGIN

typedef const struct __CFUUID* CFUUIDRef;

/* The sixteen bytes of a UUID, byte0 first. Passed and returned by value. */
typedef struct {
    UInt8 byte0;
    UInt8 byte1;
    UInt8 byte2;
    UInt8 byte3;
    UInt8 byte4;
    UInt8 byte5;
    UInt8 byte6;
    UInt8 byte7;
    UInt8 byte8;
    UInt8 byte9;
    UInt8 byte10;
    UInt8 byte11;
    UInt8 byte12;
    UInt8 byte13;
    UInt8 byte14;
    UInt8 byte15;
} CFUUIDBytes;

CF_EXPORT CFTypeID CFUUIDGetTypeID(void);

/* A new random UUID (version 4). */
CF_EXPORT CFUUIDRef CFUUIDCreate(CFAllocatorRef alloc);
CF_EXPORT CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef alloc, CFUUIDBytes bytes);
/* Sixteen zero bytes for NULL or an object that is not a UUID. */
CF_EXPORT CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid);
/* The text form, with upper-case digits. */
CF_EXPORT CFStringRef CFUUIDCreateString(CFAllocatorRef alloc, CFUUIDRef uuid);
/* The UUID of a string in the text form, with digits of either case. The
 * whole string is read: anything else (another length, a character that is
 * not a hexadecimal digit where one belongs, a hyphen out of place, a zero
 * character, text before or after) gives NULL. */
CF_EXPORT CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef alloc, CFStringRef uuidStr);

CF_EXTERN_C_END

#endif
