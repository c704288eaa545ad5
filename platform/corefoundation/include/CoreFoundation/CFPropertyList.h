/*
 * CFPropertyList.h: reading and writing property lists, trees of strings,
 * numbers, booleans, dates, data, arrays and dictionaries with string keys,
 * in the XML format and the binary format ("bplist00").
 *
 * Reading refuses anything that is not a well-formed list of one of the two
 * formats (other binary versions and the old OpenStep text format among
 * them) with NULL and a string saying why. Writing checks the whole value
 * before the first byte: a value the format cannot carry (an object of
 * another type, a key that is not a string, a container holding itself, a
 * collection of values that are not objects) writes nothing.
 *
 * Dates: the binary format keeps the absolute time exactly; the XML format
 * keeps whole seconds (a fraction is dropped toward the earlier second) of
 * the years 1 to 9999, in UTC.
 */
#ifndef TREVALUNE_CF_CFPROPERTYLIST_H
#define TREVALUNE_CF_CFPROPERTYLIST_H

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFError.h>
#include <CoreFoundation/CFStream.h>

CF_EXTERN_C_BEGIN

/* What a list read may be changed in: nothing, its arrays and dictionaries,
 * or those and its strings and data too. */
typedef CFOptionFlags CFPropertyListMutabilityOptions;
enum {
    kCFPropertyListImmutable = 0,
    kCFPropertyListMutableContainers = 1,
    kCFPropertyListMutableContainersAndLeaves = 2
};

typedef CFIndex CFPropertyListFormat;
enum {
    kCFPropertyListOpenStepFormat = 1, /* read and written by neither */
    kCFPropertyListXMLFormat_v1_0 = 100,
    kCFPropertyListBinaryFormat_v1_0 = 200
};

/* Codes of the errors of CFPropertyListWrite (domain kCFErrorDomainCocoa). */
enum {
    kCFPropertyListReadCorruptError = 3840,
    kCFPropertyListReadUnknownVersionError = 3841,
    kCFPropertyListReadStreamError = 3842,
    kCFPropertyListWriteStreamError = 3851
};

/* The list held by the data, in either format, owned by the caller; the
 * containers made mutable from option 1 on, strings and data from option 2
 * on. NULL when the data holds no list; *errorString (when errorString is not
 * NULL) is then a new string saying why, owned by the caller, and NULL
 * otherwise. */
CF_EXPORT CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef allocator, CFDataRef xmlData,
                                                            CFOptionFlags mutabilityOption,
                                                            CFStringRef* errorString);

/* Writes the list to the open stream in the format; the number of bytes
 * written, or 0 with *errorString (when errorString is not NULL) a new
 * string saying why, owned by the caller. */
CF_EXPORT CFIndex CFPropertyListWriteToStream(CFPropertyListRef propertyList, CFWriteStreamRef stream,
                                              CFPropertyListFormat format, CFStringRef* errorString);

/* As CFPropertyListWriteToStream, with the reason of a failure in a new
 * error (when error is not NULL), owned by the caller. The options are not
 * used (pass 0). */
CF_EXPORT CFIndex CFPropertyListWrite(CFPropertyListRef propertyList, CFWriteStreamRef stream,
                                      CFPropertyListFormat format, CFOptionFlags options, CFErrorRef* error);

CF_EXTERN_C_END

#endif
