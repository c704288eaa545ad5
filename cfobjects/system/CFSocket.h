#pragma once

#include <cstdint>
#include <memory>

#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

class CFData;

/// Socket addresses for signatures (CFSocketSignature). No instances.
class CFSocket {
public:
    CFSocket() = delete;

    /// The local-domain (Unix-domain) socket address of a file-system path,
    /// as platform data: the size n + 3 as one byte, the family 1, the n
    /// path bytes (UTF-8 when the text has an encoding, else its bytes as
    /// they are) and a zero byte. A path longer than the address holds
    /// (kMaximumPathLength bytes before its zero) or holding a zero byte
    /// gives a CFData that holds no reference.
    static std::shared_ptr<CFData> UnixDomainAddress(const fw::Text& path);

    /// The most path bytes a local-domain address holds: its path field has
    /// room for 104 bytes with the terminating zero.
    static constexpr std::int64_t kMaximumPathLength = 103;
};

}  // namespace CoreFoundation
