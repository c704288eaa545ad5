/*
 * Reads pointer-sized entries from byte buffers; the build is refused unless pointers are 8 bytes.
 */
#include "cfobjects/core/PointerWidthSavviness.h"

#include "cfobjects/framework/ByteBuffer.h"

namespace PointerWidthSavviness {

static_assert(sizeof(void*) == 8, "the object layer is built for 64-bit pointers");

std::int64_t SizeOfPointer() {
    return sizeof(void*);
}

void* bsPtrValueFromCArray(const fw::ByteBuffer& buffer, std::int64_t index) {
    // Shifting by 3 multiplies by 8: index 2 reads at byte offset 16.
    return buffer.PtrValue(index << 3);
}

}  // namespace PointerWidthSavviness
