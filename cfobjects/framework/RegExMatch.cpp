/*
 * Holds one regular-expression match as the searched UTF-8 subject plus a byte range per
 * sub-expression, and cuts each sub-expression's text out of the subject on request.
 */
#include "cfobjects/framework/RegExMatch.h"

#include <string>
#include <utility>

#include "cfobjects/framework/OutOfBoundsException.h"

namespace fw {

RegExMatch::RegExMatch(std::string subject, std::vector<std::pair<std::size_t, std::size_t>> ranges)
    : mSubject(std::move(subject)), mRanges(std::move(ranges)) {
    // With no ranges a single empty whole match at offset 0 is added, so SubExpressionCount is at
    // least 1 and MatchStartB's front() always has an element.
    if (mRanges.empty()) mRanges.emplace_back(0, 0);
}

Text RegExMatch::SubExpressionString(std::int64_t index) const {
    if (index < 0 || index >= SubExpressionCount())
        throw OutOfBoundsException("The match has no sub-expression " + std::to_string(index) + ".");
    const auto [begin, end] = mRanges[static_cast<std::size_t>(index)];
    // An npos begin (a group that took no part) or a range that is reversed or runs past the
    // subject gives the empty text instead of throwing.
    if (begin == std::string::npos || end < begin || end > mSubject.size()) return Text(std::string());
    return Text(mSubject.substr(begin, end - begin));
}

}  // namespace fw
