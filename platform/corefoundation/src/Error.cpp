// Errors: a domain, a code and information for the user.
#include "DictionaryImpl.h"
#include "StringImpl.h"

#include <CoreFoundation/CFError.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The error object behind a CFErrorRef: the runtime header, then the domain, the code and the
// user-information pairs; newError retains what goes in and tv::errors::finalize releases it.
struct __CFError {
    tv::CFRuntimeBase base;
    CFStringRef domain;  // retained
    // Compared in tv::errors::equal and mixed into the hash by XOR; no range is enforced, and
    // negative codes are kept as given.
    CFIndex code;
    // The information for the user: keys with their values, each retained.
    std::vector<std::pair<CFTypeRef, CFTypeRef>> userInfo;
};

namespace {

// Callers treat a null result as "not an error" and answer with nullptr or 0.
const __CFError* asError(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFError>(cf, tv::kErrorTypeID, function);
}

// The value under `key` in the information for the user, or nullptr.
CFTypeRef userInfoValue(const __CFError* error, CFTypeRef key) noexcept {
    // A linear scan with tv::equal that returns the first match, so cost grows with the number of
    // pairs; the creators keep keys distinct.
    for (const auto& [k, v] : error->userInfo) {
        if (tv::equal(k, key)) return v;
    }
    return nullptr;
}

// The text of the string under `key`; nullopt when there is no string.
std::optional<std::u16string_view> userInfoText(const __CFError* error, CFStringRef key, const char* function) {
    return tv::stringText(userInfoValue(error, key), function);
}

// Makes a new error, retaining the domain and the keys and values.
__CFError* newError(CFStringRef domain, CFIndex code, std::vector<std::pair<CFTypeRef, CFTypeRef>> userInfo) {
    __CFError* error = tv::newObject<__CFError>(tv::kErrorTypeID);
    error->domain = static_cast<CFStringRef>(tv::retain(domain));
    error->code = code;
    // Each key and value is retained exactly once here, matching the single release of each in
    // finalize; the vector itself is then moved in, not copied.
    for (const auto& [key, value] : userInfo) {
        tv::retain(key);
        tv::retain(value);
    }
    error->userInfo = std::move(userInfo);
    return error;
}

// The opening of every description that CFErrorCopyDescription builds itself.
constexpr std::u16string_view kCouldNotComplete = u"The operation couldn\u2019t be completed.";

}  // namespace

// The two localized keys are the ones CFErrorCopyDescription looks up.
TV_CONSTANT_STRING(kCFErrorDomainPOSIX, "NSPOSIXErrorDomain");
TV_CONSTANT_STRING(kCFErrorDomainOSStatus, "NSOSStatusErrorDomain");
TV_CONSTANT_STRING(kCFErrorDomainCocoa, "NSCocoaErrorDomain");
TV_CONSTANT_STRING(kCFErrorLocalizedDescriptionKey, "NSLocalizedDescription");
TV_CONSTANT_STRING(kCFErrorLocalizedFailureReasonKey, "NSLocalizedFailureReason");

namespace tv {

// Order of the pairs does not matter: with distinct keys, the size check plus finding each of a's
// keys in b with an equal value means both hold the same pairs, e.g. {A:1, B:2} equals {B:2, A:1}.
bool errors::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    const auto* ea = reinterpret_cast<const __CFError*>(a);
    const auto* eb = reinterpret_cast<const __CFError*>(b);
    if (ea->code != eb->code || !tv::equal(ea->domain, eb->domain)) return false;
    if (ea->userInfo.size() != eb->userInfo.size()) return false;
    for (const auto& [key, value] : ea->userInfo) {
        const CFTypeRef other = userInfoValue(eb, key);
        if (!other || !tv::equal(value, other)) return false;
    }
    return true;
}

CFHashCode errors::hash(const CFRuntimeBase* object) {
    const auto* error = reinterpret_cast<const __CFError*>(object);
    // The user information is left out, so errors that equal() accepts, which share domain and
    // code, always hash alike.
    return tv::hash(error->domain) ^ static_cast<CFHashCode>(error->code);
}

std::u16string errors::describe(const CFRuntimeBase* object) {
    const auto* error = reinterpret_cast<const __CFError*>(object);
    // For example, the POSIX domain with code 2 gives "{domain = NSPOSIXErrorDomain, code = 2}"; a
    // domain without text shows as empty.
    const auto domain = stringText(error->domain, "CFCopyDescription");
    return u"{domain = " + std::u16string(domain.value_or(u"")) + u", code = " +
           ascii16(std::to_string(error->code)) + u"}";
}

void errors::finalize(CFRuntimeBase* object) {
    auto* error = reinterpret_cast<__CFError*>(object);
    release(error->domain);
    for (const auto& [key, value] : error->userInfo) {
        release(key);
        release(value);
    }
    deleteObject<__CFError>(object);
}

}  // namespace tv

extern "C" {

CFTypeID CFErrorGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kErrorTypeID;
}

