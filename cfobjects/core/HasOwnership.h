#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace CoreFoundation {

/// Whether a wrapper takes over the caller's retain on the reference it is
/// given (true: a Create or Copy result, adopted as is) or takes a retain of
/// its own (false: a Get result, or a reference the caller goes on using).
///
/// Made only from a bool, and only explicitly: HasOwnership(true). Nothing
/// converts to it, so an argument list such as (nullptr, "file:///a.txt")
/// can never select the adopting construction by turning the text into the
/// flag.
class HasOwnership {
public:
    template <std::same_as<bool> Bool>
    constexpr explicit HasOwnership(Bool takesOverRetain) noexcept : mTakesOverRetain(takesOverRetain) {}

    /// True when the wrapper takes over the caller's retain.
    constexpr explicit operator bool() const noexcept { return mTakesOverRetain; }

    friend constexpr bool operator==(HasOwnership, HasOwnership) noexcept = default;

private:
    bool mTakesOverRetain;
};

// Neither a text, a literal, a pointer nor a number becomes the flag, not
// even explicitly; a bool does so only when asked.
static_assert(!std::is_convertible_v<bool, HasOwnership>);
static_assert(!std::is_constructible_v<HasOwnership, const char*>);
static_assert(!std::is_constructible_v<HasOwnership, const char (&)[14]>);
static_assert(!std::is_constructible_v<HasOwnership, std::string>);
static_assert(!std::is_constructible_v<HasOwnership, std::string_view>);
static_assert(!std::is_constructible_v<HasOwnership, std::nullptr_t>);
static_assert(!std::is_constructible_v<HasOwnership, const void*>);
static_assert(!std::is_constructible_v<HasOwnership, int>);
static_assert(std::is_constructible_v<HasOwnership, bool>);

}  // namespace CoreFoundation
