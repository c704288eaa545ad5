#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/framework/Object.h"
#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

class CFData;

/// A socket signature (protocol family, socket type, protocol and address)
/// held in the exact layout of the platform's CFSocketSignature, so that its
/// Reference can be handed to the platform (CFStream's
/// NewBoundPairFromSocket). Not a wrapper: it holds the address's wrapper,
/// which keeps the platform data alive while the signature lives.
///
/// Made in two phases like the wrappers: New<T>(args...) runs the plain
/// constructor, then the virtual Constructor(args...). A signature made
/// without arguments has no block: Reference and every getter raise
/// fw::NilObjectException.
class CFSocketSignature : public fw::Object {
public:
    CFSocketSignature() noexcept;
    CFSocketSignature(const CFSocketSignature&) = delete;
    CFSocketSignature& operator=(const CFSocketSignature&) = delete;
    ~CFSocketSignature() override;

    template <class T = CFSocketSignature, class... Args>
    static std::shared_ptr<T> New(Args&&... args) {
        auto signature = std::make_shared<T>();
        signature->Constructor(std::forward<Args>(args)...);
        return signature;
    }

    // In slot order.

    /// No block, no address.
    virtual void Constructor();
    /// A block of the three values' low 32 bits and the address's reference
    /// (nil for a nil address or one that holds no reference).
    virtual void Constructor(std::int64_t protocolFamily, std::int64_t socketType, std::int64_t protocol,
                             const std::shared_ptr<CFData>& address);
    /// A copy of the platform's signature; the address it names is wrapped
    /// (and so retained). fw::NilObjectException for nil, copying nothing.
    virtual void Constructor(const ::CFSocketSignature* signature);
    /// The local domain (family 1), type 0, protocol 0 and the local-domain
    /// address of the path (CFSocket::UnixDomainAddress). Type 0 stands for
    /// the stream type.
    virtual void Constructor(const fw::Text& path);
    /// The platform record: the block's address, valid while the signature
    /// lives.
    virtual const ::CFSocketSignature* Reference() const;

    /// The address given (when it holds a reference), else a new wrapper of
    /// the block's address reference. fw::NilObjectException when there is
    /// none.
    std::shared_ptr<CFData> address() const;
    std::int64_t protocol() const;
    std::int64_t protocolFamily() const;
    std::int64_t socketType() const;

    /// The size of the platform record, and where it keeps the address.
    static constexpr std::int64_t kBlockSize = 24;
    static constexpr std::int64_t kAddressOffset = 16;

private:
    std::int64_t Field(std::int64_t offset) const;

    std::shared_ptr<fw::ByteBuffer> mData;
    std::shared_ptr<CFData> mAddress;
};

static_assert(sizeof(::CFSocketSignature) == CFSocketSignature::kBlockSize);
static_assert(offsetof(::CFSocketSignature, protocolFamily) == 0);
static_assert(offsetof(::CFSocketSignature, socketType) == 4);
static_assert(offsetof(::CFSocketSignature, protocol) == 8);
static_assert(offsetof(::CFSocketSignature, address) == CFSocketSignature::kAddressOffset);

}  // namespace CoreFoundation
