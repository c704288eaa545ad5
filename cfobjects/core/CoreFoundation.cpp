/*
 * Implements the shared helpers: the bundle lookup, reading exported constants, small value
 * builders, and turning platform strings into UTF-8 text. Constants are read through a freshly
 * made bundle wrapper, and RequiredBundle turns a missing bundle into fw::NilObjectException.
 * String conversion checks the reference's type first, then sizes a buffer by the encoding's
 * maximum. RetainedStringValue only wraps NotRetainedStringValue in a retain and release pair.
 */
#include "cfobjects/core/CoreFoundation.h"

#include <string>

#include "cfobjects/core/Binding.h"
#include "cfobjects/core/PlatformText.h"
#include "cfobjects/core/StoredObject.h"
#include "cfobjects/system/CFBundle.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/framework/TypeMismatchException.h"

namespace CoreFoundation {

namespace {

// Every call looks the bundle up anew; callers get an exception instead of having to handle nil.
std::shared_ptr<CFBundle> RequiredBundle() {
    std::shared_ptr<CFBundle> bundle = Bundle();
    if (!bundle) throw fw::NilObjectException();
    return bundle;
}

}  // namespace

std::shared_ptr<CFBundle> Bundle() {
    return CFBundle::NewCFBundleFromID("com.apple.CoreFoundation");
}

CFStringRef CFConstant(const fw::Text& name) {
    return RequiredBundle()->StringPointerRetained(name);
}

CFRange CFRangeMake(CFIndex location, CFIndex length) {
    CFRange range;
    range.location = location;
    range.length = length;
    return range;
}

CFTypeRef CFTypeRefMake(void* pointer) {
    return pointer;
}

CFAllocatorRef kCFAllocatorNull() {
    // The symbol's address is read as a stored object, so a symbol holding no platform object
    // gives nil instead of being followed; the type check then rejects any object that is not an
    // allocator.
    const CFTypeRef value = ObjectStoredAt(RequiredBundle()->DataPointerNotRetained("kCFAllocatorNull"));
    if (!value || ::CFGetTypeID(value) != ::CFAllocatorGetTypeID()) return nullptr;
    return static_cast<CFAllocatorRef>(value);
}

fw::Text NotRetainedStringValue(CFTypeRef string) {
    if (!string) return {};

    const CFTypeID actual = ::CFGetTypeID(string);
    if (actual != ::CFStringGetTypeID()) {
        throw fw::TypeMismatchException("CFTypeRef &h" + HexAddress(string) + " has unexpected type " +
                                        TypeIDDescription(actual).ToUTF8() + ".");
    }

    // All three are resolved before the first of them is called.
    const auto getMaximumSize = Resolve<ByName::CFStringGetMaximumSizeForEncoding>();
    const auto getLength = Resolve<ByName::CFStringGetLength>();
    const auto getCString = Resolve<ByName::CFStringGetCString>();

    const auto ref = static_cast<CFStringRef>(string);
    const CFIndex maximum = getMaximumSize(getLength(ref), kCFStringEncodingUTF8);
    // A non-positive maximum gives the empty text before any copy is tried.
    if (maximum <= 0) return {};

    // One extra byte holds the terminating zero that getCString writes, and the size passed to it
    // is likewise maximum + 1.
    std::string buffer(static_cast<std::size_t>(maximum) + 1, '\0');
    if (!getCString(ref, buffer.data(), maximum + 1, kCFStringEncodingUTF8)) return {};
    // The maximum is only an upper bound, so the buffer is cut at the first zero to drop the
    // unused tail.
    buffer.resize(buffer.find('\0'));
    return fw::Text::FromBytes(std::move(buffer), fw::TextEncoding::UTF8());
}

fw::Text RetainedStringValue(CFTypeRef string) {
    if (!string) return {};
    ::CFRetain(string);
    struct Releaser {
        CFTypeRef ref;
        // The releaser gives the retain back on every exit, including when NotRetainedStringValue
        // throws TypeMismatchException.
        ~Releaser() { ::CFRelease(ref); }
    } releaser{string};
    return NotRetainedStringValue(string);
}

}  // namespace CoreFoundation
