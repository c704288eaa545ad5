/*
 * Builds a local-domain socket address as CFData. Its bytes are a total-length byte, the family
 * byte 1, the path's bytes and a terminating zero. An unusable path gives CFData made from a nil
 * buffer.
 */
#include "cfobjects/system/CFSocket.h"

#include <cstring>
#include <string>

#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/ByteBuffer.h"
#include "cfobjects/values/CFData.h"

namespace CoreFoundation {

namespace {

constexpr std::uint8_t kLocalDomain = 1;

}  // namespace

std::shared_ptr<CFData> CFSocket::UnixDomainAddress(const fw::Text& path) {
    // Text that has an encoding is converted to UTF-8; text without one is used as its raw bytes.
    const std::string bytes = path.Encoding() ? path.ToUTF8() : path.Bytes();
    const auto length = static_cast<std::int64_t>(bytes.size());
    // A path that is too long, or that holds a zero byte that would end it early, is refused.
    if (length > kMaximumPathLength || bytes.find('\0') != std::string::npos) {
        return CFType::New<CFData>(std::shared_ptr<fw::ByteBuffer>());
    }
    // Three bytes more than the path: for "/tmp/s" (6 bytes) the address is 9 bytes long, and its
    // first byte is 9.
    auto address = fw::ByteBuffer::Create(length + 3);
    address->SetUInt8Value(0, static_cast<std::uint8_t>(length + 3));
    address->SetUInt8Value(1, kLocalDomain);
    if (length > 0) std::memcpy(address->Data() + 2, bytes.data(), bytes.size());
    address->SetUInt8Value(length + 2, 0);
    return CFType::New<CFData>(address);
}

}  // namespace CoreFoundation
