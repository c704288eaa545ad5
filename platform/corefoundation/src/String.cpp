// Strings: UTF-16 storage, creation from and conversion to encodings,
// comparison, constant strings and debug output.
#include "Encodings.h"
#include "StringImpl.h"
#include "StringSearch.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

// Casts through tv::asType against the string type ID. Callers treat a null result as "no string".
const __CFString* asString(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFString>(cf, tv::kStringTypeID, function);
}

// ---- Comparison -----------------------------------------------------------

int sign(int value) noexcept {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Passing true to u_strCompare orders by code point, not by UTF-16 unit. Surrogate pairs therefore
// sort after U+E000–U+FFFF. The result is narrowed to -1, 0 or 1.
int compareCodePoints(std::u16string_view a, std::u16string_view b) noexcept {
    return sign(u_strCompare(a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                             true));
}

// Runs of decimal digits compare by their value; everything else by code
// point.
int compareNumerically(std::u16string_view a, std::u16string_view b) noexcept {
    // u_charDigitValue gives -1 for anything that is not a decimal digit, so >= 0 marks a digit of
    // any script.
    auto digit = [](char16_t c) { return u_charDigitValue(c); };
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) >= 0 && digit(b[j]) >= 0) {
            size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei]) >= 0) ++ei;
            while (ej < b.size() && digit(b[ej]) >= 0) ++ej;
            // Drops leading zeros but keeps the run's last digit. "007" compares as "7" and "000"
            // as "0".
            size_t si = i, sj = j;  // skip leading zeros
            while (si + 1 < ei && digit(a[si]) == 0) ++si;
            while (sj + 1 < ej && digit(b[sj]) == 0) ++sj;
            // More significant digits means a larger number. "12" against "9" is 2 digits against
            // 1, so 1.
            if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
            // Runs of equal length are decided by their first differing digit: "123" against "129"
            // gives -1.
            for (; si < ei; ++si, ++sj) {
                if (digit(a[si]) != digit(b[sj])) return digit(a[si]) < digit(b[sj]) ? -1 : 1;
            }
            i = ei;
            j = ej;
            continue;
        }
        // U16_NEXT steps over a whole surrogate pair, so non-digits compare as full code points.
        size_t ni = i, nj = j;
        UChar32 ca, cb;
        U16_NEXT(a.data(), ni, a.size(), ca);
        U16_NEXT(b.data(), nj, b.size(), cb);
        if (ca != cb) return ca < cb ? -1 : 1;
        i = ni;
        j = nj;
    }
    // A text that runs out first sorts first: "file" against "file2" gives -1. Runs equal in
    // value, as in "a007" against "a7", leave the texts equal.
    if (i == a.size() && j == b.size()) return 0;
    return i == a.size() ? -1 : 1;
}

// Both sides are folded by foldForMatching for the options, then compared numerically or by code
// point. kCFCompareForcedOrdering breaks a tie with the unfolded texts, so texts that differ only
// in what folding removed still get an order. The -1, 0 and 1 results are CFComparisonResult's
// three values.
CFComparisonResult compareText(std::u16string_view a, std::u16string_view b, CFStringCompareFlags options) {
    const std::u16string left = tv::foldForMatching(a, options);
    const std::u16string right = tv::foldForMatching(b, options);
    int result = (options & kCFCompareNumerically) ? compareNumerically(left, right) : compareCodePoints(left, right);
    if (result == 0 && (options & kCFCompareForcedOrdering)) result = compareCodePoints(a, b);
    return result;
}

// A missing or non-string argument sorts below a string, and two of them are equal. The range cuts
// only the first string and is clamped to it: {5, 100} on 8 units becomes {5, 3}, and a negative
// location becomes 0.
CFComparisonResult compareStrings(CFStringRef s1, CFStringRef s2, std::optional<CFRange> range,
                                  CFStringCompareFlags options, const char* function) {
    const __CFString* a = asString(s1, function);
    const __CFString* b = asString(s2, function);
    if (!a || !b) {
        if (!a && !b) return kCFCompareEqualTo;
        return a ? kCFCompareGreaterThan : kCFCompareLessThan;
    }
    std::u16string_view left = a->text;
    if (range) {
        const CFIndex length = static_cast<CFIndex>(left.size());
        const CFIndex location = std::clamp<CFIndex>(range->location, 0, length);
        const CFIndex count = std::clamp<CFIndex>(range->length, 0, length - location);
        left = left.substr(static_cast<size_t>(location), static_cast<size_t>(count));
    }
    return compareText(left, b->text, options);
}

