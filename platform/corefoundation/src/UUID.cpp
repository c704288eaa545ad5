// UUIDs over libuuid.
#include "StringImpl.h"

#include <CoreFoundation/CFUUID.h>

#include <uuid/uuid.h>

#include <cstring>
#include <string>
#include <string_view>

// The 16 raw bytes sit after the runtime header; equality, hashing and every text form are taken
// from them alone.
struct __CFUUID {
    tv::CFRuntimeBase base;
    uuid_t bytes;
};

namespace {

// The text form: 36 characters, hyphens at these places, a hexadecimal
// digit everywhere else.
constexpr size_t kTextLength = 36;

bool hyphenPlace(size_t i) noexcept {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

bool hexDigit(char16_t c) noexcept {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The text as ASCII when all of it is in the text form, else an empty
// string.
std::string textForm(std::u16string_view text) {
    if (text.size() != kTextLength) return {};
    std::string ascii(kTextLength, '\0');
    for (size_t i = 0; i < kTextLength; ++i) {
        const char16_t c = text[i];
        // Positions 8, 13, 18 and 23 must hold '-' and every other position a hexadecimal digit of
        // either case; one wrong unit rejects the whole text.
        if (hyphenPlace(i) ? c != u'-' : !hexDigit(c)) return {};
        // The narrowing cast keeps the character, since the unit was just found to be ASCII.
        ascii[i] = static_cast<char>(c);
    }
    return ascii;
}

const __CFUUID* asUUID(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFUUID>(cf, tv::kUUIDTypeID, function);
}

CFUUIDRef newUUID(const uuid_t bytes) {
    __CFUUID* uuid = tv::newObject<__CFUUID>(tv::kUUIDTypeID);
    uuid_copy(uuid->bytes, bytes);
    return uuid;
}

std::u16string upperText(const __CFUUID* uuid) {
    // One byte more than the text for the terminating NUL that uuid_unparse_upper writes.
    char text[kTextLength + 1];
    uuid_unparse_upper(uuid->bytes, text);
    return tv::ascii16(std::string_view(text, kTextLength));
}

}  // namespace

namespace tv {

bool uuids::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    // Two UUIDs are equal exactly when all 16 bytes match, so equal objects also get equal hashes
    // below.
    return uuid_compare(reinterpret_cast<const __CFUUID*>(a)->bytes, reinterpret_cast<const __CFUUID*>(b)->bytes) ==
           0;
}

CFHashCode uuids::hash(const CFRuntimeBase* object) {
    const auto* uuid = reinterpret_cast<const __CFUUID*>(object);
    return hashMemory(uuid->bytes, sizeof uuid->bytes);
}

std::u16string uuids::describe(const CFRuntimeBase* object) {
    // The description is the uppercase text form in braces.
    return u"{" + upperText(reinterpret_cast<const __CFUUID*>(object)) + u"}";
}

void uuids::finalize(CFRuntimeBase* object) {
    deleteObject<__CFUUID>(object);
}

}  // namespace tv

extern "C" {

CFTypeID CFUUIDGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kUUIDTypeID;
}

CFUUIDRef CFUUIDCreate(CFAllocatorRef alloc) {
    TV_COUNT_CALL();
    if (!tv::allocatorCanAllocate(alloc)) return nullptr;
    uuid_t bytes;
    // The bytes are drawn before any object exists, so a refused allocator costs no random bytes.
    uuid_generate_random(bytes);
    return tv::guarded<CFUUIDRef>(nullptr, [&] { return newUUID(bytes); });
}

CFUUIDRef CFUUIDCreateFromUUIDBytes(CFAllocatorRef alloc, CFUUIDBytes bytes) {
    TV_COUNT_CALL();
    if (!tv::allocatorCanAllocate(alloc)) return nullptr;
    // The two byte layouts have the same size, so the copy moves exactly 16 bytes each way.
    static_assert(sizeof(CFUUIDBytes) == sizeof(uuid_t));
    uuid_t raw;
    std::memcpy(raw, &bytes, sizeof raw);
    return tv::guarded<CFUUIDRef>(nullptr, [&] { return newUUID(raw); });
}

CFUUIDBytes CFUUIDGetUUIDBytes(CFUUIDRef uuid) {
    TV_COUNT_CALL();
    // All bytes stay zero when the argument is not a UUID.
    CFUUIDBytes bytes = {};
    if (const __CFUUID* u = asUUID(uuid, __func__)) std::memcpy(&bytes, u->bytes, sizeof bytes);
    return bytes;
}

CFStringRef CFUUIDCreateString(CFAllocatorRef alloc, CFUUIDRef uuid) {
    TV_COUNT_CALL();
    const __CFUUID* u = asUUID(uuid, __func__);
    if (!u || !tv::allocatorCanAllocate(alloc)) return nullptr;
    return tv::guarded<CFStringRef>(nullptr, [&] { return tv::createString(upperText(u)); });
}

CFUUIDRef CFUUIDCreateFromString(CFAllocatorRef alloc, CFStringRef uuidStr) {
    TV_COUNT_CALL();
    const auto text = tv::stringText(uuidStr, __func__);
    if (!text || !tv::allocatorCanAllocate(alloc)) return nullptr;
    return tv::guarded<CFUUIDRef>(nullptr, [&]() -> CFUUIDRef {
        const std::string ascii = textForm(*text);
        uuid_t bytes;
        // libuuid parses only text that textForm accepted; an empty result means the text was
        // rejected, and the call then makes no object.
        if (ascii.empty() || uuid_parse(ascii.c_str(), bytes) != 0) return nullptr;
        return newUUID(bytes);
    });
}

}  // extern "C"
