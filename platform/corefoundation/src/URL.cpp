// URLs: made from texts and file-system paths, resolved against their bases,
// taken apart into their components and turned back into paths.
#include "URLImpl.h"

#include "StringImpl.h"
#include "URLEngine.h"

#include <CoreFoundation/CoreFoundation.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace tv {

namespace {

using urls::Reference;

// A string of ASCII text, owned by the caller.
CFStringRef createASCIIString(std::string_view text) {
    // The bytes are widened one by one, so this is meant for URL texts and their raw parts, which
    // hold ASCII because a URI reference admits nothing else.
    return createString(ascii16(text));
}

// A string of UTF-8 bytes, owned by the caller; nullptr when the bytes are
// not UTF-8.
CFStringRef createUTF8String(std::string_view bytes) {
    // Decoded parts can hold any bytes. For example, "%FF" decodes to a lone 0xFF byte, which is
    // not UTF-8 and yields nullptr.
    const auto text = utf16(bytes);
    if (!text) return nullptr;
    return createString(*text);
}

// The URL's absolute text and its parts, which point into it (so it is
// neither copied nor moved).
class AbsoluteURL {
public:
    // When the chain of bases cannot be resolved, text_ stays empty and parts_ stays nullopt, so
    // parts() reports nullptr.
    explicit AbsoluteURL(const __CFURL* url) {
        auto text = urls::absoluteText(url);
        if (!text) return;
        text_ = std::move(*text);
        // The views in parts_ point into text_, so text_ must be filled first and never change
        // afterwards.
        parts_ = urls::parse(text_);
    }
    // A copy or move would give the string a new buffer, such as a small-string copy, while parts_
    // kept pointing into the old one.
    AbsoluteURL(const AbsoluteURL&) = delete;
    AbsoluteURL& operator=(const AbsoluteURL&) = delete;

    // Nullptr when the URL cannot be resolved.
    const Reference* parts() const { return parts_ ? &*parts_ : nullptr; }

private:
    std::string text_;
    std::optional<Reference> parts_;
};

// Runs `copy` over the parts of the absolute URL: the copy functions of the
// components.
template <class F>
CFStringRef copyComponent(CFURLRef anURL, const char* function, F&& copy) noexcept {
    const __CFURL* url = urls::asURL(anURL, function);
    if (!url) return nullptr;
    return guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        // The object lives only for this call, so `copy` must build new strings from the views
        // rather than keep them.
        const AbsoluteURL absolute(url);
        if (!absolute.parts()) return nullptr;
        return copy(*absolute.parts());
    });
}

// The user name and the password of a user-info part.
std::string_view userOf(std::string_view userInfo) {
    // find gives npos when there is no ':', and substr then keeps the whole text. "alice:pw" gives
    // "alice", "alice" gives "alice" and ":pw" gives "".
    return userInfo.substr(0, userInfo.find(':'));
}

// The split is at the first ':': "a:b:c" gives "b:c". "alice:" gives a present but empty password,
// while "alice" gives nullopt.
std::optional<std::string_view> passwordOf(std::string_view userInfo) {
    const size_t colon = userInfo.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    return userInfo.substr(colon + 1);
}

// A path's bytes without its trailing '/' (the root keeps its one '/').
std::string_view withoutTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    // "///" becomes "/", "/a/b//" becomes "/a/b", and "" stays "".
    return path;
}

// The current folder's URL (a folder URL), owned by the caller; nullptr
// when the current folder cannot be read.
CFURLRef createCurrentFolderURL() {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec);
    // The error_code overload reports failure in `ec` instead of throwing. The absolute check
    // means createFileURL always gets a path that starts with '/'.
    if (ec || !folder.is_absolute()) return nullptr;
    return urls::createFileURL(withoutTrailingSlashes(folder.native()), true);
}

}  // namespace

