// Exported constants that belong to types still to come: time intervals,
// the standard collection callbacks and the property keys of streams and
// URLs. Each is a real data symbol, found by name through the system bundles.
#include "StringImpl.h"

#include <CoreFoundation/CoreFoundation.h>

namespace {

// Ignores the allocator and answers whatever tv::retain gives back for the value, as the retain
// slot of the standard callbacks expects.
const void* retainValue(CFAllocatorRef, const void* value) {
    return tv::retain(value);
}

void releaseValue(CFAllocatorRef, const void* value) {
    tv::release(value);
}

// A null value has no description; tv::guarded gives nullptr instead when building the string from
// tv::describe fails.
CFStringRef copyValueDescription(const void* value) {
    if (!value) return nullptr;
    return tv::guarded<CFStringRef>(nullptr, [&] { return tv::createString(tv::describe(value)); });
}

// The equality and hash callbacks both defer to the runtime's own tv::equal and tv::hash, so
// values that compare equal here also hash alike in dictionaries built with these callbacks.
Boolean equalValues(const void* a, const void* b) {
    return tv::equal(a, b);
}

CFHashCode hashValue(const void* value) {
    return tv::hash(value);
}

}  // namespace

extern "C" {

// Seconds from the start of 1970, and from the start of 1904, to the reference moment of
// CFAbsoluteTime; Date.cpp adds the 1970 one to an absolute time to get Unix seconds, so absolute
// time 0 becomes 978307200.
const CFTimeInterval kCFAbsoluteTimeIntervalSince1970 = 978307200.0;
const CFTimeInterval kCFAbsoluteTimeIntervalSince1904 = 3061152000.0;

// Fields in CFArrayCallBacks order: version 0, then retain, release, copy-description and equal.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, retainValue, releaseValue, copyValueDescription, equalValues};
// Key callbacks carry one more slot than the value callbacks, the hash, since only keys are hashed
// for lookup.
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,           retainValue, releaseValue,
                                                                copyValueDescription, equalValues, hashValue};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, retainValue, releaseValue,
                                                                    copyValueDescription, equalValues};

}  // extern "C"

// Each stream key's text is the same as its symbol name.
TV_CONSTANT_STRING(kCFStreamPropertyAppendToFile, "kCFStreamPropertyAppendToFile");
TV_CONSTANT_STRING(kCFStreamPropertyDataWritten, "kCFStreamPropertyDataWritten");
TV_CONSTANT_STRING(kCFStreamPropertyFileCurrentOffset, "kCFStreamPropertyFileCurrentOffset");
TV_CONSTANT_STRING(kCFStreamPropertySocketNativeHandle, "kCFStreamPropertySocketNativeHandle");
TV_CONSTANT_STRING(kCFStreamPropertySocketRemoteHostName, "kCFStreamPropertySocketRemoteHostName");
TV_CONSTANT_STRING(kCFStreamPropertySocketRemotePortNumber, "kCFStreamPropertySocketRemotePortNumber");

// The URL keys' symbols start with kCF, but their text starts with NSURL, so a key compared by its
// contents matches the NS form, not the symbol name.
TV_CONSTANT_STRING(kCFURLAttributeModificationDateKey, "NSURLAttributeModificationDateKey");
TV_CONSTANT_STRING(kCFURLContentAccessDateKey, "NSURLContentAccessDateKey");
TV_CONSTANT_STRING(kCFURLContentModificationDateKey, "NSURLContentModificationDateKey");
TV_CONSTANT_STRING(kCFURLCreationDateKey, "NSURLCreationDateKey");
TV_CONSTANT_STRING(kCFURLFileSizeKey, "NSURLFileSizeKey");
TV_CONSTANT_STRING(kCFURLHasHiddenExtensionKey, "NSURLHasHiddenExtensionKey");
TV_CONSTANT_STRING(kCFURLIsAliasFileKey, "NSURLIsAliasFileKey");
TV_CONSTANT_STRING(kCFURLIsDirectoryKey, "NSURLIsDirectoryKey");
TV_CONSTANT_STRING(kCFURLIsExecutableKey, "NSURLIsExecutableKey");
TV_CONSTANT_STRING(kCFURLIsHiddenKey, "NSURLIsHiddenKey");
TV_CONSTANT_STRING(kCFURLIsMountTriggerKey, "NSURLIsMountTriggerKey");
TV_CONSTANT_STRING(kCFURLIsPackageKey, "NSURLIsPackageKey");
TV_CONSTANT_STRING(kCFURLIsReadableKey, "NSURLIsReadableKey");
TV_CONSTANT_STRING(kCFURLIsRegularFileKey, "NSURLIsRegularFileKey");
TV_CONSTANT_STRING(kCFURLIsSymbolicLinkKey, "NSURLIsSymbolicLinkKey");
TV_CONSTANT_STRING(kCFURLIsSystemImmutableKey, "NSURLIsSystemImmutableKey");
TV_CONSTANT_STRING(kCFURLIsUserImmutableKey, "NSURLIsUserImmutableKey");
TV_CONSTANT_STRING(kCFURLIsVolumeKey, "NSURLIsVolumeKey");
TV_CONSTANT_STRING(kCFURLIsWritableKey, "NSURLIsWritableKey");
TV_CONSTANT_STRING(kCFURLLabelNumberKey, "NSURLLabelNumberKey");
TV_CONSTANT_STRING(kCFURLLinkCountKey, "NSURLLinkCountKey");
TV_CONSTANT_STRING(kCFURLLocalizedLabelKey, "NSURLLocalizedLabelKey");
TV_CONSTANT_STRING(kCFURLLocalizedNameKey, "NSURLLocalizedNameKey");
TV_CONSTANT_STRING(kCFURLLocalizedTypeDescriptionKey, "NSURLLocalizedTypeDescriptionKey");
TV_CONSTANT_STRING(kCFURLNameKey, "NSURLNameKey");
TV_CONSTANT_STRING(kCFURLParentDirectoryURLKey, "NSURLParentDirectoryURLKey");
TV_CONSTANT_STRING(kCFURLTotalFileAllocatedSizeKey, "NSURLTotalFileAllocatedSizeKey");
TV_CONSTANT_STRING(kCFURLTypeIdentifierKey, "NSURLTypeIdentifierKey");
TV_CONSTANT_STRING(kCFURLVolumeURLKey, "NSURLVolumeURLKey");
