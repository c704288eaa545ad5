/*
 * Implements CFString's methods over the platform string reference that the CFType base holds.
 * CreateString turns text into a platform string, and each reader first checks HoldsReference, so
 * a wrapper without a string acts as the empty one. Searches pass the caller's range through
 * SearchRange, which widens {0, 0} to the whole string and refuses ranges outside it. They then
 * call functions that are resolved by name at run time. Reading back always goes through UTF-8 in
 * StringValue, which the variant and text conversions reuse.
 */
#include "cfobjects/values/CFString.h"

#include <optional>
#include <string>

#include "cfobjects/collections/CFArray.h"
#include "cfobjects/core/Binding.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/framework/TextEncoding.h"
#include "cfobjects/framework/IllegalCastException.h"

namespace CoreFoundation {

namespace {

CFStringRef StringRef(CFTypeRef ref) {
    return static_cast<CFStringRef>(ref);
}

// The platform string of the text's bytes up to the first zero code unit,
// in the text's encoding (Latin-1 without one); nil when they are not valid
// in it.
CFStringRef CreateString(const fw::Text& text) {
    const std::string& bytes = text.Bytes();
    const fw::TextEncoding encoding = text.Encoding().value_or(fw::TextEncoding::ISOLatin1());
    const int unitSize = encoding.CodeUnitSize();
    // For one-byte encodings, c_str ends the characters at the first zero byte, so no scan is
    // needed. The platform returns null for bytes not valid in the encoding, and that null leaves
    // the wrapper empty.
    if (unitSize == 1) return ::CFStringCreateWithCString(nullptr, bytes.c_str(), encoding.Code());

    // UTF-16 and UTF-32 hold zero bytes inside their characters: the text
    // ends at the first code unit that is all zero.
    const std::size_t size = static_cast<std::size_t>(unitSize);
    // The scan steps one code unit at a time and stops at the first unit whose bytes are all zero.
    // For the UTF-16 bytes "A\0B\0\0\0", the units at 0 and 2 hold a non-zero byte and the unit at
    // 4 does not, so end is 4 and two code units are read.
    std::size_t end = 0;
    while (end + size <= bytes.size() && bytes.find_first_not_of('\0', end) < end + size) end += size;
    // No all-zero unit was found, so every byte is passed on. For the three bytes "A\0B", the loop
    // stops with end at 2, and end becomes 3 here.
    if (end + size > bytes.size()) end = bytes.size();
    // With false, the bytes are not read as an external representation, so no byte-order mark is
    // looked for.
    return ::CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                     static_cast<CFIndex>(end), encoding.Code(), false);
}

// The range a search covers in a string of `length` units: the whole
// string for {0, 0}, else the range as given; nothing when that does not lie
// within the string.
std::optional<CFRange> SearchRange(CFRange range, std::int64_t length) {
    // {0, 0} is how a caller asks for the whole string, so a zero-length range at the start cannot
    // be searched as such.
    if (range.location == 0 && range.length == 0) return CFRangeMake(0, length);
    // The location is checked against the length before the subtraction, so length - location
    // never goes below zero. For a length of 5, {3, 2} passes and {3, 3} is refused because 3 > 2.
    if (range.location < 0 || range.length < 0 || range.location > length || range.length > length - range.location) {
        return std::nullopt;
    }
    return range;
}

}  // namespace

std::uint64_t CFString::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFString::Event_VariantValue() const {
    return fw::Variant(StringValue());
}

void CFString::Constructor(const fw::Text& text) {
    // The created reference is adopted first, handed to the wrapper with ownership, then detached
    // from the adopter, so it ends up owned by the wrapper alone. A null reference leaves the
    // wrapper without a string.
    fw::PlatformString created = fw::PlatformString::Adopt(CreateString(text));
    CFType::Constructor(static_cast<CFTypeRef>(created.Get()), HasOwnership(true));
    static_cast<void>(created.Detach());
}

std::shared_ptr<CFArray> CFString::CreateArrayWithFindResults(const CFStringArgument& find,
                                                              std::int64_t compareOptions, CFRange range) const {
    // These checks run before the lookup, so a search with nothing to search in or for returns nil
    // even where the function is missing. An out-of-range request is refused only after the
    // lookup.
    if (!HoldsReference() || !find) return nullptr;
    const auto createArrayWithFindResults = Resolve<ByName::CFStringCreateArrayWithFindResults>();
    const std::optional<CFRange> searched = SearchRange(range, Length());
    if (!searched) return nullptr;
    CFArrayRef results = createArrayWithFindResults(nullptr, StringRef(Handle()), find.Get(), *searched,
                                                    static_cast<CFStringCompareFlags>(compareOptions));
    if (!results) return nullptr;
    // The array comes from a Create function, so the wrapper takes over its ownership.
    return New<CFArray>(CFTypeRef(results), HasOwnership(true));
}

