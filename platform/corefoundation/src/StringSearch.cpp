// Folding of text for comparison and search, the search itself,
// CFStringFindWithOptions and CFStringCreateArrayWithFindResults.
#include "StringSearch.h"

#include "ArrayImpl.h"
#include "StringImpl.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>

namespace tv {

namespace {

// Folds text segment by segment. A segment is one code point, or with
// decomposition a code point and what follows it up to the next character
// that has a normalization boundary before it: such runs normalize apart
// from each other, so folding them one by one gives the fold of the whole.
class Folding {
public:
    // Decomposition is on for kCFCompareNonliteral and also for kCFCompareDiacriticInsensitive,
    // since marks can only be dropped once they are split from their base letters. If the NFD
    // instance cannot be had, nfd_ stays null: segments are then single code points and nothing is
    // decomposed, though asciiRunEnd still holds back its last unit because decompose_ stays set.
    explicit Folding(CFStringCompareFlags options)
        : caseless_(options & kCFCompareCaseInsensitive),
          withoutMarks_(options & kCFCompareDiacriticInsensitive),
          decompose_(options & (kCFCompareNonliteral | kCFCompareDiacriticInsensitive)) {
        if (decompose_) {
            UErrorCode status = U_ZERO_ERROR;
            nfd_ = unorm2_getNFDInstance(&status);
            if (U_FAILURE(status)) nfd_ = nullptr;
        }
    }

    // The end of the run of ASCII units from `at` that are segments of
    // their own (nothing below U+0300 joins the character before it): the
    // common case, folded unit by unit without a lookup.
    size_t asciiRunEnd(std::u16string_view text, size_t at) const noexcept {
        size_t end = at;
        while (end < text.size() && text[end] < 0x80) ++end;
        // With decomposition, a unit at or above U+0300 after the run may be a mark that joins the
        // last ASCII letter, so that letter is left to segmentEnd. Example: for "ae" then U+0301
        // the run is just "a"; from "e" then U+0301 the run is empty and the caller takes the
        // segment path.
        if (decompose_ && end > at && end < text.size() && text[end] >= 0x300) --end;
        return end;
    }

    // Appends the fold of such a run.
    void appendAsciiRun(std::u16string_view run, std::u16string& out) const {
        const size_t start = out.size();
        out.resize(start + run.size());
        char16_t* folded = out.data() + start;
        // Only A-Z change here; no ASCII unit decomposes or is a non-spacing mark, so the other
        // options have nothing to do in such a run.
        for (char16_t c : run) *folded++ = caseless_ && c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    }

    // The end of the segment that begins at `from`.
    size_t segmentEnd(std::u16string_view text, size_t from) const noexcept {
        size_t end = from;
        UChar32 c;
        // The first code point always belongs to the segment (a surrogate pair counts as one, an
        // unpaired surrogate as one unit), so the caller's loop always advances.
        U16_NEXT(text.data(), end, text.size(), c);
        if (!nfd_) return end;
        while (end < text.size()) {
            size_t after = end;
            U16_NEXT(text.data(), after, text.size(), c);
            // Following code points join for as long as none has a boundary before it: for "e",
            // U+0301, U+0323, "x" the segment is the first three units.
            if (unorm2_hasBoundaryBefore(nfd_, c)) break;
            end = after;
        }
        return end;
    }

    // Appends the fold of one segment to `out`. Throws std::bad_alloc.
    void appendSegment(std::u16string_view segment, std::u16string& out) const {
        const std::u16string_view decomposed = decompose(segment);
        for (size_t i = 0; i < decomposed.size();) {
            UChar32 c;
            U16_NEXT(decomposed.data(), i, decomposed.size(), c);
            // Marks are dropped only after decomposition, so "é" folds to "e" under
            // kCFCompareDiacriticInsensitive.
            if (withoutMarks_ && u_charType(c) == U_NON_SPACING_MARK) continue;
            if (caseless_) {
                appendFolded(c, out);
            } else {
                appendCodePoint(c, out);
            }
        }
    }

