// Bookmark data as objects: made for the item a file URL names, resolved
// back to a URL, read out of alias files and written to bookmark files.
#include "ArrayImpl.h"
#include "Bookmarks.h"
#include "StringImpl.h"
#include "URLImpl.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace tv {

namespace {

struct Bytes {
    const uint8_t* data;
    size_t size;
};

// The bytes of bookmark data; nullopt when `cf` is no data object.
std::optional<Bytes> bytesOf(CFDataRef cf, const char* function) noexcept {
    if (!cf || header(cf, function)->typeID != kDataTypeID) return std::nullopt;
    return Bytes{CFDataGetBytePtr(cf), static_cast<size_t>(CFDataGetLength(cf))};
}

// The path of an optional file URL: nullopt for NULL, EINVAL in `code` for a
// URL that names no local file.
std::optional<std::string> optionalPath(CFURLRef url, const char* function, int& code) {
    if (!url) return std::nullopt;
    auto path = urls::absoluteFilePath(url, function);
    if (!path) code = EINVAL;
    return path;
}

// The texts of the strings in a key array (NULL: none); false when `keys`
// is no array. Elements that are not strings are left out.
bool keyNames(CFArrayRef keys, const char* function, std::vector<std::string>& names) {
    if (!keys) return true;
    const __CFArray* array = asType<__CFArray>(keys, kArrayTypeID, function);
    if (!array) return false;
    for (const void* element : array->values) {
        // An array made without object callbacks may hold anything.
        if (!isObject(element)) continue;
        const auto text = stringText(element, function);
        if (!text) continue;
        if (auto name = utf8(*text)) names.push_back(std::move(*name));
    }
    return true;
}

bool isArrayOrNull(CFArrayRef keys, const char* function) noexcept {
    return !keys || asType<__CFArray>(keys, kArrayTypeID, function);
}

// New data of the bytes, owned by the caller. Throws std::bad_alloc.
CFDataRef createData(CFAllocatorRef allocator, const std::string& bytes) {
    CFDataRef data =
        CFDataCreate(allocator, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
    if (!data) throw std::bad_alloc();
    return data;
}

// Runs `make`, which answers 0 or an error number and sets `result` only on
// success, and reports the outcome through `error`: the result or NULL.
template <class R, class F>
R reporting(CFErrorRef* error, R& result, F&& make) noexcept {
    const int code = guarded(ENOMEM, make);
    urls::reportError(error, code);
    if (code == 0) return result;
    if (result) release(result);
    return nullptr;
}

}  // namespace

}  // namespace tv

extern "C" {

CFDataRef CFURLCreateBookmarkData(CFAllocatorRef allocator, CFURLRef url, CFURLBookmarkCreationOptions,
                                  CFArrayRef resourcePropertiesToInclude, CFURLRef relativeToURL,
                                  CFErrorRef* error) {
    TV_COUNT_CALL();
    CFDataRef data = nullptr;
    return tv::reporting(error, data, [&] {
        if (!tv::allocatorCanAllocate(allocator)) return ENOMEM;
        const auto path = tv::urls::absoluteFilePath(url, __func__);
        if (!path) return EINVAL;
        int code = 0;
        const auto relativeTo = tv::optionalPath(relativeToURL, __func__, code);
        if (code) return code;
        std::vector<std::string> keys;
        if (!tv::keyNames(resourcePropertiesToInclude, __func__, keys)) return EINVAL;
        std::string bytes;
        if (const int failure = tv::bookmarks::create(*path, relativeTo, keys, bytes)) return failure;
        data = tv::createData(allocator, bytes);
        return 0;
    });
}

CFURLRef CFURLCreateByResolvingBookmarkData(CFAllocatorRef allocator, CFDataRef bookmark,
                                            CFURLBookmarkResolutionOptions, CFURLRef relativeToURL,
                                            CFArrayRef resourcePropertiesToInclude, Boolean* isStale,
                                            CFErrorRef* error) {
    TV_COUNT_CALL();
    CFURLRef url = nullptr;
    bool stale = false;
    url = tv::reporting(error, url, [&] {
        if (!tv::allocatorCanAllocate(allocator)) return ENOMEM;
        const auto bytes = tv::bytesOf(bookmark, __func__);
        if (!bytes || !tv::isArrayOrNull(resourcePropertiesToInclude, __func__)) return EINVAL;
        int code = 0;
        const auto relativeTo = tv::optionalPath(relativeToURL, __func__, code);
        if (code) return code;
        tv::bookmarks::Resolved resolved;
        if (const int failure = tv::bookmarks::resolve(bytes->data, bytes->size, relativeTo, resolved))
            return failure;
        url = tv::urls::createFileURL(resolved.path, resolved.isDirectory);
        stale = resolved.stale;
        return 0;
    });
    if (url && isStale) *isStale = stale;
    return url;
}

CFDataRef CFURLCreateBookmarkDataFromFile(CFAllocatorRef allocator, CFURLRef fileURL, CFErrorRef* errorRef) {
    TV_COUNT_CALL();
    CFDataRef data = nullptr;
    return tv::reporting(errorRef, data, [&] {
        if (!tv::allocatorCanAllocate(allocator)) return ENOMEM;
        const auto path = tv::urls::absoluteFilePath(fileURL, __func__);
        if (!path) return EINVAL;
        std::string bytes;
        if (const int failure = tv::bookmarks::readAliasFile(*path, bytes)) return failure;
        data = tv::createData(allocator, bytes);
        return 0;
    });
}

Boolean CFURLWriteBookmarkDataToFile(CFDataRef bookmarkRef, CFURLRef fileURL, CFURLBookmarkFileCreationOptions,
                                     CFErrorRef* errorRef) {
    TV_COUNT_CALL();
    const int code = tv::guarded(ENOMEM, [&] {
        const auto bytes = tv::bytesOf(bookmarkRef, __func__);
        const auto path = tv::urls::absoluteFilePath(fileURL, __func__);
        if (!bytes || !path) return EINVAL;
        return tv::bookmarks::writeBookmarkFile(bytes->data, bytes->size, *path);
    });
    tv::urls::reportError(errorRef, code);
    return code == 0;
}

}  // extern "C"