namespace urls {

const __CFURL* asURL(CFTypeRef cf, const char* function) noexcept {
    return asType<__CFURL>(cf, kURLTypeID, function);
}

CFURLRef createURL(std::string text, CFURLRef base) {
    // The views in `parts` point into `text`. Only the presence of a scheme is read, before `text`
    // is moved into the object.
    const auto parts = parse(text);
    if (!parts) return nullptr;
    if (parts->scheme) base = nullptr;
    __CFURL* url = newObject<__CFURL>(kURLTypeID);
    // Both pointers are set before the steps that can throw, so the cleanup in the catch never
    // reads indeterminate members.
    url->string = nullptr;
    url->baseURL = nullptr;
    try {
        url->text = std::move(text);
        url->string = createASCIIString(url->text);
    } catch (...) {
        release(url);
        throw;
    }
    // The base is retained only after everything that can throw has succeeded, so the catch never
    // has to undo a retain. finalize releases it.
    url->baseURL = base ? static_cast<CFURLRef>(retain(base)) : nullptr;
    return url;
}

CFURLRef createFileURL(std::string_view path, bool isDirectory) {
    std::string text = "file://";
    text += escapePath(path);
    if (isDirectory && text.back() != '/') text.push_back('/');
    return createURL(std::move(text), nullptr);
}

std::optional<std::string> absoluteText(const __CFURL* url) {
    std::vector<const __CFURL*> chain;
    // The chain runs from the URL out to its outermost base. The loop ends when a base pointer
    // gives no URL.
    for (const __CFURL* u = url; u; u = asURL(u->baseURL, "CFURLCopyAbsoluteURL")) chain.push_back(u);
    std::string text = chain.back()->text;
    for (auto it = chain.rbegin() + 1; it != chain.rend(); ++it) {
        auto resolved = resolve((*it)->text, text);
        if (!resolved) return std::nullopt;
        text = std::move(*resolved);
    }
    return text;
}

std::optional<std::string> filePath(const __CFURL* url, bool resolveAgainstBase) {
    const AbsoluteURL absolute(url);
    if (!absolute.parts()) return std::nullopt;
    const Reference& parts = *absolute.parts();
    // An absolute text without a scheme, from a chain of relative URLs, is taken as a path as it
    // stands.
    if (parts.scheme) {
        if (!equalsIgnoringCase(*parts.scheme, "file")) return std::nullopt;
        if (parts.authority && !parts.authority->empty() && !equalsIgnoringCase(*parts.authority, "localhost"))
            return std::nullopt;
        if (!parts.path.starts_with('/')) return std::nullopt;
    }
    std::string_view path = parts.path;
    std::optional<Reference> own;
    // Without resolution, the path comes from the URL's own text: "c/d" with any base gives "c/d".
    // The scheme and host checks above still apply to the absolute text.
    if (!resolveAgainstBase && url->baseURL) {
        own = parse(url->text);
        if (!own) return std::nullopt;
        path = own->path;
    }
    // decode would turn "%00" into a NUL byte, which would cut the path short in the
    // NUL-terminated buffers it is copied into.
    if (path.empty() || hasEscapedNul(path)) return std::nullopt;
    const std::string bytes = decode(path);
    // The view into the local `bytes` is copied before it goes away. "/tmp/dir/" gives "/tmp/dir".
    return std::string(withoutTrailingSlashes(bytes));
}

std::optional<std::string> absoluteFilePath(CFURLRef url, const char* function) {
    const __CFURL* u = asURL(url, function);
    if (!u) return std::nullopt;
    auto path = filePath(u, true);
    // This rejects paths that stay relative, such as "c/d" from a chain of bases with no scheme.
    if (!path || !path->starts_with('/')) return std::nullopt;
    return path;
}

}  // namespace urls

bool urls::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    const auto* x = reinterpret_cast<const __CFURL*>(a);
    const auto* y = reinterpret_cast<const __CFURL*>(b);
    if (x->text != y->text) return false;
    if (!x->baseURL || !y->baseURL) return x->baseURL == y->baseURL;
    return tv::equal(x->baseURL, y->baseURL);
}

CFHashCode urls::hash(const CFRuntimeBase* object) {
    const auto* url = reinterpret_cast<const __CFURL*>(object);
    // Only the text is hashed. Equal URLs have equal texts, so hashes agree with equal even though
    // bases are ignored.
    return hashMemory(url->text.data(), url->text.size());
}

std::u16string urls::describe(const CFRuntimeBase* object) {
    const auto* url = reinterpret_cast<const __CFURL*>(object);
    std::u16string text = u"{string = " + ascii16(url->text) + u", base = ";
    text += url->baseURL ? tv::describe(url->baseURL) : u"(null)";
    text += u"}";
    return text;
}

void urls::finalize(CFRuntimeBase* object) {
    auto* url = reinterpret_cast<__CFURL*>(object);
    release(url->string);
    release(url->baseURL);
    // The string and the base are released before the object's memory is freed.
    deleteObject<__CFURL>(object);
}

}  // namespace tv

extern "C" {

CFTypeID CFURLGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kURLTypeID;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef allocator, CFStringRef URLString, CFURLRef baseURL) {
    TV_COUNT_CALL();
    const auto text = tv::stringText(URLString, __func__);
    if (!text || !tv::allocatorCanAllocate(allocator)) return nullptr;
    // A base that is not a URL fails the call rather than being ignored.
    if (baseURL && !tv::urls::asURL(baseURL, __func__)) return nullptr;
    return tv::guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        // A URI reference is ASCII; any other character makes no URL.
        std::string ascii;
        ascii.reserve(text->size());
        for (const char16_t c : *text) {
            // A NUL or any non-ASCII character rejects the whole string. "é" gives nullptr instead
            // of an escaped form.
            if (c == 0 || c >= 0x80) return nullptr;
            ascii.push_back(static_cast<char>(c));
        }
        return tv::urls::createURL(std::move(ascii), baseURL);
    });
}

