// URLs inside the library: the object, and what the resource properties,
// FSRef records and bookmarks need of it.
#pragma once

#include "Runtime.h"

#include <optional>
#include <string>
#include <string_view>

struct __CFURL {
    tv::CFRuntimeBase base;
    std::string text;    // the text as given: a URI reference, so ASCII
    CFStringRef string;  // the same text as a string (CFURLGetString)
    CFURLRef baseURL;    // retained; NULL without a base
};

namespace tv::urls {

// The URL when cf is one, else nullptr.
const __CFURL* asURL(CFTypeRef cf, const char* function) noexcept;

// A new URL of the text, relative to `base` unless the text has a scheme;
// nullptr when the text is no URI reference. Throws std::bad_alloc.
CFURLRef createURL(std::string text, CFURLRef base);

// A new "file:" URL of an absolute path's bytes (escaped as escapePath does,
// with a trailing '/' added for a folder). Throws std::bad_alloc.
CFURLRef createFileURL(std::string_view path, bool isDirectory);

// The URL's text resolved against its chain of bases; nullopt when a base
// cannot be resolved. Throws std::bad_alloc.
std::optional<std::string> absoluteText(const __CFURL* url);

// The file-system path that a URL names (CFURLGetFileSystemRepresentation):
// nullopt for a URL that is not a local "file:" URL, an empty path or one
// holding an escaped NUL. Throws std::bad_alloc.
std::optional<std::string> filePath(const __CFURL* url, bool resolveAgainstBase);

// The absolute path a URL names, for the functions that reach the file
// system; nullopt unless filePath gives an absolute path.
std::optional<std::string> absoluteFilePath(CFURLRef url, const char* function);

// Hands a new kCFErrorDomainPOSIX error of the code to the caller through
// `error` (nothing when `error` is NULL); NULL for the code 0. The caller
// owns the error.
void reportError(CFErrorRef* error, int code) noexcept;

}  // namespace tv::urls