    std::u16string fold(std::u16string_view text) const {
        std::u16string out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size();) {
            if (const size_t run = asciiRunEnd(text, i); run > i) {
                appendAsciiRun(text.substr(i, run - i), out);
                i = run;
                continue;
            }
            const size_t end = segmentEnd(text, i);
            appendSegment(text.substr(i, end - i), out);
            i = end;
        }
        return out;
    }

private:
    // The segment's canonical decomposition (the segment itself without
    // decomposition, or where nothing below U+00C0 decomposes).
    std::u16string_view decompose(std::u16string_view segment) const {
        // When it decomposes, it returns a view of decomposed_ that the next call overwrites, so
        // appendSegment uses it fully before the next segment is decomposed. Any normalization
        // error leaves the segment as it was.
        if (!nfd_ || (segment.size() == 1 && segment[0] < 0xC0)) return segment;
        // unorm2_normalize takes int32_t lengths, so a longer segment is left undecomposed.
        if (segment.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return segment;
        const auto length = static_cast<int32_t>(segment.size());
        UErrorCode status = U_ZERO_ERROR;
        // This first call, with no buffer, only measures the result, reporting
        // U_BUFFER_OVERFLOW_ERROR when there is something to write.
        const int32_t needed = unorm2_normalize(nfd_, segment.data(), length, nullptr, 0, &status);
        if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return segment;
        decomposed_.resize(static_cast<size_t>(needed));
        status = U_ZERO_ERROR;
        unorm2_normalize(nfd_, segment.data(), length, decomposed_.data(), needed, &status);
        if (U_FAILURE(status)) return segment;
        return decomposed_;
    }

    static void appendCodePoint(UChar32 c, std::u16string& out) {
        if (c <= 0xFFFF) {
            out.push_back(static_cast<char16_t>(c));
        } else {
            // A supplementary code point goes back out as a surrogate pair.
            out.push_back(static_cast<char16_t>(U16_LEAD(c)));
            out.push_back(static_cast<char16_t>(U16_TRAIL(c)));
        }
    }

    static void appendFolded(UChar32 c, std::u16string& out) {
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c));
            return;
        }
        UChar source[2];
        int32_t length = 0;
        U16_APPEND_UNSAFE(source, length, c);
        // Full case folding of one code point gives at most three.
        UChar folded[8];
        UErrorCode status = U_ZERO_ERROR;
        // Default full folding may lengthen the text: U+00DF gives "ss". If folding fails, the
        // code point is kept as it is.
        const int32_t written = u_strFoldCase(folded, 8, source, length, U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status)) {
            appendCodePoint(c, out);
            return;
        }
        out.append(reinterpret_cast<const char16_t*>(folded), static_cast<size_t>(written));
    }

    bool caseless_;
    bool withoutMarks_;
    bool decompose_;
    const UNormalizer2* nfd_ = nullptr;
    // Scratch space reused by decompose; mutable so that the const folding methods can write it.
    mutable std::u16string decomposed_;
};

}  // namespace

std::u16string foldForMatching(std::u16string_view text, CFStringCompareFlags options) {
    // Without a matching option the fold is a plain copy of the text.
    if (!(options & kMatchingOptions)) return std::u16string(text);
    return Folding(options).fold(text);
}

