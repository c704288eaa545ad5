/*
 * Edits platform mutable data in place through functions resolved by name. Each edit first checks
 * that the wrapper holds a reference and that its counts are not negative. Delete and Replace also
 * check the range against the current length with RangeWithin, so an out-of-range edit is dropped
 * before it reaches the platform. The constructors make new owned data, empty or copied from a
 * source; the plist factories read with mutability 2.
 */
#include "cfobjects/values/CFMutableData.h"

#include "cfobjects/core/Binding.h"
#include "cfobjects/framework/IllegalCastException.h"

// The adopting form of the base is called directly, as the data classes do.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace CoreFoundation {

namespace {

CFMutableDataRef MutableRef(CFTypeRef ref) {
    return static_cast<CFMutableDataRef>(const_cast<void*>(ref));
}

const UInt8* BytesOf(const void* bytes) {
    return static_cast<const UInt8*>(bytes);
}

// Whether the range lies within the data's current bytes (asked of the
// platform through `getLength`). Ranges that do not are never handed on.
bool RangeWithin(CFTypeRef data, std::int64_t location, std::int64_t length, CFIndex (*getLength)(CFDataRef)) {
    // With size 10 and location 8, length 2 passes (2 <= 10 - 8) and length 3 fails. Comparing
    // against size - location, after location <= size holds, avoids computing location + length,
    // which could overflow.
    if (location < 0 || length < 0) return false;
    const CFIndex size = getLength(static_cast<CFDataRef>(data));
    return location <= size && length <= size - location;
}

}  // namespace

void CFMutableData::Append(const void* bytes, std::int64_t length) {
    // A zero length passes this check and appends nothing.
    if (!HoldsReference() || !bytes || length < 0) return;
    Resolve<ByName::CFDataAppendBytes>()(MutableRef(Handle()), BytesOf(bytes), length);
}

void CFMutableData::Append(const fw::Text& text) {
    const std::int64_t length = text.ByteLength();
    // Text with no bytes is skipped, so Bytes().data() is only read when there are bytes to
    // append.
    if (!HoldsReference() || length < 1) return;
    Resolve<ByName::CFDataAppendBytes>()(MutableRef(Handle()), BytesOf(text.Bytes().data()), length);
}

void CFMutableData::Constructor() {
    // Capacity 0 places no limit on how far the data may grow.
    const CFMutableDataRef data = Resolve<ByName::CFDataCreateMutable>()(nullptr, 0);
    CFType::ConstructorPtr(data, HasOwnership(true));
}

void CFMutableData::Constructor(const std::shared_ptr<CFData>& source) {
    // A source without data still gives this wrapper empty mutable data rather than no reference.
    if (!source || !source->HoldsReference()) {
        Constructor();
        return;
    }
    const CFMutableDataRef data =
        Resolve<ByName::CFDataCreateMutableCopy>()(nullptr, 0, static_cast<CFDataRef>(source->Handle()));
    CFType::ConstructorPtr(data, HasOwnership(true));
}

void CFMutableData::Delete(std::int64_t location, std::int64_t length) {
    if (!HoldsReference()) return;
    const auto deleteBytes = Resolve<ByName::CFDataDeleteBytes>();
    const auto getLength = Resolve<ByName::CFDataGetLength>();
    // The length is asked at this edit, so the check uses the current bytes.
    if (!RangeWithin(Handle(), location, length, getLength)) return;
    deleteBytes(MutableRef(Handle()), CFRangeMake(location, length));
}

void CFMutableData::Replace(std::int64_t location, std::int64_t length, const void* bytes, std::int64_t newLength) {
    if (!HoldsReference()) return;
    if (!bytes) {
        // A nil address ignores newLength and deletes the range, with Delete's own checks.
        Delete(location, length);
        return;
    }
    const auto replaceBytes = Resolve<ByName::CFDataReplaceBytes>();
    const auto getLength = Resolve<ByName::CFDataGetLength>();
    // A valid range with newLength 0 deletes that range. In data of 10 bytes, replacing the range
    // (2, 3) by 5 bytes grows it to 12.
    if (newLength < 0 || !RangeWithin(Handle(), location, length, getLength)) return;
    replaceBytes(MutableRef(Handle()), CFRangeMake(location, length), BytesOf(bytes), newLength);
}

std::shared_ptr<CFMutableData> CFMutableData::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    return fw::CheckedCast<CFMutableData>(CFType::CreateFromPListFile(file, 2));
}

std::shared_ptr<CFMutableData> CFMutableData::CreateFromPListString(const fw::Text& text) {
    return fw::CheckedCast<CFMutableData>(CFType::CreateFromPListString(text, 2));
}

}  // namespace CoreFoundation
