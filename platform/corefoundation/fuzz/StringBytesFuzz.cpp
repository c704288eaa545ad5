// Fuzz target: bytes from outside in any available encoding. Creation either
// fails or gives a string that converts to UTF-8 within the maximum size
// and, for the Unicode encodings, back to the same text. The string is then
// searched with every combination of the search options, for a part of
// itself and for that part in upper case, in the whole string and in a part
// of it: every range found lies inside the range searched, and a part of
// the string is found literally. Every match listed at once begins with the
// one found alone, and the matches follow each other in the direction of
// the search without overlapping. A mutable copy is normalized into each
// form (normalizing again changes nothing) and mapped to upper and lower
// case, and searched again. UTF-8 is read by the library's own decoder:
// ICU's, which refuses the same ill-formed bytes, is its reference.
#include <CoreFoundation/CoreFoundation.h>

#include <unicode/ustring.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr CFStringCompareFlags kSearchOptions[] = {kCFCompareCaseInsensitive, kCFCompareBackwards,
                                                   kCFCompareAnchored, kCFCompareNonliteral,
                                                   kCFCompareDiacriticInsensitive};
constexpr CFStringCompareFlags kIgnoredByFind =
    kCFCompareNumerically | kCFCompareLocalized | kCFCompareWidthInsensitive | kCFCompareForcedOrdering;

bool isUnicode(CFStringEncoding e) {
    return e == kCFStringEncodingUTF8 || e == kCFStringEncodingUTF16 || e == kCFStringEncodingUTF16BE ||
           e == kCFStringEncodingUTF16LE || e == kCFStringEncodingUTF32 || e == kCFStringEncodingUTF32BE ||
           e == kCFStringEncodingUTF32LE;
}

void check(bool condition) {
    if (!condition) std::abort();
}

// A number taken from the input, so that each input picks its own parts.
size_t pick(const uint8_t* data, size_t size, size_t salt) {
    size_t value = salt * 0x9E3779B9u;
    for (size_t i = 0; i < size && i < 16; ++i) value = value * 131 + data[(i * 7 + salt) % size];
    return value;
}

bool inside(CFRange found, CFRange range) {
    return found.length > 0 && found.location >= range.location &&
           found.location + found.length <= range.location + range.length;
}

// Searches `s` for `target` in `range` with every combination of the
// options; every match must lie inside the range.
void searchEveryWay(CFStringRef s, CFStringRef target, CFRange range) {
    const unsigned combinations = 1u << (sizeof kSearchOptions / sizeof kSearchOptions[0]);
    for (unsigned bits = 0; bits < combinations; ++bits) {
        CFStringCompareFlags options = (bits & 1) ? kIgnoredByFind : 0;
        for (size_t k = 0; k < sizeof kSearchOptions / sizeof kSearchOptions[0]; ++k) {
            if (bits & (1u << k)) options |= kSearchOptions[k];
        }
        CFRange found = {-1, -1};
        const bool any = CFStringFindWithOptions(s, target, range, options, &found);
        if (any) check(inside(found, range));

        CFArrayRef all = CFStringCreateArrayWithFindResults(nullptr, s, target, range, options);
        check((all != nullptr) == any);
        if (!all) continue;
        const CFIndex count = CFArrayGetCount(all);
        check(count >= 1 && (count == 1 || !(options & kCFCompareAnchored)));
        const auto* first = static_cast<const CFRange*>(CFArrayGetValueAtIndex(all, 0));
        check(first->location == found.location && first->length == found.length);
        for (CFIndex i = 1; i < count; ++i) {
            const auto* before = static_cast<const CFRange*>(CFArrayGetValueAtIndex(all, i - 1));
            const auto* match = static_cast<const CFRange*>(CFArrayGetValueAtIndex(all, i));
            check(inside(*match, range));
            if (options & kCFCompareBackwards) {
                check(match->location + match->length <= before->location);
            } else {
                check(before->location + before->length <= match->location);
            }
        }
        CFRelease(all);
    }
}

// A part of the string: `length` units from `location`, or NULL.
CFStringRef part(CFStringRef s, CFIndex location, CFIndex length) {
    std::vector<UniChar> units(static_cast<size_t>(length) + 1);
    CFStringGetCharacters(s, CFRangeMake(location, length), units.data());
    return CFStringCreateWithCharacters(nullptr, units.data(), length);
}