CFErrorRef CFErrorCreate(CFAllocatorRef allocator, CFErrorDomain domain, CFIndex code, CFDictionaryRef userInfo) {
    TV_COUNT_CALL();
    // The domain must have string text; a null userInfo means no pairs, but a non-null userInfo
    // that is not a dictionary makes creation fail.
    if (!tv::stringText(domain, __func__) || !tv::allocatorCanAllocate(allocator)) return nullptr;
    const __CFDictionary* info = tv::asType<__CFDictionary>(userInfo, tv::kDictionaryTypeID, __func__);
    if (userInfo && !info) return nullptr;
    // The pairs are collected inside tv::guarded, with nullptr as the result to fall back on.
    return tv::guarded<CFErrorRef>(nullptr, [&]() -> CFErrorRef {
        // The pairs as they are now: later changes of the dictionary do not
        // reach the error.
        std::vector<std::pair<CFTypeRef, CFTypeRef>> pairs;
        bool objects = true;
        if (info) {
            pairs.reserve(info->table.count());
            info->table.forEach([&](const void* key, const void* value) {
                // A single key or value that is not an object fails the whole creation; nothing
                // has been retained yet, so returning nullptr leaves no counts behind.
                objects = objects && tv::isObject(key) && tv::isObject(value);
                pairs.emplace_back(key, value);
            });
        }
        if (!objects) return nullptr;
        return newError(domain, code, std::move(pairs));
    });
}

CFErrorRef CFErrorCreateWithUserInfoKeysAndValues(CFAllocatorRef allocator, CFErrorDomain domain, CFIndex code,
                                                  const void* const* userInfoKeys,
                                                  const void* const* userInfoValues, CFIndex numUserInfoValues) {
    TV_COUNT_CALL();
    if (!tv::stringText(domain, __func__) || !tv::allocatorCanAllocate(allocator)) return nullptr;
    // A zero count accepts null arrays; any positive count needs both.
    if (numUserInfoValues < 0) return nullptr;
    if (numUserInfoValues > 0 && (!userInfoKeys || !userInfoValues)) return nullptr;
    for (CFIndex i = 0; i < numUserInfoValues; ++i) {
        // A null key or value fails the whole creation before anything is allocated.
        if (!userInfoKeys[i] || !userInfoValues[i]) return nullptr;
        // Ends the process for a pointer that is not an object.
        tv::header(userInfoKeys[i], __func__);
        tv::header(userInfoValues[i], __func__);
    }
    return tv::guarded<CFErrorRef>(nullptr, [&] {
        std::vector<std::pair<CFTypeRef, CFTypeRef>> userInfo;
        // A repeated key keeps its first position but takes the later value: keys [A, B, A] with
        // values [1, 2, 3] give [(A, 3), (B, 2)]; the search makes this quadratic in the count.
        for (CFIndex i = 0; i < numUserInfoValues; ++i) {
            auto same = [&](const auto& entry) { return tv::equal(entry.first, userInfoKeys[i]); };
            if (auto it = std::find_if(userInfo.begin(), userInfo.end(), same); it != userInfo.end()) {
                it->second = userInfoValues[i];
            } else {
                userInfo.emplace_back(userInfoKeys[i], userInfoValues[i]);
            }
        }
        return newError(domain, code, std::move(userInfo));
    });
}

CFErrorDomain CFErrorGetDomain(CFErrorRef err) {
    TV_COUNT_CALL();
    const __CFError* error = asError(err, __func__);
    return error ? error->domain : nullptr;
}

CFIndex CFErrorGetCode(CFErrorRef err) {
    TV_COUNT_CALL();
    const __CFError* error = asError(err, __func__);
    return error ? error->code : 0;
}

CFStringRef CFErrorCopyDescription(CFErrorRef err) {
    TV_COUNT_CALL();
    const __CFError* error = asError(err, __func__);
    if (!error) return nullptr;
    // Kept outside the lambda, where __func__ would name the lambda's call operator rather than
    // this function.
    const char* const function = __func__;
    // A localized description is returned as it is only when it has string text, and it is
    // retained because the caller of a Copy function owns the result.
    if (const CFTypeRef given = userInfoValue(error, kCFErrorLocalizedDescriptionKey);
        given && tv::stringText(given, __func__)) {
        return static_cast<CFStringRef>(tv::retain(given));
    }
    return tv::guarded<CFStringRef>(nullptr, [&] {
        std::u16string text(kCouldNotComplete);
        const auto reason = userInfoText(error, kCFErrorLocalizedFailureReasonKey, function);
        // With reason "Disk full." the text becomes "The operation couldn’t be completed. Disk
        // full."; with no reason or an empty one it becomes "The operation couldn’t be completed.
        // (NSPOSIXErrorDomain error 2.)".
        if (reason && !reason->empty()) {
            text += u" ";
            text += *reason;
        } else {
            text += u" (";
            // Dereferenced without a check because both creators refuse a domain that has no
            // string text.
            text += *tv::stringText(error->domain, function);
            text += u" error " + tv::ascii16(std::to_string(error->code)) + u".)";
        }
        return tv::createString(text);
    });
}

}  // extern "C"
