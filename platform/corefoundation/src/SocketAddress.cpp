// Socket addresses and signatures translated from the BSD layout.
#include "SocketAddress.h"

#include <netinet/in.h>
#include <sys/un.h>

#include <cstring>

namespace tv::sockets {

namespace {

// Path bytes start after the length byte and the family byte, which translateAddress reads at
// indexes 0 and 1.
constexpr size_t kPathOffset = 2;

// Builds a local-domain address from the bytes up to `length`. The path ends at the first zero
// byte or at `length`, whichever comes first.
std::optional<Address> localAddress(const UInt8* bytes, size_t length) noexcept {
    if (length <= kPathOffset) return std::nullopt;
    const UInt8* path = bytes + kPathOffset;
    const size_t room = length - kPathOffset;
    const void* zero = std::memchr(path, 0, room);
    // With length 7 and bytes 2 to 6 holding 'a','b','c',0,'x', room is 5 and the zero is at index
    // 3, so pathLength is 3 and the trailing 'x' is ignored.
    const size_t pathLength = zero ? static_cast<size_t>(static_cast<const UInt8*>(zero) - path) : room;
    Address address{};
    // The size check below needs pathLength to stay under sun_path's size, so the terminator
    // written after the copy still fits.
    sockaddr_un& un = reinterpret_cast<sockaddr_un&>(address.storage);
    // An empty path would name an abstract socket on this system.
    if (pathLength == 0 || pathLength >= sizeof un.sun_path) return std::nullopt;
    un.sun_family = AF_UNIX;
    std::memcpy(un.sun_path, path, pathLength);
    un.sun_path[pathLength] = '\0';
    // The length counts the terminator: offsetof(sun_path) plus 3 plus 1 in the example above.
    address.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + pathLength + 1);
    address.family = AF_UNIX;
    return address;
}

std::optional<Address> ipv4Address(const UInt8* bytes, size_t length) noexcept {
    // A length of at least the layout's IPv4 size keeps the port (offsets 2–3) and the address
    // (4–7) inside the bytes the length byte covers.
    if (length < kLayoutIPv4Size) return std::nullopt;
    Address address{};
    sockaddr_in& in = reinterpret_cast<sockaddr_in&>(address.storage);
    in.sin_family = AF_INET;
    std::memcpy(&in.sin_port, bytes + 2, 2);  // both in network order
    std::memcpy(&in.sin_addr, bytes + 4, 4);
    address.length = sizeof in;
    address.family = AF_INET;
    return address;
}

std::optional<Address> ipv6Address(const UInt8* bytes, size_t length) noexcept {
    // A length of at least 28 keeps every field copied below, up to the scope id at offsets 24–27,
    // inside the covered bytes.
    if (length < kLayoutIPv6Size) return std::nullopt;
    Address address{};
    sockaddr_in6& in6 = reinterpret_cast<sockaddr_in6&>(address.storage);
    in6.sin6_family = AF_INET6;
    std::memcpy(&in6.sin6_port, bytes + 2, 2);
    std::memcpy(&in6.sin6_flowinfo, bytes + 4, 4);
    std::memcpy(&in6.sin6_addr, bytes + 8, 16);
    std::memcpy(&in6.sin6_scope_id, bytes + 24, 4);
    address.length = sizeof in6;
    address.family = AF_INET6;
    return address;
}

}  // namespace

std::optional<Address> translateAddress(const UInt8* bytes, size_t size) noexcept {
    // Both the length byte and the family byte must exist before either is read.
    if (!bytes || size < 2) return std::nullopt;
    const size_t length = bytes[0];
    // The length byte bounds all later reads. It is passed on in place of `size`, so bytes past it
    // are never touched even when the buffer is larger.
    if (length < 2 || length > size) return std::nullopt;
    switch (bytes[1]) {
    case kLayoutLocal:
        return localAddress(bytes, length);
    case kLayoutIPv4:
        return ipv4Address(bytes, length);
    case kLayoutIPv6:
        return ipv6Address(bytes, length);
    default:
        return std::nullopt;
    }
}

std::optional<int> translateFamily(SInt32 protocolFamily) noexcept {
    switch (protocolFamily) {
    case kLayoutLocal:
        return AF_UNIX;
    case kLayoutIPv4:
        return AF_INET;
    case kLayoutIPv6:
        return AF_INET6;
    default:
        return std::nullopt;
    }
}

// Values 0 and 1 both give the stream type.
std::optional<int> translateSocketType(SInt32 socketType) noexcept {
    switch (socketType) {
    case 0:
    case 1:
        return SOCK_STREAM;
    case 2:
        return SOCK_DGRAM;
    case 5:
        return SOCK_SEQPACKET;
    default:
        return std::nullopt;
    }
}

}  // namespace tv::sockets