void searchAndEdit(CFStringRef s, const uint8_t* data, size_t size) {
    const CFIndex length = CFStringGetLength(s);
    if (length == 0) return;
    const CFIndex at = static_cast<CFIndex>(pick(data, size, 1) % static_cast<size_t>(length));
    const CFIndex partLength = 1 + static_cast<CFIndex>(pick(data, size, 2) % 8);
    const CFIndex count = partLength < length - at ? partLength : length - at;
    CFStringRef target = part(s, at, count);
    check(target != nullptr);
    const CFRange all = CFRangeMake(0, length);
    const CFIndex from = static_cast<CFIndex>(pick(data, size, 3) % static_cast<size_t>(length + 1));
    const CFRange some = CFRangeMake(from, static_cast<CFIndex>(pick(data, size, 4) % static_cast<size_t>(length - from + 1)));

    // Literally, a part of the string is found, first at or before it and
    // last at or after it.
    CFRange found = {-1, -1};
    check(CFStringFindWithOptions(s, target, all, 0, &found) && found.location <= at && found.length == count);
    check(CFStringFindWithOptions(s, target, all, kCFCompareBackwards, &found) && found.location >= at &&
          found.length == count);

    CFMutableStringRef upper = CFStringCreateMutableCopy(nullptr, 0, target);
    check(upper != nullptr);
    CFStringUppercase(upper, nullptr);
    for (CFStringRef what : {target, static_cast<CFStringRef>(upper)}) {
        searchEveryWay(s, what, all);
        searchEveryWay(s, what, some);
    }

    CFMutableStringRef edited = CFStringCreateMutableCopy(nullptr, 0, s);
    check(edited != nullptr);
    for (CFStringNormalizationForm form : {kCFStringNormalizationFormD, kCFStringNormalizationFormKD,
                                           kCFStringNormalizationFormC, kCFStringNormalizationFormKC}) {
        CFStringRef before = CFStringCreateCopy(nullptr, edited);
        CFStringNormalize(edited, form);
        CFStringRef once = CFStringCreateCopy(nullptr, edited);
        CFStringNormalize(edited, form);
        check(CFEqual(once, edited));
        if (form == kCFStringNormalizationFormD || form == kCFStringNormalizationFormC) {
            check(CFStringCompare(before, edited, kCFCompareNonliteral) == kCFCompareEqualTo);
        }
        CFRelease(once);
        CFRelease(before);
    }
    CFStringUppercase(edited, CFLocaleGetSystem());
    CFStringLowercase(edited, nullptr);
    const CFIndex editedLength = CFStringGetLength(edited);
    searchEveryWay(edited, upper, CFRangeMake(0, editedLength));
    CFStringTrimWhitespace(edited);
    CFStringTrim(edited, target);
    check(CFStringGetLength(edited) <= editedLength);

    CFRelease(edited);
    CFRelease(upper);
    CFRelease(target);
}

// The string made of UTF-8 bytes (or NULL) is what ICU makes of them.
void checkAgainstICU(CFStringRef s, const uint8_t* bytes, size_t size, bool external) {
    if (external && size >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        bytes += 3;
        size -= 3;
    }
    std::vector<UChar> units(size + 1);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = 0;
    u_strFromUTF8(units.data(), static_cast<int32_t>(units.size()), &written, reinterpret_cast<const char*>(bytes),
                  static_cast<int32_t>(size), &status);
    check((s != nullptr) == static_cast<bool>(U_SUCCESS(status)));
    if (!s) return;
    check(CFStringGetLength(s) == written);
    std::vector<UniChar> made(static_cast<size_t>(written) + 1);
    CFStringGetCharacters(s, CFRangeMake(0, written), made.data());
    for (int32_t i = 0; i < written; ++i) check(made[static_cast<size_t>(i)] == units[static_cast<size_t>(i)]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t count = 0;
    const CFStringEncoding* list = CFStringGetListOfAvailableEncodings();
    while (list[count] != kCFStringEncodingInvalidId) ++count;
    const CFStringEncoding encoding = list[data[0] % count];
    const bool external = data[1] & 1;

    CFStringRef s = CFStringCreateWithBytes(nullptr, data + 2, static_cast<CFIndex>(size - 2), encoding, external);
    if (encoding == kCFStringEncodingUTF8) checkAgainstICU(s, data + 2, size - 2, external);
    if (!s) return 0;
    const CFIndex length = CFStringGetLength(s);
    const CFIndex maximum = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8);
    check(maximum >= 0);
    std::vector<char> utf8(static_cast<size_t>(maximum) + 1);
    check(CFStringGetCString(s, utf8.data(), maximum + 1, kCFStringEncodingUTF8));

    if (isUnicode(encoding)) {
        CFIndex used = 0;
        check(CFStringGetBytes(s, CFRangeMake(0, length), encoding, 0, external, nullptr, 0, &used) == length);
        std::vector<UInt8> bytes(static_cast<size_t>(used) + 1);
        CFStringGetBytes(s, CFRangeMake(0, length), encoding, 0, external, bytes.data(), used, &used);
        CFStringRef back = CFStringCreateWithBytes(nullptr, bytes.data(), used, encoding, external);
        check(back && CFEqual(back, s));
        CFRelease(back);
    }
    searchAndEdit(s, data, size);
    CFRelease(s);
    return 0;
}