StringSearch::StringSearch(std::u16string_view text, CFRange range, std::u16string_view target,
                           CFStringCompareFlags options)
    : location_(range.location),
      backwards_(options & kCFCompareBackwards),
      anchored_(options & kCFCompareAnchored) {
    // The callers check the range against the text with rangeWithin before building a search.
    const std::u16string_view source =
        text.substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
    // Without matching options the search runs over the text itself and no map is built, so folded
    // positions equal offsets in the range.
    if (!(options & kMatchingOptions)) {
        haystack_ = source;
        needle_ = target;
    } else {
        const Folding folding(options);
        foldedTarget_ = folding.fold(target);
        foldedText_.reserve(source.size());
        for (size_t i = 0; i < source.size();) {
            if (const size_t run = folding.asciiRunEnd(source, i); run > i) {
                folding.appendAsciiRun(source.substr(i, run - i), foldedText_);
                if (mapped_) {
                    for (size_t k = i; k < run; ++k) segmentOf_.push_back(k);
                }
                i = run;
                continue;
            }
            const size_t end = folding.segmentEnd(source, i);
            const size_t before = foldedText_.size();
            folding.appendSegment(source.substr(i, end - i), foldedText_);
            const size_t produced = foldedText_.size() - before;
            // The map is built lazily: while every segment is one unit folding to one unit,
            // positions agree. Example, caseless "aßc": "a" folds alone; "ß" gives "ss", so the
            // map is started as [0] and ends as [0, 1, 1|kInsideSegment, 2, 3] for the folded
            // "assc".
            if (!mapped_ && (end - i != 1 || produced != 1)) {
                // Until now each unit folded to one unit.
                mapped_ = true;
                segmentOf_.reserve(source.size() + 1);
                for (size_t k = 0; k < before; ++k) segmentOf_.push_back(k);
            }
            if (mapped_) {
                for (size_t k = 0; k < produced; ++k) segmentOf_.push_back(k == 0 ? i : (i | kInsideSegment));
            }
            i = end;
        }
        // The entry one past the end lets a match that reaches the folded text's end map to the
        // range's end.
        if (mapped_) segmentOf_.push_back(source.size());
        haystack_ = foldedText_;
        needle_ = foldedTarget_;
    }
    cursor_ = backwards_ ? haystack_.size() : 0;
    // An empty needle, or one longer than the haystack, can never match, so next returns nullopt
    // at once.
    finished_ = needle_.empty() || needle_.size() > haystack_.size();
}

bool StringSearch::atSegmentStart(size_t folded) const noexcept {
    // In the "aßc" example a match of "s" at folded 1 ends at 2, whose entry is marked, so it is
    // rejected; "ss" at 1 ends at 3 and is accepted.
    return !mapped_ || !(segmentOf_[folded] & kInsideSegment);
}

CFIndex StringSearch::sourceOffset(size_t folded) const noexcept {
    // Called only on positions atSegmentStart accepted, so the kInsideSegment bit is never added
    // in. For "ss" from 1 to 3, entries 1 and 3 hold 1 and 2, giving the range {location + 1, 1}.
    return location_ + static_cast<CFIndex>(mapped_ ? segmentOf_[folded] : folded);
}

std::optional<CFRange> StringSearch::matchAt(size_t at) {
    const size_t end = at + needle_.size();
    if (!atSegmentStart(at) || !atSegmentStart(end)) return std::nullopt;
    // The cursor moves to the far side of the match, so the next match cannot overlap it.
    cursor_ = backwards_ ? at : end;
    if (anchored_) finished_ = true;
    const CFIndex start = sourceOffset(at);
    return CFRange{start, sourceOffset(end) - start};
}

std::optional<CFRange> StringSearch::next() {
    const size_t n = needle_.size();
    while (!finished_) {
        if (backwards_) {
            if (cursor_ < n) break;
            // rfind from cursor_ - n finds the last occurrence ending at or before cursor_.
            // Anchored, the only candidate ends at cursor_, and since nothing was searched the
            // compare below checks that it really matches.
            const size_t at = anchored_ ? cursor_ - n : haystack_.rfind(needle_, cursor_ - n);
            if (at == std::u16string_view::npos || haystack_.compare(at, n, needle_) != 0) break;
            if (auto match = matchAt(at)) return match;
            // A rejected candidate is retried one unit earlier: with n = 2 and a rejected match at
            // 5, cursor_ becomes 6 and the next rfind starts at 4.
            if (anchored_ || at == 0) break;
            // The next try ends one unit before this one did.
            cursor_ = at + n - 1;
        } else {
            if (haystack_.size() - cursor_ < n) break;
            const size_t at = anchored_ ? cursor_ : haystack_.find(needle_, cursor_);
            if (at == std::u16string_view::npos || haystack_.compare(at, n, needle_) != 0) break;
            if (auto match = matchAt(at)) return match;
            if (anchored_) break;
            // A rejected candidate is retried from the next unit.
            cursor_ = at + 1;
        }
    }
    // Once the search has ended it stays ended: each later call returns nullopt.
    finished_ = true;
    return std::nullopt;
}

}  // namespace tv

