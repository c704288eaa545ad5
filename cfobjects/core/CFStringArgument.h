#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "cfobjects/framework/PlatformString.h"
#include "cfobjects/framework/Text.h"

namespace CoreFoundation {

/// A parameter of the platform's string type: a platform string, retained
/// for the call, or text, which becomes a temporary platform string of its
/// characters (fw::PlatformString: text without an encoding reads as ISO
/// Latin-1). Either is released when the call's full expression ends.
///
/// Declare the parameter `const CFStringArgument&`; a caller passes a
/// CFStringRef (nil included), an fw::Text, or a C++ string or literal:
///
///     void InsertString(const CFStringArgument& string, std::int64_t index);
///     s->InsertString("abc", 0);
///     s->InsertString(other, 0);      // a CFStringRef
class CFStringArgument {
public:
    /// The platform string, retained until the argument is dropped; nil
    /// holds nothing.
    CFStringArgument(CFStringRef string) noexcept : mString(fw::PlatformString::Retain(string)) {}

    /// A temporary platform string with the text's characters.
    CFStringArgument(const fw::Text& text) : mString(text) {}

    /// The same for what makes UTF-8 text: a literal, a C++ string.
    template <class T>
        requires(!std::convertible_to<T, CFStringRef> && !std::same_as<std::remove_cvref_t<T>, fw::Text> &&
                 std::constructible_from<fw::Text, T>)
    CFStringArgument(T&& text) : mString(fw::Text(std::forward<T>(text))) {}

    CFStringArgument(const CFStringArgument&) = delete;
    CFStringArgument& operator=(const CFStringArgument&) = delete;

    /// The platform string; nil when given nil.
    CFStringRef Get() const noexcept { return mString.Get(); }
    operator CFStringRef() const noexcept { return mString.Get(); }
    /// Whether there is a platform string.
    explicit operator bool() const noexcept { return static_cast<bool>(mString); }

private:
    fw::PlatformString mString;
};

}  // namespace CoreFoundation
