// URL texts: RFC 3986 parsing and resolution (over liburiparser's parser,
// resolver and unescaping), percent escapes and the escaping of file-system
// paths. Plain text in, plain text out: no objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tv::urls {

// The parts of a URI reference, as views into its text. An absent part is
// nullopt; a part that is present but empty ("http://h:/" has an empty port)
// is an empty view.
struct Reference {
    std::optional<std::string_view> scheme;     // without the ':'
    std::optional<std::string_view> authority;  // the net location, without "//"
    std::optional<std::string_view> userInfo;   // without the '@'
    std::optional<std::string_view> host;       // without the brackets of an IP literal
    std::optional<std::string_view> port;
    std::string_view path;                      // as written, possibly empty
    std::optional<std::string_view> query;      // without the '?'
    std::optional<std::string_view> fragment;   // without the '#'
};

// The parts of `text` when it is a URI reference of RFC 3986 (an absolute
// URI or a relative reference), else nullopt. The views point into `text`.
std::optional<Reference> parse(std::string_view text);

// The reference resolved against a base (RFC 3986 section 5.2, strictly).
// A base without a scheme (itself a relative reference) is merged in the
// same way, giving a relative reference. Nullopt when either text is no URI
// reference. Throws std::bad_alloc.
std::optional<std::string> resolve(std::string_view reference, std::string_view base);

// The bytes of the text with its percent escapes decoded; the text must hold
// only well-formed escapes (as a parsed part does). Throws std::bad_alloc.
std::string decode(std::string_view escaped);

// As decode, except that an escape of one of the ASCII characters in `keep`
// stays as written.
std::string decodeExcept(std::string_view escaped, std::string_view keep);

// Whether the text holds an escaped NUL ("%00").
bool hasEscapedNul(std::string_view escaped) noexcept;

// A path's bytes as URL text: every byte except letters, digits, '-', '.',
// '_', '~' and '/' becomes a percent escape with upper-case digits.
std::string escapePath(std::string_view bytes);

// Whether two ASCII texts are equal, ignoring letter case.
bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept;

}  // namespace tv::urls
