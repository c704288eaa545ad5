#include "cfobjects/framework/TextEncoding.h"

#include <array>

namespace fw {

namespace {

struct EncodingEntry {
    std::uint32_t code;
    std::string_view name;
    int unitSize;
};

// The encodings that exist. The platform substitute answers
// CFStringIsEncodingAvailable from the same list of numbers.
constexpr std::array<EncodingEntry, 10> kEncodings{{
    {TextEncoding::kMacRoman, "macintosh", 1},
    {TextEncoding::kISOLatin1, "ISO-8859-1", 1},
    {TextEncoding::kASCII, "US-ASCII", 1},
    {TextEncoding::kUTF8, "UTF-8", 1},
    {TextEncoding::kUTF16, "UTF-16", 2},
    {TextEncoding::kUTF16BE, "UTF-16BE", 2},
    {TextEncoding::kUTF16LE, "UTF-16LE", 2},
    {TextEncoding::kUTF32, "UTF-32", 4},
    {TextEncoding::kUTF32BE, "UTF-32BE", 4},
    {TextEncoding::kUTF32LE, "UTF-32LE", 4},
}};

const EncodingEntry* Find(std::uint32_t code) {
    for (const auto& entry : kEncodings)
        if (entry.code == code) return &entry;
    return nullptr;
}

}  // namespace

std::optional<TextEncoding> TextEncoding::FromCode(std::uint32_t code) {
    if (!Find(code)) return std::nullopt;
    return TextEncoding(code);
}

std::vector<TextEncoding> TextEncoding::All() {
    std::vector<TextEncoding> all;
    for (const auto& entry : kEncodings) all.push_back(TextEncoding(entry.code));
    return all;
}

std::string_view TextEncoding::Name() const noexcept {
    const auto* entry = Find(mCode);
    return entry ? entry->name : std::string_view();
}

int TextEncoding::CodeUnitSize() const noexcept {
    const auto* entry = Find(mCode);
    return entry ? entry->unitSize : 1;
}

}  // namespace fw