std::int64_t CFString::Operator_Compare(const std::shared_ptr<CFString>& other) const {
    if (!HoldsReference() || !other || !other->HoldsReference()) {
        // The upcast keeps a nil other as nil, so CFType's nil comparison applies.
        return CFType::Operator_Compare(std::shared_ptr<CFType>(other));
    }
    // CFStringCompare gives kCFCompareLessThan, EqualTo or GreaterThan, which are -1, 0 and 1.
    return ::CFStringCompare(StringRef(Handle()), StringRef(other->Handle()), kCFCompareCaseInsensitive);
}

std::int64_t CFString::Operator_Compare(const fw::Text& text) const {
    // With no string held, empty text equals the wrapper and any other text sorts after it.
    if (!HoldsReference()) return text.IsEmpty() ? 0 : -1;
    const fw::PlatformString other(text);
    return ::CFStringCompare(StringRef(Handle()), other.Get(), kCFCompareCaseInsensitive);
}

fw::Text CFString::Operator_ConvertText() const {
    return StringValue();
}

void CFString::Operator_Convert(const fw::Text& text) {
    Constructor(text);
}

std::int64_t CFString::StringCompareWithOptions(const CFStringArgument& other, std::int64_t compareOptions) const {
    // A missing string is compared as the empty one.
    const CFStringRef empty = CFSTR("");
    const CFStringRef mine = HoldsReference() ? StringRef(Handle()) : empty;
    const CFStringRef theirs = other ? other.Get() : empty;
    // The range spans all of the first string; the platform takes the second string whole.
    return ::CFStringCompareWithOptions(mine, theirs, CFRangeMake(0, ::CFStringGetLength(mine)),
                                        static_cast<CFStringCompareFlags>(compareOptions));
}

CFRange CFString::StringFindWithOptions(const CFStringArgument& find, std::int64_t compareOptions,
                                        CFRange range) const {
    const CFRange nothing = CFRangeMake(0, 0);
    if (!HoldsReference() || !find) return nothing;
    const auto findWithOptions = Resolve<ByName::CFStringFindWithOptions>();
    const std::optional<CFRange> searched = SearchRange(range, Length());
    if (!searched) return nothing;
    // found is returned only when the platform reports a match; every other path answers {0, 0}.
    CFRange found = nothing;
    if (!findWithOptions(StringRef(Handle()), find.Get(), *searched, static_cast<CFStringCompareFlags>(compareOptions),
                         &found)) {
        return nothing;
    }
    return found;
}

std::int64_t CFString::Length() const {
    if (!HoldsReference()) return 0;
    return ::CFStringGetLength(StringRef(Handle()));
}

fw::Text CFString::StringValue() const {
    if (!HoldsReference()) return {};
    const CFStringRef ref = StringRef(Handle());
    const CFIndex length = ::CFStringGetLength(ref);
    if (length == 0) return {};
    // The platform answers kCFNotFound, which is negative, when the bound overflows; the next
    // check turns that into empty text.
    const CFIndex maximum = ::CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
    if (maximum < 0) return {};
    // The extra byte leaves room for the terminating zero that CFStringGetCString writes.
    std::string buffer(static_cast<std::size_t>(maximum) + 1, '\0');
    if (!::CFStringGetCString(ref, buffer.data(), maximum + 1, kCFStringEncodingUTF8)) return {};
    // The buffer was zero-filled, so cutting at the first zero drops the unused tail and anything
    // after an embedded U+0000.
    buffer.resize(buffer.find('\0'));
    return fw::Text::FromBytes(std::move(buffer), fw::TextEncoding::UTF8());
}

std::uint64_t CFString::ClassID() {
    // The function-local static cache lets the lambda ask the platform once and reuse the answer
    // afterwards.
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFStringGetTypeID(); });
}

std::shared_ptr<CFString> CFString::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    return fw::CheckedCast<CFString>(CFType::CreateFromPListFile(file, 0));
}

std::shared_ptr<CFString> CFString::CreateFromPListString(const fw::Text& text) {
    return fw::CheckedCast<CFString>(CFType::CreateFromPListString(text, 0));
}

}  // namespace CoreFoundation