namespace {

// One match handed out in an array of find results. The range comes first,
// so that a pointer to the record is a pointer to its CFRange; the record
// lives while an array holds it.
struct RangeRecord {
    CFRange range;
    // How many holders the record has; a new record starts at zero.
    mutable std::atomic<CFIndex> holders{0};
};
// The layout check backs treating a record pointer as a pointer to its CFRange.
static_assert(std::is_standard_layout_v<RangeRecord> && offsetof(RangeRecord, range) == 0);

const RangeRecord* asRecord(const void* value) noexcept {
    return static_cast<const RangeRecord*>(value);
}

const void* retainRecord(CFAllocatorRef, const void* value) {
    asRecord(value)->holders.fetch_add(1, std::memory_order_relaxed);
    return value;
}

void releaseRecord(CFAllocatorRef, const void* value) {
    // The release that takes the count from one to zero deletes the record; acq_rel orders the
    // other holders' earlier use of it before the delete.
    if (asRecord(value)->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete asRecord(value);
}

CFStringRef describeRecord(const void* value) {
    // The text is made inside tv::guarded, with nullptr as its fallback value.
    return tv::guarded<CFStringRef>(nullptr, [&] {
        const CFRange range = asRecord(value)->range;
        char text[64];
        std::snprintf(text, sizeof text, "{location = %ld, length = %ld}", static_cast<long>(range.location),
                      static_cast<long>(range.length));
        return tv::createString(tv::ascii16(text));
    });
}

Boolean equalRecords(const void* a, const void* b) {
    const CFRange first = asRecord(a)->range;
    const CFRange second = asRecord(b)->range;
    // Records are equal by range value, not by address.
    return first.location == second.location && first.length == second.length;
}

// Records are counted and compared by these callbacks alone: nothing treats
// them as objects.
constexpr CFArrayCallBacks kRangeRecordCallBacks = {0, retainRecord, releaseRecord, describeRecord, equalRecords};

}  // namespace

extern "C" {

Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange* result) {
    TV_COUNT_CALL();
    // Both arguments must be strings and the range must lie within theString before anything is
    // searched; otherwise false, with result untouched.
    const auto text = tv::stringText(theString, __func__);
    const auto target = tv::stringText(stringToFind, __func__);
    if (!text || !target || !tv::rangeWithin(rangeToSearch, static_cast<CFIndex>(text->size()))) return false;
    return tv::guarded<Boolean>(false, [&]() -> Boolean {
        tv::StringSearch search(*text, rangeToSearch, *target, searchOptions);
        const std::optional<CFRange> match = search.next();
        if (!match) return false;
        // result may be null when only whether there is a match matters; it is written only when
        // one is found.
        if (result) *result = *match;
        return true;
    });
}

CFArrayRef CFStringCreateArrayWithFindResults(CFAllocatorRef alloc, CFStringRef theString, CFStringRef stringToFind,
                                              CFRange rangeToSearch, CFStringCompareFlags compareOptions) {
    TV_COUNT_CALL();
    const auto text = tv::stringText(theString, __func__);
    const auto target = tv::stringText(stringToFind, __func__);
    // Besides the same checks as CFStringFindWithOptions, the allocator must be one that can
    // allocate.
    if (!text || !target || !tv::rangeWithin(rangeToSearch, static_cast<CFIndex>(text->size())) ||
        !tv::allocatorCanAllocate(alloc)) {
        return nullptr;
    }
    return tv::guarded<CFArrayRef>(nullptr, [&]() -> CFArrayRef {
        tv::StringSearch search(*text, rangeToSearch, *target, compareOptions);
        tv::ArrayBuilder builder(&kRangeRecordCallBacks, alloc);
        while (const std::optional<CFRange> match = search.next()) {
            // The record stays owned by unique_ptr until append returns, so it is freed if append
            // throws; only then is ownership given up.
            auto record = std::make_unique<RangeRecord>();
            record->range = *match;
            builder.append(record.get());
            static_cast<void>(record.release());  // the builder holds it now
        }
        // No match gives nullptr, not an empty array.
        if (builder.count() == 0) return nullptr;
        return builder.create();
    });
}

}  // extern "C"
