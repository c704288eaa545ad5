#pragma once

#include <CoreFoundation/CFString.h>

#include "cfobjects/framework/Text.h"

namespace fw {

/// An owning handle over a platform string (CFStringRef): the temporary
/// platform string that text becomes for the length of a platform call, and
/// the way back from a platform string to text. It holds one retain and
/// gives it back when destroyed. Move-only.
///
/// Text becomes a platform string of its characters: text without an
/// encoding is read as ISO Latin-1; bytes that are not valid in the text's
/// encoding read as U+FFFD, so a platform string is always made. Zero bytes
/// are characters like any other.
class PlatformString {
public:
    /// Holds no string.
    PlatformString() noexcept = default;
    /// A new platform string with the text's characters.
    explicit PlatformString(const Text& text);
    ~PlatformString();
    PlatformString(PlatformString&& other) noexcept;
    PlatformString& operator=(PlatformString&& other) noexcept;
    PlatformString(const PlatformString&) = delete;
    PlatformString& operator=(const PlatformString&) = delete;

    /// Takes over a string the caller owns (from a Create or Copy function).
    static PlatformString Adopt(CFStringRef owned) noexcept;
    /// Takes a retain of its own on a borrowed string (from a Get function).
    static PlatformString Retain(CFStringRef borrowed) noexcept;

    CFStringRef Get() const noexcept { return mString; }
    operator CFStringRef() const noexcept { return mString; }
    explicit operator bool() const noexcept { return mString != nullptr; }

    /// Gives up the string without releasing it: the caller owns its retain.
    CFStringRef Detach() noexcept;

    /// The string's characters as UTF-8 text; the empty text when it holds
    /// no string.
    Text ToText() const { return TextOf(mString); }

    /// The characters of any platform string as UTF-8 text (all of them,
    /// zero characters included; an unpaired surrogate reads as U+FFFD); the
    /// empty text for nil. The string is neither retained nor released.
    static Text TextOf(CFStringRef string);

private:
    explicit PlatformString(CFStringRef string) noexcept : mString(string) {}
    void Reset() noexcept;

    CFStringRef mString = nullptr;
};

}  // namespace fw
