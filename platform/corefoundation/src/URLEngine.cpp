// URL texts over liburiparser. Only its parser, its resolver, uriToStringA
// and its unescaping are used; its query functions are not.
#include "URLEngine.h"

#include <uriparser/Uri.h>

#include <algorithm>
#include <new>

namespace tv::urls {

namespace {

// A parsed URI whose members are freed with it.
class ParsedUri {
public:
    ParsedUri() = default;
    ~ParsedUri() {
        if (parsed_) uriFreeUriMembersA(&uri_);
    }
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;

    // Parses the whole text; false when it is no URI reference.
    bool parse(std::string_view text) {
        static constexpr char kEmpty[] = "";
        const char* first = text.empty() ? kEmpty : text.data();
        const char* errorPos = nullptr;
        const int rc = uriParseSingleUriExA(&uri_, first, first + text.size(), &errorPos);
        if (rc == URI_ERROR_MALLOC) throw std::bad_alloc();
        parsed_ = rc == URI_SUCCESS;
        return parsed_;
    }

    // The uri_ member filled by another uriparser call (which frees it on
    // failure itself).
    UriUriA* out(bool filled) {
        parsed_ = filled;
        return &uri_;
    }

    UriUriA* get() { return &uri_; }

private:
    UriUriA uri_{};
    bool parsed_ = false;
};

std::optional<std::string_view> part(const UriTextRangeA& range) {
    if (!range.first) return std::nullopt;
    return std::string_view(range.first, static_cast<size_t>(range.afterLast - range.first));
}

// The URI as text.
std::string toText(const UriUriA* uri) {
    int required = 0;
    if (uriToStringCharsRequiredA(uri, &required) != URI_SUCCESS || required < 0) throw std::bad_alloc();
    std::string text(static_cast<size_t>(required) + 1, '\0');
    int written = 0;
    if (uriToStringA(text.data(), uri, required + 1, &written) != URI_SUCCESS || written < 1) throw std::bad_alloc();
    text.resize(static_cast<size_t>(written) - 1);
    return text;
}

// Stands in for the scheme of a base that has none, so that the resolver
// (which wants an absolute base) merges paths as RFC 3986 does for any base.
constexpr std::string_view kStandInScheme = "x-trevalune-relative:";

bool isUnreservedOrSlash(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

int hexValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<Reference> parse(std::string_view text) {
    ParsedUri uri;
    if (!uri.parse(text)) return std::nullopt;
    const UriUriA* u = uri.get();
    Reference ref;
    ref.scheme = part(u->scheme);
    ref.userInfo = part(u->userInfo);
    ref.host = part(u->hostText);
    ref.port = part(u->portText);
    ref.query = part(u->query);
    ref.fragment = part(u->fragment);
    // The ranges of the other parts follow from the grammar: a valid text
    // holds no '/', '?' or '#' in its authority and no '?' or '#' in its path.
    size_t pos = ref.scheme ? ref.scheme->size() + 1 : 0;
    if (text.substr(pos, 2) == "//") {
        const size_t start = pos + 2;
        const size_t end = std::min(text.find_first_of("/?#", start), text.size());
        ref.authority = text.substr(start, end - start);
        pos = end;
    }
    const size_t pathEnd = std::min(text.find_first_of("?#", pos), text.size());
    ref.path = text.substr(pos, pathEnd - pos);
    return ref;
}

std::optional<std::string> resolve(std::string_view reference, std::string_view base) {
    ParsedUri ref;
    if (!ref.parse(reference)) return std::nullopt;
    std::string standIn;
    const auto baseParts = parse(base);
    if (!baseParts) return std::nullopt;
    const bool baseHasScheme = baseParts->scheme.has_value();
    if (!baseHasScheme) {
        standIn.reserve(kStandInScheme.size() + base.size());
        standIn.append(kStandInScheme).append(base);
        base = standIn;
    }
    ParsedUri absoluteBase;
    if (!absoluteBase.parse(base)) return std::nullopt;
    ParsedUri resolved;
    const int rc = uriAddBaseUriExA(resolved.out(false), ref.get(), absoluteBase.get(), URI_RESOLVE_STRICTLY);
    if (rc == URI_ERROR_MALLOC) throw std::bad_alloc();
    if (rc != URI_SUCCESS) return std::nullopt;
    resolved.out(true);
    std::string text = toText(resolved.get());
    // Dot-segment removal can leave a path that reads as something else in
    // the text: "//b" without an authority reads as an authority, and a
    // first segment "a:b" of a relative path reads as a scheme. RFC 3986
    // (section 4.2) writes them "/.//b" and "./a:b".
    const size_t schemeEnd = text.find(':') + 1;
    if (!resolved.get()->hostText.first && text.compare(schemeEnd, 2, "//") == 0) text.insert(schemeEnd, "/.");
    if (!baseHasScheme && !ref.get()->scheme.first) {
        if (text.compare(0, kStandInScheme.size(), kStandInScheme) != 0) return std::nullopt;
        text.erase(0, kStandInScheme.size());
        const size_t firstSegmentEnd = std::min(text.find_first_of("/?#"), text.size());
        if (text.find(':') < firstSegmentEnd) text.insert(0, "./");
    }
    if (!parse(text)) return std::nullopt;
    return text;
}

std::string decode(std::string_view escaped) {
    // uriparser unescapes a NUL-terminated text in place, so an escaped NUL
    // would end it early: the runs between escaped NULs are decoded apart.
    std::string out;
    out.reserve(escaped.size());
    size_t start = 0;
    for (;;) {
        const size_t nul = std::min(escaped.find("%00", start), escaped.size());
        std::string run(escaped.substr(start, nul - start));
        const char* end = uriUnescapeInPlaceExA(run.data(), URI_FALSE, URI_BR_DONT_TOUCH);
        out.append(run.data(), static_cast<size_t>(end - run.data()));
        if (nul == escaped.size()) break;
        out.push_back('\0');
        start = nul + 3;
    }
    return out;
}

std::string decodeExcept(std::string_view escaped, std::string_view keep) {
    std::string out;
    out.reserve(escaped.size());
    for (size_t i = 0; i < escaped.size(); ++i) {
        const char c = escaped[i];
        const int hi = c == '%' && i + 2 < escaped.size() ? hexValue(escaped[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(escaped[i + 2]) : -1;
        if (lo < 0) {
            out.push_back(c);
            continue;
        }
        const auto byte = static_cast<unsigned char>((hi << 4) | lo);
        if (byte < 0x80 && keep.find(static_cast<char>(byte)) != std::string_view::npos) {
            out.append(escaped.substr(i, 3));
        } else {
            out.push_back(static_cast<char>(byte));
        }
        i += 2;
    }
    return out;
}

bool hasEscapedNul(std::string_view escaped) noexcept {
    return escaped.find("%00") != std::string_view::npos;
}

std::string escapePath(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreservedOrSlash(c)) {
            text.push_back(ch);
        } else {
            text.push_back('%');
            text.push_back(kDigits[c >> 4]);
            text.push_back(kDigits[c & 0x0F]);
        }
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) noexcept {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace tv::urls
