// Mutable strings: creation and the editing functions. Only a string made
// mutable is edited; every other string is left as it is (tv::editable).
// Each edit either completes or, when memory runs out, changes nothing.
#include "StringImpl.h"

#include <CoreFoundation/CFLocale.h>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace {

// A larger maximum length than this is taken as a hint for this much room.
constexpr size_t kMostRoomFromHint = size_t(1) << 16;

__CFString* editableString(CFMutableStringRef string, const char* function) noexcept {
    return tv::editable<__CFString>(string, tv::kStringTypeID, function);
}

CFMutableStringRef createMutable(std::u16string_view text, CFIndex maxLength) {
    const size_t room = std::max(text.size(), std::min(static_cast<size_t>(maxLength), kMostRoomFromHint));
    auto storage = std::make_unique<char16_t[]>(room + 1);
    std::copy(text.begin(), text.end(), storage.get());
    __CFString* s = tv::newObject<__CFString>(tv::kStringTypeID, tv::Mutability::Mutable);
    s->text = std::u16string_view(storage.get(), text.size());
    s->owned = std::move(storage);
    s->capacity = room;
    return s;
}

// Replaces `count` units at `at` (a range inside the text) with `with`,
// which may be part of the string's own text. Throws std::bad_alloc, and
// then the string is unchanged.
void replaceText(__CFString* s, size_t at, size_t count, std::u16string_view with) {
    std::u16string ownText;
    const char16_t* storage = s->owned.get();
    if (!with.empty() && std::less_equal<>()(storage, with.data()) &&
        std::less<>()(with.data(), storage + s->capacity + 1)) {
        ownText.assign(with);
        with = ownText;
    }
    const size_t size = s->text.size();
    const size_t tail = size - at - count;
    const size_t newSize = size - count + with.size();
    char16_t* units = s->owned.get();
    if (newSize <= s->capacity) {
        std::memmove(units + at + with.size(), units + at + count, tail * sizeof(char16_t));
        std::copy(with.begin(), with.end(), units + at);
    } else {
        const size_t room = std::max(newSize, s->capacity + s->capacity / 2);
        auto grown = std::make_unique<char16_t[]>(room + 1);
        std::copy(units, units + at, grown.get());
        std::copy(with.begin(), with.end(), grown.get() + at);
        std::copy(units + at + count, units + size, grown.get() + at + with.size());
        s->owned = std::move(grown);
        s->capacity = room;
        units = s->owned.get();
    }
    units[newSize] = u'\0';
    s->text = std::u16string_view(units, newSize);
}

// Runs an edit; running out of memory leaves the string as it was.
template <class Edit>
void edit(Edit&& change) noexcept {
    tv::guarded<bool>(false, [&] {
        change();
        return true;
    });
}

