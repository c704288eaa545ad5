#pragma once

#include <cstdint>

namespace CoreFoundation {

/// The operating system's descriptor of an open socket, as the stream
/// constructors and bound-pair creators take it. -1: no socket.
struct CFSocketNativeHandle {
    std::int32_t descriptor = -1;
};

}  // namespace CoreFoundation
