/*
 * Wraps platform UUIDs. Each constructor creates a UUID (a fresh one, one from sixteen bytes, or
 * one from text) and adopts the owned result. GetBytes and StringValue read it back, answering
 * zero bytes or empty text when there is no reference. Creation from bytes or text and both
 * readers go through functions resolved by name, while CFUUIDCreate and the type identifier are
 * called directly.
 */
#include "cfobjects/system/CFUUID.h"

#include "cfobjects/core/Binding.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/framework/PlatformString.h"

namespace CoreFoundation {

namespace {

// Narrows the wrapper's generic handle to the UUID reference that the platform's UUID functions
// take.
CFUUIDRef UUIDRef(CFTypeRef ref) {
    return static_cast<CFUUIDRef>(ref);
}

}  // namespace

std::uint64_t CFUUID::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFUUID::Event_VariantValue() const {
    return fw::Variant(StringValue());
}

void CFUUID::Constructor() {
    Constructor(::CFUUIDCreate(nullptr), HasOwnership(true));
}

void CFUUID::Constructor(CFUUIDBytes bytes) {
    const auto createFromBytes = Resolve<ByName::CFUUIDCreateFromUUIDBytes>();
    Constructor(createFromBytes(nullptr, bytes), HasOwnership(true));
}

void CFUUID::Constructor(const fw::Text& text) {
    const auto createFromString = Resolve<ByName::CFUUIDCreateFromString>();
    CFUUIDRef uuid = nullptr;
    {
        // The platform string is scoped to the creation call alone, so it is gone before the
        // result is adopted.
        const fw::PlatformString string(text);
        uuid = createFromString(nullptr, string);
    }
    // A nil result from unreadable text is adopted as well, leaving the wrapper with no reference
    // instead of raising.
    Constructor(uuid, HasOwnership(true));
}

CFUUIDBytes CFUUID::GetBytes() const {
    if (!HoldsReference()) return CFUUIDBytes{};
    return Resolve<ByName::CFUUIDGetUUIDBytes>()(UUIDRef(Handle()));
}

fw::Text CFUUID::Operator_ConvertText() const {
    return StringValue();
}

void CFUUID::Operator_Convert(const fw::Text& text) {
    Constructor(text);
}

fw::Text CFUUID::StringValue() const {
    if (!HoldsReference()) return {};
    // The platform creates a string the caller owns, so Adopt takes it over rather than retaining
    // it again.
    const fw::PlatformString text =
        fw::PlatformString::Adopt(Resolve<ByName::CFUUIDCreateString>()(nullptr, UUIDRef(Handle())));
    return text.ToText();
}

std::uint64_t CFUUID::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFUUIDGetTypeID(); });
}

}  // namespace CoreFoundation
