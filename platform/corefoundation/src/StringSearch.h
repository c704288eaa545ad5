// Matching strings under compare options: the text as the options see it,
// and the search for one string within another, with every match given in
// the searched string's own code units.
#pragma once

#include <CoreFoundation/CFString.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv {

// The options that change which texts are equal.
constexpr CFStringCompareFlags kMatchingOptions =
    kCFCompareCaseInsensitive | kCFCompareNonliteral | kCFCompareDiacriticInsensitive;

// The text as the options compare it: canonically decomposed
// (kCFCompareNonliteral, kCFCompareDiacriticInsensitive), without
// non-spacing marks (kCFCompareDiacriticInsensitive), case-folded with full
// case folding (kCFCompareCaseInsensitive). Other options change nothing.
// Throws std::bad_alloc.
std::u16string foldForMatching(std::u16string_view text, CFStringCompareFlags options);

// The search for `target` within `range` of `text` (a range inside the text)
// under the options of foldForMatching, plus kCFCompareBackwards and
// kCFCompareAnchored. The text and the target must outlive the search.
//
// Both texts are compared as foldForMatching gives them. The text is folded
// in segments (a code point, or with decomposition a run that normalizes
// apart from its neighbours); a match covers whole segments of the text, so
// its range in the text's own code units is exact even where folding
// changes lengths ("ß" against "ss", "é" against "e" and U+0301). An empty
// target (or one that folds to nothing) is never found.
class StringSearch {
public:
    // Throws std::bad_alloc.
    StringSearch(std::u16string_view text, CFRange range, std::u16string_view target, CFStringCompareFlags options);

    // The next match in the direction of the search: the first (the last
    // when backwards), then each following one that does not overlap those
    // already given. Anchored, only a match at the start of the range (at
    // its end when backwards), so at most one. nullopt when there is none.
    std::optional<CFRange> next();

private:
    // Whether a match may begin or end at this position of the folded text.
    bool atSegmentStart(size_t folded) const noexcept;
    // The position in the text of a segment start of the folded text.
    CFIndex sourceOffset(size_t folded) const noexcept;
    std::optional<CFRange> matchAt(size_t at);

    CFIndex location_;
    bool backwards_;
    bool anchored_;
    bool finished_ = false;
    // What is searched and what is looked for: views of the texts, or of
    // their folded forms.
    std::u16string foldedText_;
    std::u16string foldedTarget_;
    std::u16string_view haystack_;
    std::u16string_view needle_;
    // Set once folding changed a length: for each unit of foldedText_ (and
    // one past the end) the offset in the range of the segment it belongs
    // to, marked kInsideSegment unless it is the segment's first unit.
    // Without it, unit i of the folded text comes from unit i of the range.
    bool mapped_ = false;
    std::vector<size_t> segmentOf_;
    // Where the next search begins (forwards) or ends (backwards).
    size_t cursor_ = 0;

    static constexpr size_t kInsideSegment = size_t(1) << (sizeof(size_t) * 8 - 1);
};

}  // namespace tv
