// The resource properties of the item a file URL names, as objects.
#include "ResourceProperties.h"
#include "StringImpl.h"
#include "URLImpl.h"

#include <CoreFoundation/CoreFoundation.h>

#include <cerrno>
#include <new>

namespace tv {

namespace {

// Out of memory when a function that only fails for want of memory made
// nothing.
CFTypeRef made(CFTypeRef object) {
    if (!object) throw std::bad_alloc();
    return object;
}

// The object of a property's value, owned by the caller; nullptr for no
// value (also for a name that is no UTF-8). Throws std::bad_alloc.
CFTypeRef createValue(const resources::Value& value) {
    using Kind = resources::Value::Kind;
    switch (value.kind) {
        case Kind::None: return nullptr;
        case Kind::Boolean: return value.boolean ? kCFBooleanTrue : kCFBooleanFalse;
        case Kind::Integer: {
            const SInt64 integer = value.integer;
            return made(CFNumberCreate(nullptr, kCFNumberSInt64Type, &integer));
        }
        case Kind::Date: return made(CFDateCreate(nullptr, value.date));
        case Kind::Text: {
            const auto text = utf16(value.text);
            return text ? createString(*text) : nullptr;
        }
        case Kind::Folder: return urls::createFileURL(value.text, true);
    }
    return nullptr;
}

}  // namespace

void urls::reportError(CFErrorRef* error, int code) noexcept {
    if (!error) return;
    *error = code == 0 ? nullptr : CFErrorCreate(nullptr, kCFErrorDomainPOSIX, code, nullptr);
}

}  // namespace tv

extern "C" {

Boolean CFURLCopyResourcePropertyForKey(CFURLRef url, CFStringRef key, void* propertyValueTypeRefPtr,
                                        CFErrorRef* error) {
    TV_COUNT_CALL();
    auto* value = static_cast<CFTypeRef*>(propertyValueTypeRefPtr);
    if (value) *value = nullptr;
    const auto fail = [&](int code) {
        tv::urls::reportError(error, code);
        return false;
    };
    if (!value || !tv::stringText(key, __func__)) return fail(EINVAL);
    const int code = tv::guarded(ENOMEM, [&] {
        const auto path = tv::urls::absoluteFilePath(url, __func__);
        if (!path) return EINVAL;
        const auto which = tv::resources::keyOf(key);
        if (!which) return 0;
        tv::resources::Value property;
        if (const int failure = tv::resources::read(*path, *which, property)) return failure;
        *value = tv::createValue(property);
        return 0;
    });
    if (code != 0) return fail(code);
    tv::urls::reportError(error, 0);
    return true;
}

}  // extern "C"
