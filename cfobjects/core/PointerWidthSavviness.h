#pragma once

// Module PointerWidthSavviness: pointers in C arrays of 64-bit builds.

#include <cstdint>

namespace fw {
class ByteBuffer;
}

namespace PointerWidthSavviness {

/// The size of a pointer in bytes.
std::int64_t SizeOfPointer();

/// The pointer stored at byte offset index × 8 of the buffer, in the
/// machine's byte order (the buffer's byte-order flag does not apply to
/// pointers). The buffer's own bounds rules apply.
void* bsPtrValueFromCArray(const fw::ByteBuffer& buffer, std::int64_t index);

}  // namespace PointerWidthSavviness
