#pragma once

// Module CoreFoundation: the functions the wrapper classes share. The wrapper
// classes themselves live in this namespace too.

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>

#include "cfobjects/framework/Text.h"
#include "cfobjects/framework/Variant.h"

namespace CoreFoundation {

class CFBundle;
class CFData;
class CFPropertyList;
class CFType;
class CFWriteStream;

/// A new wrapper of the system bundle "com.apple.CoreFoundation" at every
/// call; nil when the platform knows no such bundle.
std::shared_ptr<CFBundle> Bundle();

/// The exported string constant of that name, read through Bundle() and
/// retained once for the caller, who releases it once. A name the bundle does
/// not export gives the constant empty string. fw::NilObjectException when
/// there is no such bundle.
CFStringRef CFConstant(const fw::Text& name);

/// A new wrapper of the variant's value: nil gives the null (CFNull); an
/// array CFArray::CreateFromObjectsArray; an integer or double a CFNumber; a
/// date value a CFDate; a Boolean the shared CFBoolean of its value; a text
/// a CFString; a framework dictionary CFDictionary::CreateFromDictionary; a
/// byte buffer a CFData; a wrapper itself, not copied. Nil for any other
/// value. The classes' own construction errors pass through.
std::shared_ptr<CFType> CFTypeFromVariant(const fw::Variant& value);

/// The property list the data holds (XML or binary), wrapped in the class of
/// its root (CFType::NewObject with the mutability: 0 immutable, 1 mutable
/// containers, 2 mutable containers, strings and data), and `error` empty;
/// nil and the platform's reason in `error` when the data holds no list.
/// fw::NilObjectException for nil data.
std::shared_ptr<CFPropertyList> NewCFPropertyList(const std::shared_ptr<CFData>& data, std::int64_t mutability,
                                                  fw::Text& error);
/// The same of the text's bytes, taken unchanged.
std::shared_ptr<CFPropertyList> NewCFPropertyList(const fw::Text& text, std::int64_t mutability, fw::Text& error);

/// Writes the list to the stream in the format (100 XML, 200 binary; any
/// number is passed on): through CFPropertyListWrite, resolved by name,
/// when the platform has it (asked once per run,
/// PropertyListWriteAvailability), else through the linked
/// CFPropertyListWriteToStream. `error` is the platform's reason, empty when
/// there is none; the answer is whether bytes were written without one.
/// fw::NilObjectException for a nil list or stream; fw::FunctionNotFoundException
/// when CFPropertyListWrite was reported available but cannot be resolved.
bool Write(const std::shared_ptr<CFPropertyList>& list, const std::shared_ptr<CFWriteStream>& stream,
           std::int64_t format, fw::Text& error);

/// A range with `location` first; both are the platform's 64-bit index.
CFRange CFRangeMake(CFIndex location, CFIndex length);

/// A reference from a raw pointer, unchanged.
CFTypeRef CFTypeRefMake(void* pointer);

/// The platform's null allocator, read through Bundle(); nil when the bundle
/// does not export it or the symbol holds no platform allocator. Not
/// retained. fw::NilObjectException when there is no such bundle.
CFAllocatorRef kCFAllocatorNull();

/// The characters of a platform string as UTF-8 text; the empty text for nil
/// (without a platform call) and when the platform cannot convert the
/// string. A reference that is not a platform string raises
/// fw::TypeMismatchException. The reference is neither retained nor
/// released.
fw::Text NotRetainedStringValue(CFTypeRef string);

/// As NotRetainedStringValue, holding a retain of its own on the reference
/// while it reads it: the retain count is the same on return (or error) as
/// on entry.
fw::Text RetainedStringValue(CFTypeRef string);

}  // namespace CoreFoundation
