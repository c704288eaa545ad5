// Socket addresses and signatures as callers give them (the BSD layout
// described in CFSocket.h), translated to this system's.
//
// Self-contained (no objects of the library), so that the fuzz target of
// the translation builds it on its own.
#pragma once

#include <CoreFoundation/CFBase.h>

#include <sys/socket.h>

#include <cstddef>
#include <optional>

namespace tv::sockets {

// Address families of the layout.
constexpr UInt8 kLayoutLocal = 1;
constexpr UInt8 kLayoutIPv4 = 2;
constexpr UInt8 kLayoutIPv6 = 30;

// The sizes of the layout's addresses of the internet families, which their
// length byte must reach.
constexpr size_t kLayoutIPv4Size = 16;
constexpr size_t kLayoutIPv6Size = 28;

// A socket address of this system, ready for connect().
struct Address {
    sockaddr_storage storage;
    socklen_t length;
    int family;  // AF_UNIX, AF_INET or AF_INET6
};

// The address that `size` bytes in the layout hold, or nullopt when they
// hold none this system can use: fewer bytes than the length byte claims, a
// length too small for the family, a family other than the local domain,
// IPv4 and IPv6, or a local path that is empty (an abstract name here) or
// does not fit this system's address with its terminator. Nothing beyond
// the length byte is read.
std::optional<Address> translateAddress(const UInt8* bytes, size_t size) noexcept;

// This system's address family for a protocol family of the layout
// (1, 2, 30), or nullopt.
std::optional<int> translateFamily(SInt32 protocolFamily) noexcept;

// This system's socket type for a signature's: 0 means the stream type;
// stream, datagram and sequenced-packet types are kept; anything else
// (raw sockets, flag bits) gives nullopt.
std::optional<int> translateSocketType(SInt32 socketType) noexcept;

}  // namespace tv::sockets
