/*
 * Converts framework text into a retained CFStringRef and back again. The constructor first lets
 * CoreFoundation read the bytes in the text's encoding, or in Latin-1 when there is none. When
 * that fails, it decodes the text through TextCodec and builds the UTF-16 units itself. Ownership
 * is a single retain in mString: Reset releases it, from the destructor and from move assignment,
 * and Detach hands it to the caller. TextOf goes the other way, from UTF-16 units with surrogate
 * pairs joined to UTF-8 text.
 */
#include "cfobjects/framework/PlatformString.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

#include "cfobjects/framework/TextCodec.h"

namespace fw {

PlatformString::PlatformString(const Text& text) {
    const std::string& bytes = text.Bytes();
    const CFStringEncoding encoding =
        text.Encoding() ? text.Encoding()->Code() : static_cast<CFStringEncoding>(kCFStringEncodingISOLatin1);
    // The default allocator is used; false means the bytes are not an external representation, so
    // no byte-order mark is looked for.
    mString = ::CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                        static_cast<CFIndex>(bytes.size()), encoding, false);
    if (mString) return;
    // Bytes that are not valid in the encoding: read them with U+FFFD in
    // place of each invalid sequence.
    std::vector<UniChar> units;
    for (char32_t c : TextCodec::DecodeToString(bytes, text.Encoding())) {
        // Values above U+10FFFF and lone surrogates cannot be written as UTF-16, so they become
        // U+FFFD.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c < 0x10000) {
            units.push_back(static_cast<UniChar>(c));
        } else {
            // For example, U+1F600 gives c = 0xF600, a high unit of 0xD800 + 0x3D = 0xD83D and a
            // low unit of 0xDC00 + 0x200 = 0xDE00.
            c -= 0x10000;
            units.push_back(static_cast<UniChar>(0xD800 + (c >> 10)));
            units.push_back(static_cast<UniChar>(0xDC00 + (c & 0x3FF)));
        }
    }
    mString = ::CFStringCreateWithCharacters(nullptr, units.data(), static_cast<CFIndex>(units.size()));
    // A null result here can only be a failure to create the string, so it is reported as an
    // allocation failure.
    if (!mString) throw std::bad_alloc();
}

PlatformString::~PlatformString() { Reset(); }

// The source is left holding nothing, so its destructor releases nothing.
PlatformString::PlatformString(PlatformString&& other) noexcept : mString(std::exchange(other.mString, nullptr)) {}

PlatformString& PlatformString::operator=(PlatformString&& other) noexcept {
    // Without this check, a self-move would release the string and then take back the null that
    // Reset left behind.
    if (this != &other) {
        Reset();
        mString = std::exchange(other.mString, nullptr);
    }
    return *this;
}

PlatformString PlatformString::Adopt(CFStringRef owned) noexcept { return PlatformString(owned); }

// A null pointer is neither retained nor rejected; it gives an empty handle.
PlatformString PlatformString::Retain(CFStringRef borrowed) noexcept {
    if (borrowed) ::CFRetain(borrowed);
    return PlatformString(borrowed);
}

CFStringRef PlatformString::Detach() noexcept { return std::exchange(mString, nullptr); }

void PlatformString::Reset() noexcept {
    // mString is cleared before the release, so a later Reset or the destructor never releases the
    // string twice.
    if (mString) ::CFRelease(std::exchange(mString, nullptr));
}

Text PlatformString::TextOf(CFStringRef string) {
    if (!string) return Text(std::string());
    const CFIndex length = ::CFStringGetLength(string);
    // Returns before the vector is sized, so an empty string never allocates.
    if (length <= 0) return Text(std::string());
    std::vector<UniChar> units(static_cast<std::size_t>(length));
    ::CFStringGetCharacters(string, CFRangeMake(0, length), units.data());
    std::u32string chars;
    chars.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        // A high surrogate followed by a low one is joined: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            chars.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            // A surrogate without its partner becomes U+FFFD, while a zero character is kept like
            // any other character.
            chars.push_back(u >= 0xD800 && u <= 0xDFFF ? 0xFFFD : u);
        }
    }
    return Text(TextCodec::Encode(chars, TextEncoding::UTF8()));
}

}  // namespace fw