CFURLRef CFURLCreateWithFileSystemPath(CFAllocatorRef allocator, CFStringRef filePath, CFURLPathStyle pathStyle,
                                       Boolean isDirectory) {
    TV_COUNT_CALL();
    const auto text = tv::stringText(filePath, __func__);
    if (!text || pathStyle != kCFURLPOSIXPathStyle || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        const auto bytes = tv::utf8(*text);
        // This rejects empty paths, embedded NULs and text that utf8 cannot encode.
        if (!bytes || bytes->empty() || bytes->find('\0') != std::string::npos) return nullptr;
        std::string_view path = *bytes;
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        // The loop above keeps at least one byte, so front() is valid. "/tmp/x//" becomes
        // "/tmp/x", and "/" is always a folder.
        if (path.front() == '/') return tv::urls::createFileURL(path, isDirectory || path == "/");
        CFURLRef folder = tv::createCurrentFolderURL();
        if (!folder) return nullptr;
        // escapePath escapes ':', so "a:b" becomes "a%3Ab" and its first segment cannot read as a
        // scheme. The result stays relative, with the current folder as its base.
        std::string relative = tv::urls::escapePath(path);
        if (isDirectory) relative.push_back('/');
        CFURLRef url = nullptr;
        // On success createURL holds its own retain of the folder, so the local reference is
        // released on both paths.
        try {
            url = tv::urls::createURL(std::move(relative), folder);
        } catch (...) {
            tv::release(folder);
            throw;
        }
        tv::release(folder);
        return url;
    });
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef relativeURL) {
    TV_COUNT_CALL();
    const __CFURL* url = tv::urls::asURL(relativeURL, __func__);
    if (!url) return nullptr;
    // A URL with no base is already absolute, so the same object is handed back with one more
    // retain.
    if (!url->baseURL) return static_cast<CFURLRef>(tv::retain(url));
    return tv::guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        auto text = tv::urls::absoluteText(url);
        if (!text) return nullptr;
        // The new URL has no base. When the chain has no scheme, its text stays relative.
        return tv::urls::createURL(std::move(*text), nullptr);
    });
}

