#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cfobjects/framework/Text.h"

namespace fw {

/// One match of a regular-expression search: the whole match and each
/// sub-expression (capturing group) of the pattern.
class RegExMatch {
public:
    /// `subject` is the UTF-8 text searched; `ranges` holds a byte range
    /// [begin, end) per sub-expression, the whole match first; a group that
    /// took no part has begin == end == npos.
    RegExMatch(std::string subject, std::vector<std::pair<std::size_t, std::size_t>> ranges);

    /// The whole match plus one per capturing group of the pattern; never 0.
    std::int64_t SubExpressionCount() const noexcept { return static_cast<std::int64_t>(mRanges.size()); }
    /// The text of sub-expression `index` (0: the whole match), UTF-8; the
    /// empty text for a group that took no part. OutOfBoundsException outside
    /// 0 .. SubExpressionCount() - 1.
    Text SubExpressionString(std::int64_t index) const;
    /// The 0-based byte offset of the whole match in the UTF-8 subject.
    std::int64_t MatchStartB() const noexcept { return static_cast<std::int64_t>(mRanges.front().first); }

private:
    std::string mSubject;
    std::vector<std::pair<std::size_t, std::size_t>> mRanges;
};

}  // namespace fw
