/*
 * Wraps platform data. Constructor copies a byte buffer's bytes into new data that the wrapper
 * owns. Data and Length read back through platform functions resolved by name; with no reference
 * held they give empty results without a platform call. The plist factories read immutably and
 * check the root's class.
 */
#include "cfobjects/values/CFData.h"

#include "cfobjects/core/Binding.h"
#include "cfobjects/core/ClassCache.h"
#include "cfobjects/framework/IllegalCastException.h"

namespace CoreFoundation {

std::uint64_t CFData::Event_ClassID() const {
    return ClassID();
}

fw::Variant CFData::Event_VariantValue() const {
    return fw::Variant(Data());
}

void CFData::Constructor(const std::shared_ptr<fw::ByteBuffer>& buffer) {
    if (!buffer) return;
    // A null allocator selects the default one. The platform copies the bytes, so the buffer may
    // change or go away afterwards.
    const CFDataRef data = Resolve<ByName::CFDataCreate>()(nullptr, buffer->Data(), buffer->Size());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    // The reference comes from a create call, so the wrapper is given ownership of the retain that
    // call returned.
    CFType::ConstructorPtr(const_cast<void*>(static_cast<const void*>(data)), HasOwnership(true));
#pragma GCC diagnostic pop
}

std::shared_ptr<fw::ByteBuffer> CFData::Data() const {
    if (!HoldsReference()) return fw::ByteBuffer::Create(0);
    // Both are resolved before the first of them is called.
    const auto getLength = Resolve<ByName::CFDataGetLength>();
    const auto getBytes = Resolve<ByName::CFDataGetBytes>();
    const auto data = static_cast<CFDataRef>(Handle());
    const CFIndex length = getLength(data);
    // A zero length returns an empty buffer without calling getBytes. A length of 5 makes a 5-byte
    // buffer, filled from the range (0, 5).
    if (length <= 0) return fw::ByteBuffer::Create(0);
    auto buffer = fw::ByteBuffer::Create(length);
    getBytes(data, CFRangeMake(0, length), buffer->Data());
    return buffer;
}

std::int64_t CFData::Length() const {
    if (!HoldsReference()) return 0;
    return Resolve<ByName::CFDataGetLength>()(static_cast<CFDataRef>(Handle()));
}

std::uint64_t CFData::ClassID() {
    static ClassCache<std::uint64_t> cache;
    return cache.Get([] { return ::CFDataGetTypeID(); });
}

std::shared_ptr<CFData> CFData::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    return fw::CheckedCast<CFData>(CFType::CreateFromPListFile(file, 0));
}

std::shared_ptr<CFData> CFData::CreateFromPListString(const fw::Text& text) {
    return fw::CheckedCast<CFData>(CFType::CreateFromPListString(text, 0));
}

}  // namespace CoreFoundation