// ---- Constant strings -----------------------------------------------------

struct ConstantStrings {
    // Guards lookups and inserts into strings, which constantString does under one lock.
    std::mutex mutex;
    // Keyed by the C string's bytes. Entries are never removed, so each pointer handed out stays
    // valid.
    std::unordered_map<std::string, __CFString*> strings;
};

ConstantStrings& constantStrings() {
    // Never deleted, so no destructor runs at exit and the table outlives any static that still
    // uses it.
    static auto* table = new ConstantStrings;  // kept for the whole run
    return *table;
}

}  // namespace

namespace tv {

// Exact UTF-16 unit equality, with no folding. Strings equal here hash alike, since hash reads the
// same units.
bool strings::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    return reinterpret_cast<const __CFString*>(a)->text == reinterpret_cast<const __CFString*>(b)->text;
}

// Hashes the raw bytes of the units, two per unit.
CFHashCode strings::hash(const CFRuntimeBase* base) {
    const std::u16string_view text = reinterpret_cast<const __CFString*>(base)->text;
    return hashMemory(text.data(), text.size() * sizeof(char16_t));
}

std::u16string strings::describe(const CFRuntimeBase* base) {
    return u"{contents = \"" + std::u16string(reinterpret_cast<const __CFString*>(base)->text) + u"\"}";
}

void strings::finalize(CFRuntimeBase* base) {
    deleteObject<__CFString>(base);
}


// make_unique<char16_t[]> zero-fills, so the storage ends in a zero unit that the view leaves out.
// The view is taken before the move; moving the unique_ptr does not move the units.
void setOwnedText(__CFString* string, std::u16string_view text) {
    auto storage = std::make_unique<char16_t[]>(text.size() + 1);
    std::copy(text.begin(), text.end(), storage.get());
    string->text = std::u16string_view(storage.get(), text.size());
    string->owned = std::move(storage);
}

// Copies the units into a new object, so the caller's text need not outlive it.
CFStringRef createString(std::u16string_view text) {
    return makeString(text.size(), [&](char16_t* units) { copyUnits(units, text.data(), text.size()); });
}

CFStringRef stringFromBytes(CFStringEncoding encoding, const uint8_t* bytes, size_t size, bool externalRepresentation) {
    // Short text in the usual encodings is decoded straight into the string
    // object, where it is kept: one allocation in all (and that object given
    // back when the bytes are not valid).
    constexpr size_t kShort = 128;
    // Checks at compile time that 128 units fit inside the object, as the short paths below need.
    static_assert(keptInside(kShort));
    if (size <= kShort) {
        switch (encoding) {
            case kCFStringEncodingUTF8:
                if (externalRepresentation) {
                    // With an external representation, a leading UTF-8 mark is dropped before
                    // decoding.
                    const size_t mark = encodings::utf8MarkBytes(bytes, size);
                    bytes += mark;
                    size -= mark;
                }
                // Mostly ASCII: widened without entering the decoder's loop.
                return makeShortString(size, [&](char16_t* units) {
                    // widenASCII reports how many leading bytes were plain ASCII, and only the
                    // rest goes to utf8Into. For "hé" (3 bytes) that is 1, then 2 bytes decode to
                    // 1 unit, for 2 in all. A kNotDecoded from utf8Into is passed on unchanged.
                    const size_t ascii = encodings::widenASCII(bytes, size, units);
                    if (ascii == size) return size;
                    const size_t rest = encodings::utf8Into(bytes + ascii, size - ascii, units + ascii);
                    return rest == encodings::kNotDecoded ? rest : ascii + rest;
                });
            case kCFStringEncodingASCII:
                return makeShortString(size, [&](char16_t* units) {
                    // Any byte outside ASCII makes the whole text fail.
                    return encodings::widenASCII(bytes, size, units) == size ? size : encodings::kNotDecoded;
                });
            case kCFStringEncodingISOLatin1:
                return makeShortString(size, [&](char16_t* units) {
                    // Every Latin-1 byte maps to one unit, so this path cannot fail and gives
                    // exactly size units.
                    encodings::latin1Into(bytes, size, units);
                    return size;
                });
            default: break;
        }
    }
    // Other encodings, and texts over 128 bytes, go through the general decoder; null when it
    // cannot decode them.
    auto text = encodings::decode(encoding, bytes, size, externalRepresentation);
    return text ? adoptString(std::move(text->units), text->length) : nullptr;
}

