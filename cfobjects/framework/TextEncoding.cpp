/*
 * Backs TextEncoding with Core Foundation: which codes exist, the full list of encodings, and each
 * encoding's IANA name, which is cached for the run because TextCodec keeps raw pointers into it.
 */
#include "cfobjects/framework/TextEncoding.h"

#include <map>
#include <mutex>
#include <string>

#include <CoreFoundation/CFString.h>

#include "cfobjects/framework/PlatformString.h"

namespace fw {

std::optional<TextEncoding> TextEncoding::FromCode(std::uint32_t code) {
    // Codes the platform cannot convert give nothing, so every TextEncoding made here is one the
    // platform supports.
    if (!::CFStringIsEncodingAvailable(code)) return std::nullopt;
    return TextEncoding(code);
}

std::vector<TextEncoding> TextEncoding::All() {
    std::vector<TextEncoding> all;
    if (const CFStringEncoding* list = ::CFStringGetListOfAvailableEncodings())
        for (; *list != kCFStringEncodingInvalidId; ++list) all.push_back(TextEncoding(*list));
    return all;
}

std::string_view TextEncoding::Name() const noexcept {
    // Names are asked of the platform once per encoding and kept for the run.
    static std::mutex lock;
    static std::map<std::uint32_t, std::string> names;  // entries are never removed
    {
        std::lock_guard<std::mutex> guard(lock);
        auto it = names.find(mCode);
        // The lock is released before asking the platform, so two threads may both look up a name;
        // emplace keeps whichever arrived first and both return that entry.
        if (it != names.end()) return it->second;
    }
    std::string name;
    try {
        // Any exception from the platform lookup leaves the name empty, and the empty name is
        // cached like any other.
        name = PlatformString::TextOf(PlatformString::Adopt(::CFStringConvertEncodingToIANACharSetName(mCode)))
                   .Bytes();
    } catch (...) {
    }
    std::lock_guard<std::mutex> guard(lock);
    // std::map entries do not move, so the returned view stays valid for the whole run.
    return names.emplace(mCode, std::move(name)).first->second;
}

int TextEncoding::CodeUnitSize() const noexcept {
    switch (mCode) {
        case kUTF16:
        case kUTF16BE:
        case kUTF16LE: return 2;
        case kUTF32:
        case kUTF32BE:
        case kUTF32LE: return 4;
        // Every other encoding, including multi-byte ones such as Shift JIS, counts as one byte
        // per code unit.
        default: return 1;
    }
}

}  // namespace fw