// The whole text replaced by what an ICU function writes from it:
//   int32_t convert(UChar* dest, int32_t capacity, UErrorCode* status)
// Nothing changes when ICU reports an error or the text is too long for it.
template <class Convert>
void replaceWithConversion(__CFString* s, Convert&& convert) {
    if (s->text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t needed = convert(nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return;
    std::u16string converted(static_cast<size_t>(needed), u'\0');
    status = U_ZERO_ERROR;
    convert(reinterpret_cast<UChar*>(converted.data()), needed, &status);
    if (U_FAILURE(status)) return;
    replaceText(s, 0, s->text.size(), converted);
}

const UNormalizer2* normalizer(CFStringNormalizationForm form) noexcept {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* instance = nullptr;
    switch (form) {
        case kCFStringNormalizationFormD: instance = unorm2_getNFDInstance(&status); break;
        case kCFStringNormalizationFormKD: instance = unorm2_getNFKDInstance(&status); break;
        case kCFStringNormalizationFormC: instance = unorm2_getNFCInstance(&status); break;
        case kCFStringNormalizationFormKC: instance = unorm2_getNFKCInstance(&status); break;
        default: return nullptr;
    }
    return U_SUCCESS(status) ? instance : nullptr;
}

// Whether case mapping with the locale is locale-neutral: NULL and the
// system locale (the only locale there is) are.
bool neutralLocale(CFLocaleRef locale, const char* function) noexcept {
    return !locale || tv::header(locale, function)->typeID == tv::kLocaleTypeID;
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

void mapCase(CFMutableStringRef theString, CFLocaleRef locale, CaseMapping mapping, const char* function) noexcept {
    __CFString* s = editableString(theString, function);
    if (!s || !neutralLocale(locale, function)) return;
    edit([&] {
        replaceWithConversion(s, [&](UChar* dest, int32_t capacity, UErrorCode* status) {
            // "" is ICU's root locale: no language's special rules (a
            // Turkish default locale would map 'i' to a dotted capital).
            return mapping(dest, capacity, reinterpret_cast<const UChar*>(s->text.data()),
                           static_cast<int32_t>(s->text.size()), "", status);
        });
    });
}

bool isWhitespace(char16_t unit) noexcept {
    return u_isUWhiteSpace(unit);
}

}  // namespace

extern "C" {

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef alloc, CFIndex maxLength) {
    TV_COUNT_CALL();
    if (maxLength < 0 || !tv::allocatorCanAllocate(alloc)) return nullptr;
    return tv::guarded<CFMutableStringRef>(nullptr, [&] { return createMutable({}, maxLength); });
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef alloc, CFIndex maxLength, CFStringRef theString) {
    TV_COUNT_CALL();
    const auto text = tv::stringText(theString, __func__);
    if (!text || maxLength < 0 || !tv::allocatorCanAllocate(alloc)) return nullptr;
    return tv::guarded<CFMutableStringRef>(nullptr, [&] { return createMutable(*text, maxLength); });
}

void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
    TV_COUNT_CALL();
    __CFString* s = editableString(theString, __func__);
    const auto appended = tv::stringText(appendedString, __func__);
    if (!s || !appended) return;
    edit([&] { replaceText(s, s->text.size(), 0, *appended); });
}

void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr) {
    TV_COUNT_CALL();
    __CFString* s = editableString(str, __func__);
    const auto inserted = tv::stringText(insertedStr, __func__);
    if (!s || !inserted || idx < 0 || static_cast<size_t>(idx) > s->text.size()) return;
    edit([&] { replaceText(s, static_cast<size_t>(idx), 0, *inserted); });
}

void CFStringTrim(CFMutableStringRef theString, CFStringRef trimString) {
    TV_COUNT_CALL();
    __CFString* s = editableString(theString, __func__);
    const auto trimText = tv::stringText(trimString, __func__);
    if (!s || !trimText || trimText->empty()) return;
    edit([&] {
        // A copy: the string may be its own trim string.
        const std::u16string trim(*trimText);
        const std::u16string_view text = s->text;
        size_t start = 0;
        while (text.size() - start >= trim.size() && text.compare(start, trim.size(), trim) == 0) {
            start += trim.size();
        }
        size_t end = text.size();
        while (end - start >= trim.size() && text.compare(end - trim.size(), trim.size(), trim) == 0) {
            end -= trim.size();
        }
        replaceText(s, end, text.size() - end, {});
        replaceText(s, 0, start, {});
    });
}

void CFStringTrimWhitespace(CFMutableStringRef theString) {
    TV_COUNT_CALL();
    __CFString* s = editableString(theString, __func__);
    if (!s) return;
    const std::u16string_view text = s->text;
    size_t start = 0;
    while (start < text.size() && isWhitespace(text[start])) ++start;
    size_t end = text.size();
    while (end > start && isWhitespace(text[end - 1])) --end;
    // Only removals: nothing is allocated.
    edit([&] {
        replaceText(s, end, text.size() - end, {});
        replaceText(s, 0, start, {});
    });
}

void CFStringNormalize(CFMutableStringRef theString, CFStringNormalizationForm theForm) {
    TV_COUNT_CALL();
    __CFString* s = editableString(theString, __func__);
    const UNormalizer2* form = normalizer(theForm);
    if (!s || !form) return;
    edit([&] {
        replaceWithConversion(s, [&](UChar* dest, int32_t capacity, UErrorCode* status) {
            return unorm2_normalize(form, reinterpret_cast<const UChar*>(s->text.data()),
                                    static_cast<int32_t>(s->text.size()), dest, capacity, status);
        });
    });
}

void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef locale) {
    TV_COUNT_CALL();
    mapCase(theString, locale, u_strToLower, __func__);
}

void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef locale) {
    TV_COUNT_CALL();
    mapCase(theString, locale, u_strToUpper, __func__);
}

}  // extern "C"