// Takes ownership of units, and the view points straight into them with no copy.
CFStringRef adoptString(std::unique_ptr<char16_t[]> units, size_t length) {
    __CFString* s = newObject<__CFString>(kStringTypeID);
    s->text = std::u16string_view(units.get(), length);
    s->owned = std::move(units);
    return s;
}

// The view points into the string's own storage, so it is valid only while that string lives.
std::optional<std::u16string_view> stringText(CFTypeRef cf, const char* function) noexcept {
    const __CFString* s = asString(cf, function);
    if (!s) return std::nullopt;
    return s->text;
}

// Uses the callback's description when it returns a string, releasing it after copying the text.
// It falls back to the pointer printed as "<%p>" when there is no callback, when the callback
// returns null, or when its result is not a string.
std::u16string describeHeldValue(CFStringRef (*copyDescription)(const void*), const void* value) {
    if (copyDescription) {
        if (CFStringRef description = copyDescription(value)) {
            const auto text = stringText(description, "CFCopyDescription");
            std::u16string result = text ? std::u16string(*text) : std::u16string();
            release(description);
            if (text) return result;
        }
    }
    char address[32];
    std::snprintf(address, sizeof address, "<%p>", value);
    return ascii16(address);
}

// Passes 0 as the loss byte where utf8Lossy passes '?'; nullopt when the encoder reports failure.
std::optional<std::string> utf8(std::u16string_view text) {
    return encodings::encode(kCFStringEncodingUTF8, text, 0, false);
}

std::string utf8Lossy(std::u16string_view text) {
    // A failed encode becomes the empty string rather than nullopt.
    auto bytes = encodings::encode(kCFStringEncodingUTF8, text, '?', false);
    return bytes ? std::move(*bytes) : std::string();
}

std::optional<std::u16string> utf16(std::string_view bytes) {
    auto text = encodings::decode(kCFStringEncodingUTF8, reinterpret_cast<const uint8_t*>(bytes.data()),
                                  bytes.size(), false);
    if (!text) return std::nullopt;
    return std::u16string(text->view());
}

}  // namespace tv

namespace tv {

// Returns one shared object per distinct C string, the same pointer on every call. A null cStr is
// keyed as the empty text. Text that is not valid UTF-8 is widened one char per unit instead.
CFStringRef constantString(const char* cStr) noexcept {
    return tv::guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        const std::string key = cStr ? cStr : "";
        ConstantStrings& table = constantStrings();
        std::lock_guard lock(table.mutex);
        if (auto it = table.strings.find(key); it != table.strings.end()) return it->second;
        auto text = tv::utf16(key);
        // Built with the constant header rather than through newObject.
        std::unique_ptr<__CFString> s(new __CFString{tv::constantHeader(tv::kStringTypeID), {}, {}});
        setOwnedText(s.get(), text ? *text : std::u16string(key.begin(), key.end()));
        // Recorded before insertion. If the insert throws, forgetObject undoes the record and the
        // unique_ptr frees the object, so nothing half-made stays behind.
        tv::recordObject(&s->base);
        try {
            table.strings.emplace(key, s.get());
        } catch (...) {
            tv::forgetObject(&s->base);
            throw;
        }
        // Ownership passes to the table, which never frees it.
        return s.release();
    });
}

}  // namespace tv

extern "C" {

CFStringRef __CFStringMakeConstantString(const char* cStr) {
    TV_COUNT_CALL();
    return tv::constantString(cStr);
}

CFTypeID CFStringGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kStringTypeID;
}