CFURLRef CFURLCreateCopyAppendingPathComponent(CFAllocatorRef allocator, CFURLRef url, CFStringRef pathComponent,
                                               Boolean isDirectory) {
    TV_COUNT_CALL();
    const __CFURL* u = tv::urls::asURL(url, __func__);
    const auto component = tv::stringText(pathComponent, __func__);
    if (!u || !component || component->empty() || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFURLRef>(nullptr, [&]() -> CFURLRef {
        const auto bytes = tv::utf8(*component);
        // The URL's own text is edited, not its absolute text, and its base is carried over.
        const auto parts = tv::urls::parse(u->text);
        if (!bytes || !parts) return nullptr;
        const std::string_view path = parts->path;
        // Opaque texts such as "mailto:a@b" have no hierarchical path to extend.
        if (parts->scheme && !parts->authority && !path.starts_with('/')) return nullptr;  // opaque
        const size_t pathEnd = static_cast<size_t>(path.data() - u->text.data()) + path.size();
        std::string text = u->text.substr(0, pathEnd);
        if (path.empty() ? parts->authority.has_value() : !path.ends_with('/')) text.push_back('/');
        text += tv::urls::escapePath(*bytes);
        if (isDirectory) text.push_back('/');
        text.append(u->text, pathEnd);
        return tv::urls::createURL(std::move(text), u->baseURL);
    });
}

Boolean CFURLCanBeDecomposed(CFURLRef anURL) {
    TV_COUNT_CALL();
    const __CFURL* url = tv::urls::asURL(anURL, __func__);
    if (!url) return false;
    return tv::guarded(false, [&] {
        const tv::AbsoluteURL absolute(url);
        if (!absolute.parts()) return false;
        const auto& parts = *absolute.parts();
        // The result is true for relative texts, texts with an authority and texts with an
        // absolute path. It is false for "mailto:x" or when resolution fails.
        return !parts.scheme || parts.authority.has_value() || parts.path.starts_with('/');
    });
}

SInt32 CFURLGetPortNumber(CFURLRef anURL) {
    TV_COUNT_CALL();
    const __CFURL* url = tv::urls::asURL(anURL, __func__);
    if (!url) return -1;
    return tv::guarded<SInt32>(-1, [&]() -> SInt32 {
        const tv::AbsoluteURL absolute(url);
        const auto* parts = absolute.parts();
        if (!parts || !parts->port || parts->port->empty()) return -1;
        long long port = 0;
        for (const char c : *parts->port) {
            // RFC 3986 ports are digits only. Each step stays within long long, and "99999999999"
            // returns -1 once the value exceeds INT32_MAX.
            port = port * 10 + (c - '0');
            if (port > INT32_MAX) return -1;
        }
        return static_cast<SInt32>(port);
    });
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen) {
    TV_COUNT_CALL();
    const __CFURL* u = tv::urls::asURL(url, __func__);
    if (!u || !buffer || maxBufLen <= 0) return false;
    return tv::guarded(false, [&] {
        const auto path = tv::urls::filePath(u, resolveAgainstBase);
        // Room for the terminating NUL is needed, so "/tmp" needs maxBufLen of at least 5. On
        // failure the buffer is left untouched.
        if (!path || path->size() >= static_cast<size_t>(maxBufLen)) return false;
        std::memcpy(buffer, path->data(), path->size());
        buffer[path->size()] = 0;
        return true;
    });
}

CFURLRef CFURLGetBaseURL(CFURLRef anURL) {
    TV_COUNT_CALL();
    const __CFURL* url = tv::urls::asURL(anURL, __func__);
    // The base is returned without a retain, so the caller does not own it.
    return url ? url->baseURL : nullptr;
}

CFStringRef CFURLGetString(CFURLRef anURL) {
    TV_COUNT_CALL();
    const __CFURL* url = tv::urls::asURL(anURL, __func__);
    return url ? url->string : nullptr;
}

CFStringRef CFURLCopyScheme(CFURLRef anURL) {
    TV_COUNT_CALL();
    return tv::copyComponent(anURL, __func__, [](const tv::urls::Reference& parts) -> CFStringRef {
        // The scheme comes back as written, with its case kept.
        return parts.scheme ? tv::createASCIIString(*parts.scheme) : nullptr;
    });
}

CFStringRef CFURLCopyHostName(CFURLRef anURL) {
    TV_COUNT_CALL();
    return tv::copyComponent(anURL, __func__, [](const tv::urls::Reference& parts) -> CFStringRef {
        if (!parts.host || parts.host->empty()) return nullptr;
        return tv::createUTF8String(tv::urls::decode(*parts.host));
    });
}

CFStringRef CFURLCopyNetLocation(CFURLRef anURL) {
    TV_COUNT_CALL();
    return tv::copyComponent(anURL, __func__, [](const tv::urls::Reference& parts) -> CFStringRef {
        if (!parts.authority || parts.authority->empty()) return nullptr;
        return tv::createASCIIString(*parts.authority);
    });
}

CFStringRef CFURLCopyUserName(CFURLRef anURL) {
    TV_COUNT_CALL();
    return tv::copyComponent(anURL, __func__, [](const tv::urls::Reference& parts) -> CFStringRef {
        if (!parts.userInfo) return nullptr;
        return tv::createUTF8String(tv::urls::decode(tv::userOf(*parts.userInfo)));
    });
}

CFStringRef CFURLCopyPassword(CFURLRef anURL) {
    TV_COUNT_CALL();
    return tv::copyComponent(anURL, __func__, [](const tv::urls::Reference& parts) -> CFStringRef {
        if (!parts.userInfo) return nullptr;
        const auto password = tv::passwordOf(*parts.userInfo);
        if (!password) return nullptr;
        return tv::createUTF8String(tv::urls::decode(*password));
    });
}

CFStringRef CFURLCopyQueryString(CFURLRef anURL, CFStringRef charactersToLeaveEscaped) {
    TV_COUNT_CALL();
    std::optional<std::u16string_view> keep;
    // If the argument is not a string, `keep` stays empty and the query comes back fully escaped,
    // as for NULL.
    if (charactersToLeaveEscaped) keep = tv::stringText(charactersToLeaveEscaped, __func__);
    return tv::copyComponent(anURL, __func__, [&](const tv::urls::Reference& parts) -> CFStringRef {
        if (!parts.query) return nullptr;
        if (!keep) return tv::createASCIIString(*parts.query);
        std::string ascii;
        for (const char16_t c : *keep) {
            // Only ASCII characters take part, matching decodeExcept. For query "a%26b%20c" with
            // "&", the result is "a%26b c".
            if (c < 0x80) ascii.push_back(static_cast<char>(c));
        }
        // Decoded bytes that are not UTF-8 make the result nullptr.
        return tv::createUTF8String(tv::urls::decodeExcept(*parts.query, ascii));
    });
}

}  // extern "C"
