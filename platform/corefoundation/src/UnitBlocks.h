// Text looked at eight UTF-16 code units at a time, in one vector register
// where the machine has them (GCC and Clang vector types): the fast paths of
// the property-list writers for runs of plain characters.
#pragma once

#include <cstdint>
#include <cstring>

namespace tv::blocks {

constexpr size_t kUnits = 8;

using Units = uint16_t __attribute__((vector_size(16)));
using Mask = int16_t __attribute__((vector_size(16)));
using Bytes = uint8_t __attribute__((vector_size(8)));

inline Units load(const char16_t* units) noexcept {
    Units v;
    std::memcpy(&v, units, sizeof v);
    return v;
}

// Whether any lane of the mask is set.
inline bool any(Mask mask) noexcept {
    uint64_t words[2];
    std::memcpy(words, &mask, sizeof words);
    return (words[0] | words[1]) != 0;
}

// The units' low bytes, stored at `out`.
inline void narrow(Units v, char* out) noexcept {
    const Bytes bytes = __builtin_convertvector(v, Bytes);
    std::memcpy(out, &bytes, sizeof bytes);
}

// Whether every unit is ASCII.
inline bool ascii(Units v) noexcept {
    return !any(v >= 0x80);
}

// Whether every unit is printable ASCII other than the three characters
// written as references in XML text ("&", "<", ">").
inline bool asciiPlain(Units v) noexcept {
    return !any((v - 0x20 >= 0x60) | (v == '&') | (v == '<') | (v == '>'));
}

}  // namespace tv::blocks