// The length comes from strlen, so the text stops at the first zero byte. Null is returned for a
// null cStr or an allocator that cannot allocate.
CFStringRef CFStringCreateWithCString(CFAllocatorRef alloc, const char* cStr, CFStringEncoding encoding) {
    TV_COUNT_CALL();
    if (!cStr || !tv::allocatorCanAllocate(alloc)) return nullptr;
    return tv::guarded<CFStringRef>(nullptr, [&] {
        return tv::stringFromBytes(encoding, reinterpret_cast<const uint8_t*>(cStr), std::strlen(cStr), false);
    });
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef alloc, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
    TV_COUNT_CALL();
    // Rejects a negative count, and a null pointer with bytes claimed.
    if (numBytes < 0 || (!bytes && numBytes > 0) || !tv::allocatorCanAllocate(alloc)) return nullptr;
    return tv::guarded<CFStringRef>(nullptr, [&] {
        // Lets a null pointer with a count of zero decode as the empty text through a non-null
        // pointer.
        static const UInt8 kNoBytes = 0;
        return tv::stringFromBytes(encoding, bytes ? bytes : &kNoBytes, static_cast<size_t>(numBytes),
                                   isExternalRepresentation);
    });
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef alloc, const UniChar* chars, CFIndex numChars) {
    TV_COUNT_CALL();
    // Same checks as for bytes: a negative count, or null chars with a count above zero, gives
    // null.
    if (numChars < 0 || (!chars && numChars > 0) || !tv::allocatorCanAllocate(alloc)) return nullptr;
    return tv::guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
        return tv::makeString(static_cast<size_t>(numChars),
                              [&](char16_t* units) { tv::copyUnits(units, chars, static_cast<size_t>(numChars)); });
    });
}

CFStringRef CFStringCreateCopy(CFAllocatorRef alloc, CFStringRef theString) {
    TV_COUNT_CALL();
    const __CFString* s = asString(theString, __func__);
    if (!s || !tv::allocatorCanAllocate(alloc)) return nullptr;
    // An immutable string never changes, so it is its own copy; a mutable
    // one gets a copy that its later edits leave alone.
    if (!(s->base.flags & tv::kObjectMutable)) return static_cast<CFStringRef>(tv::retain(s));
    return tv::guarded<CFStringRef>(nullptr, [&] { return tv::createString(s->text); });
}

CFIndex CFStringGetLength(CFStringRef theString) {
    TV_COUNT_CALL();
    const __CFString* s = asString(theString, __func__);
    // 0 also for a non-string, so the caller cannot tell it from the empty string.
    return s ? static_cast<CFIndex>(s->text.size()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
    TV_COUNT_CALL();
    const __CFString* s = asString(theString, __func__);
    // Out of range, or not a string, gives 0, the same as a real U+0000.
    if (!s || idx < 0 || static_cast<size_t>(idx) >= s->text.size()) return 0;
    return s->text[static_cast<size_t>(idx)];
}

void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
    TV_COUNT_CALL();
    const __CFString* s = asString(theString, __func__);
    // A range that rangeWithin rejects leaves the buffer untouched.
    if (!s || !buffer || !tv::rangeWithin(range, static_cast<CFIndex>(s->text.size()))) return;
    if (range.length > 0) {
        std::memcpy(buffer, s->text.data() + range.location, static_cast<size_t>(range.length) * sizeof(UniChar));
    }
}

const UniChar* CFStringGetCharactersPtr(CFStringRef theString) {
    TV_COUNT_CALL();
    const __CFString* s = asString(theString, __func__);
    // A mutable string's storage moves when it is edited.
    if (!s || (s->base.flags & tv::kObjectMutable)) return nullptr;
    return reinterpret_cast<const UniChar*>(s->text.data());
}

const char* CFStringGetCStringPtr(CFStringRef, CFStringEncoding) {
    TV_COUNT_CALL();
    // Text is kept as UTF-16 only; callers fall back to CFStringGetCString.
    return nullptr;
}

Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    TV_COUNT_CALL();
    // Nothing is written when there is no room even for one byte.
    if (!buffer || bufferSize <= 0) return false;
    buffer[0] = '\0';
    const __CFString* s = asString(theString, __func__);
    if (!s) return false;
    const size_t size = static_cast<size_t>(bufferSize);
    // unitWidth gives how many zero bytes end text in this encoding; that many bytes are held back
    // from the conversion. With bufferSize 6 and a width of 1, at most 5 bytes are converted:
    // "hello" fits, but "hello!" is incomplete and gives false.
    const size_t terminator = tv::encodings::unitWidth(encoding);
    // Converted straight into the caller's buffer, the terminator's room
    // kept back.
    const Boolean converted = size >= terminator && tv::guarded<Boolean>(false, [&]() -> Boolean {
        auto r = tv::encodings::encodeInto(encoding, s->text, 0, false, reinterpret_cast<uint8_t*>(buffer),
                                           size - terminator);
        if (!r || !r->complete) return false;
        std::memset(buffer + r->byteCount, 0, terminator);
        return true;
    });
    // Bytes of a conversion that failed part way are no result: the buffer
    // then holds the empty text.
    if (!converted) std::memset(buffer, 0, std::min(size, terminator));
    return converted;
}

CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
    TV_COUNT_CALL();
    if (usedBufLen) *usedBufLen = 0;
    const __CFString* s = asString(theString, __func__);
    if (!s || !tv::rangeWithin(range, static_cast<CFIndex>(s->text.size()))) return 0;
    return tv::guarded<CFIndex>(0, [&]() -> CFIndex {
        const std::u16string_view text =
            s->text.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
        // With no buffer the capacity is unbounded, so the call only measures: usedBufLen then
        // gives the bytes needed. A negative maxBufLen counts as 0.
        const size_t capacity = buffer ? static_cast<size_t>(std::max<CFIndex>(maxBufLen, 0)) : SIZE_MAX;
        auto r = tv::encodings::encodeInto(encoding, text, lossByte, isExternalRepresentation, buffer, capacity);
        if (!r) return 0;
        if (usedBufLen) *usedBufLen = static_cast<CFIndex>(r->byteCount);
        // The result counts units of the range converted, not bytes.
        return static_cast<CFIndex>(r->unitsConverted);
    });
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    TV_COUNT_CALL();
    return tv::encodings::maximumSize(length, encoding);
}

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions) {
    TV_COUNT_CALL();
    // Also reports kCFCompareLessThan when the comparison throws.
    return tv::guarded<CFComparisonResult>(kCFCompareLessThan, [&] {
        return compareStrings(theString1, theString2, std::nullopt, compareOptions, "CFStringCompare");
    });
}

CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2, CFRange rangeToCompare,
                                              CFStringCompareFlags compareOptions) {
    TV_COUNT_CALL();
    return tv::guarded<CFComparisonResult>(kCFCompareLessThan, [&] {
        return compareStrings(theString1, theString2, rangeToCompare, compareOptions, "CFStringCompareWithOptions");
    });
}

Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding) {
    TV_COUNT_CALL();
    return tv::encodings::available(encoding);
}

const CFStringEncoding* CFStringGetListOfAvailableEncodings(void) {
    TV_COUNT_CALL();
    return tv::encodings::availableList();
}

CFStringRef CFStringConvertEncodingToIANACharSetName(CFStringEncoding encoding) {
    TV_COUNT_CALL();
    const tv::encodings::Encoding* e = tv::encodings::find(encoding);
    if (!e || !tv::encodings::available(encoding)) return nullptr;
    // Handed out from the constant table: each call for an encoding gives the same object.
    return tv::constantString(e->ianaName);
}

CFStringEncoding CFStringConvertIANACharSetNameToEncoding(CFStringRef theString) {
    TV_COUNT_CALL();
    auto text = tv::stringText(theString, __func__);
    if (!text) return kCFStringEncodingInvalidId;
    return tv::guarded<CFStringEncoding>(kCFStringEncodingInvalidId, [&]() -> CFStringEncoding {
        // Null, a failed UTF-8 conversion or an unknown name all give kCFStringEncodingInvalidId.
        auto name = tv::utf8(*text);
        return name ? tv::encodings::fromIANAName(*name) : kCFStringEncodingInvalidId;
    });
}

void CFShow(CFTypeRef obj) {
    TV_COUNT_CALL();
    tv::guarded<int>(0, [&] {
        std::string line;
        // A string prints its own text and anything else its describe output, both as lossy UTF-8.
        // One line with a newline goes to stderr.
        if (auto text = tv::stringText(obj, "CFShow")) {
            line = tv::utf8Lossy(*text);
        } else {
            line = tv::utf8Lossy(tv::describe(obj));
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        return 0;
    });
}

}  // extern "C"
