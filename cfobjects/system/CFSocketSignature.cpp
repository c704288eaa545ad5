/*
 * Keeps a socket signature as a 24-byte block laid out like the platform's CFSocketSignature
 * record, so that Reference can hand the block straight to platform calls such as the bound-pair
 * creator in CFStream. The constructors fill the block in one of two ways: field by field in
 * native byte order, or by copying a platform record. Beside the block they keep the address's
 * CFData wrapper in mAddress, so the address data the block points at stays alive. The getters
 * read the block back and raise fw::NilObjectException when no block was made.
 */
#include "cfobjects/system/CFSocketSignature.h"

#include <bit>
#include <cstring>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/NilObjectException.h"
#include "cfobjects/system/CFSocket.h"
#include "cfobjects/values/CFData.h"

namespace CoreFoundation {

namespace {

constexpr std::int64_t kFamilyOffset = 0;
constexpr std::int64_t kTypeOffset = 4;
constexpr std::int64_t kProtocolOffset = 8;
constexpr std::int64_t kLocalDomain = 1;

// A new block in the machine's own byte order, as the platform reads it.
std::shared_ptr<fw::ByteBuffer> NewBlock() {
    auto block = fw::ByteBuffer::Create(CFSocketSignature::kBlockSize);
    // The block's 32-bit fields must be in the byte order the platform reads a record in memory:
    // true on a little-endian machine, false elsewhere.
    block->SetLittleEndian(std::endian::native == std::endian::little);
    return block;
}

// The low 32 bits of a value.
std::int32_t Low32(std::int64_t value) {
    // Going through uint32_t keeps exactly the low 32 bits: 0x100000002 gives 2, and -1 stays -1
    // because its low bits are 0xFFFFFFFF.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace

CFSocketSignature::CFSocketSignature() noexcept = default;

CFSocketSignature::~CFSocketSignature() = default;

void CFSocketSignature::Constructor() {
    mData = nullptr;
    mAddress = nullptr;
}

void CFSocketSignature::Constructor(std::int64_t protocolFamily, std::int64_t socketType, std::int64_t protocol,
                                    const std::shared_ptr<CFData>& address) {
    auto block = NewBlock();
    block->SetInt32Value(kFamilyOffset, Low32(protocolFamily));
    block->SetInt32Value(kTypeOffset, Low32(socketType));
    block->SetInt32Value(kProtocolOffset, Low32(protocol));
    // A nil address writes no pointer; the wrapper is kept in mAddress below so the pointer
    // written here stays valid.
    if (address) block->SetPtrValue(kAddressOffset, address->Handle());
    mData = std::move(block);
    mAddress = address;
}

void CFSocketSignature::Constructor(const ::CFSocketSignature* signature) {
    if (!signature) throw fw::NilObjectException();
    auto block = NewBlock();
    // All four fields come over as the platform wrote them, including the address pointer that
    // address() falls back on.
    std::memcpy(block->Data(), signature, kBlockSize);
    auto address = CFType::New<CFData>(CFTypeRef(signature->address), HasOwnership(false));
    mData = std::move(block);
    mAddress = std::move(address);
}

void CFSocketSignature::Constructor(const fw::Text& path) {
    Constructor(kLocalDomain, 0, 0, CFSocket::UnixDomainAddress(path));
}

const ::CFSocketSignature* CFSocketSignature::Reference() const {
    if (!mData) throw fw::NilObjectException();
    return reinterpret_cast<const ::CFSocketSignature*>(mData->Data());
}

std::shared_ptr<CFData> CFSocketSignature::address() const {
    if (!mData) throw fw::NilObjectException();
    if (mAddress && mAddress->HoldsReference()) return mAddress;
    const void* reference = mData->PtrValue(kAddressOffset);
    if (!reference) throw fw::NilObjectException();
    return CFType::New<CFData>(CFTypeRef(reference), HasOwnership(false));
}

std::int64_t CFSocketSignature::protocol() const {
    return Field(kProtocolOffset);
}

std::int64_t CFSocketSignature::protocolFamily() const {
    return Field(kFamilyOffset);
}

std::int64_t CFSocketSignature::socketType() const {
    return Field(kTypeOffset);
}

std::int64_t CFSocketSignature::Field(std::int64_t offset) const {
    if (!mData) throw fw::NilObjectException();
    // The stored 32-bit value widens with its sign, so a field written as -1 reads back as -1.
    return mData->Int32Value(offset);
}

}  // namespace CoreFoundation
