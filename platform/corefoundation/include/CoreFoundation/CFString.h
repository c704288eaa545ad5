/*
 * CFString.h: strings of UTF-16 code units, their encodings, search, and
 * the editing of mutable strings.
 */
#ifndef TREVALUNE_CF_CFSTRING_H
#define TREVALUNE_CF_CFSTRING_H

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFLocale.h>

CF_EXTERN_C_BEGIN

typedef UInt32 CFStringEncoding;

/* The built-in encodings. More are listed in CFStringEncodingExt.h; ask
 * CFStringIsEncodingAvailable which ones can actually be converted. */
enum {
    kCFStringEncodingMacRoman = 0,
    kCFStringEncodingWindowsLatin1 = 0x0500,
    kCFStringEncodingISOLatin1 = 0x0201,
    kCFStringEncodingNextStepLatin = 0x0B01,
    kCFStringEncodingASCII = 0x0600,
    kCFStringEncodingUnicode = 0x0100,
    kCFStringEncodingUTF8 = 0x08000100,
    kCFStringEncodingNonLossyASCII = 0x0BFF,
    kCFStringEncodingUTF16 = 0x0100,
    kCFStringEncodingUTF16BE = 0x10000100,
    kCFStringEncodingUTF16LE = 0x14000100,
    kCFStringEncodingUTF32 = 0x0c000100,
    kCFStringEncodingUTF32BE = 0x18000100,
    kCFStringEncodingUTF32LE = 0x1c000100
};

#define kCFStringEncodingInvalidId (0xffffffffU)

typedef CFOptionFlags CFStringCompareFlags;
enum {
    kCFCompareCaseInsensitive = 1,
    kCFCompareBackwards = 4,
    kCFCompareAnchored = 8,
    kCFCompareNonliteral = 16,
    kCFCompareLocalized = 32,
    kCFCompareNumerically = 64,
    kCFCompareDiacriticInsensitive = 128,
    kCFCompareWidthInsensitive = 256,
    kCFCompareForcedOrdering = 512
};

/* A constant string for a built-in key: CFSTR("key"). The result is never
 * freed; retaining and releasing it is harmless. Equal texts give the same
 * object. */
CF_EXPORT CFStringRef __CFStringMakeConstantString(const char* cStr);
#define CFSTR(cStr) __CFStringMakeConstantString("" cStr "")

CF_EXPORT CFTypeID CFStringGetTypeID(void);

/* Creation. Each returns NULL when the bytes are not valid in the encoding
 * or the encoding is not available. */
CF_EXPORT CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding);
CF_EXPORT CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                              CFStringEncoding encoding, Boolean isExternalRepresentation);
CF_EXPORT CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars);
/* An immutable string with theString's text: theString itself when it is
 * immutable, a new string when it is mutable. */
CF_EXPORT CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString);

/* Access. */
CF_EXPORT CFIndex CFStringGetLength(CFStringRef theString);
CF_EXPORT UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx);
CF_EXPORT void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer);
/* NULL for a mutable string, whose storage moves when it is edited. */
CF_EXPORT const UniChar* CFStringGetCharactersPtr(CFStringRef theString);
CF_EXPORT const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding);
CF_EXPORT Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding);
CF_EXPORT CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                                   Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen,
                                   CFIndex* usedBufLen);
CF_EXPORT CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding);

/* Comparison. */
CF_EXPORT CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                             CFStringCompareFlags compareOptions);
CF_EXPORT CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2,
                                                        CFRange rangeToCompare, CFStringCompareFlags compareOptions);

/* Search. Finds stringToFind within rangeToSearch of theString and answers
 * whether it is there; the match's range, counted in theString's own code
 * units, goes to *result (when result is not NULL). Understands the options
 * of CFStringCompareWithOptions (case-insensitive, non-literal,
 * diacritic-insensitive) and kCFCompareBackwards (the last match) and
 * kCFCompareAnchored (only a match at the start of the range, or at its end
 * when searching backwards). An empty string is never found; a range that
 * does not lie within theString finds nothing. */
CF_EXPORT Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                          CFStringCompareFlags searchOptions, CFRange* result);
/* Every match of stringToFind within rangeToSearch of theString, found as
 * CFStringFindWithOptions finds one (the same options and range rules), in
 * the order of the search (from the end with kCFCompareBackwards), none
 * overlapping another: an immutable array whose values are pointers to
 * const CFRange records, not objects. The array's callbacks keep each
 * record alive while an array holds it (copies of the array included),
 * compare records by their ranges and never treat them as objects. NULL
 * when nothing is found. */
CF_EXPORT CFArrayRef CFStringCreateArrayWithFindResults(CFAllocatorRef alloc, CFStringRef theString,
                                                        CFStringRef stringToFind, CFRange rangeToSearch,
                                                        CFStringCompareFlags compareOptions);

/* Mutable strings. A string made by CFStringCreateMutable or
 * CFStringCreateMutableCopy can be edited by the functions below; any other
 * string (a constant among them) is left as it is by them. maxLength is only
 * a hint of the room to keep (0: none); a negative one makes no string.
 * Every editing function accepts the edited string itself as its string
 * argument; an index outside the string changes nothing. */
CF_EXPORT CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength);
CF_EXPORT CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength,
                                                       CFStringRef theString);
CF_EXPORT void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString);
/* idx: 0 to the string's length. */
CF_EXPORT void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr);
/* Removes every leading and trailing occurrence of trimString (nothing for
 * an empty one). */
CF_EXPORT void CFStringTrim(CFMutableStringRef theString, CFStringRef trimString);
/* Removes leading and trailing white space and line breaks. */
CF_EXPORT void CFStringTrimWhitespace(CFMutableStringRef theString);

typedef CFIndex CFStringNormalizationForm;
enum {
    kCFStringNormalizationFormD = 0,
    kCFStringNormalizationFormKD = 1,
    kCFStringNormalizationFormC = 2,
    kCFStringNormalizationFormKC = 3
};
/* Unicode normalization into one of the four forms; any other form number
 * changes nothing. */
CF_EXPORT void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm);

/* Case mapping. NULL and the system locale map locale-neutrally, whatever
 * the process's default locale is. */
CF_EXPORT void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef locale);
CF_EXPORT void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef locale);

/* Encodings. */
CF_EXPORT Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding);
CF_EXPORT const CFStringEncoding* CFStringGetListOfAvailableEncodings(void);
CF_EXPORT CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding);
CF_EXPORT CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef theString);

/* Debug output to standard error: a string prints its text, any other
 * object its description. */
CF_EXPORT void CFShow(CFTypeRef obj);

CF_EXTERN_C_END

#endif
