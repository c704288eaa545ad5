// Fuzz target: socket addresses from outside, in the BSD layout, translated
// to this system's. The translation reads nothing beyond the input nor
// beyond the length byte, and what it gives holds exactly the input's
// fields: a non-empty local path that fits with its terminator, or an
// internet port and address.
#include "SocketAddress.h"

#include <netinet/in.h>
#include <sys/un.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using tv::sockets::Address;

void check(bool condition) {
    if (!condition) std::abort();
}

bool same(const std::optional<Address>& a, const std::optional<Address>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->family == b->family && a->length == b->length && std::memcmp(&a->storage, &b->storage, a->length) == 0;
}

void checkLocal(const Address& address, const uint8_t* data, size_t length) {
    const auto& un = reinterpret_cast<const sockaddr_un&>(address.storage);
    check(address.family == AF_UNIX && un.sun_family == AF_UNIX);
    const size_t pathLength = strnlen(un.sun_path, sizeof un.sun_path);
    check(pathLength > 0 && pathLength < sizeof un.sun_path);
    check(address.length == offsetof(sockaddr_un, sun_path) + pathLength + 1);
    // The path is the input's from byte 2, ended by a zero or the length.
    check(2 + pathLength <= length);
    check(std::memcmp(un.sun_path, data + 2, pathLength) == 0);
    check(2 + pathLength == length || data[2 + pathLength] == 0);
}

void checkIPv4(const Address& address, const uint8_t* data, size_t length) {
    const auto& in = reinterpret_cast<const sockaddr_in&>(address.storage);
    check(address.family == AF_INET && in.sin_family == AF_INET && address.length == sizeof in);
    check(length >= tv::sockets::kLayoutIPv4Size);
    check(std::memcmp(&in.sin_port, data + 2, 2) == 0 && std::memcmp(&in.sin_addr, data + 4, 4) == 0);
}

void checkIPv6(const Address& address, const uint8_t* data, size_t length) {
    const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address.storage);
    check(address.family == AF_INET6 && in6.sin6_family == AF_INET6 && address.length == sizeof in6);
    check(length >= tv::sockets::kLayoutIPv6Size);
    check(std::memcmp(&in6.sin6_port, data + 2, 2) == 0 && std::memcmp(&in6.sin6_addr, data + 8, 16) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::optional<Address> address = tv::sockets::translateAddress(data, size);
    if (size < 2) {
        check(!address);
        return 0;
    }
    const size_t length = data[0];
    // Cut at the length byte, the input gives the same (or, when it claims
    // more than it holds, nothing).
    if (length > size) {
        check(!address);
        return 0;
    }
    const std::vector<uint8_t> cut(data, data + length);
    check(same(address, tv::sockets::translateAddress(cut.data(), cut.size())));
    if (!address) return 0;

    switch (data[1]) {
    case tv::sockets::kLayoutLocal:
        checkLocal(*address, data, length);
        break;
    case tv::sockets::kLayoutIPv4:
        checkIPv4(*address, data, length);
        break;
    case tv::sockets::kLayoutIPv6:
        checkIPv6(*address, data, length);
        break;
    default:
        check(false);
    }
    return 0;
}
