#pragma once

#include <memory>

#include "cfobjects/framework/RegExMatch.h"
#include "cfobjects/framework/Text.h"

namespace fw {

/// The framework's regular-expression engine (Perl-compatible patterns,
/// PCRE2). The pattern and the searched text are taken as UTF-8 (converted
/// from their own encodings); letter case is matched by Unicode rules.
///
/// Options: case-sensitive (off by default), greedy (on: quantifiers take
/// as much as they can; off: as little), match-empty (on: a match may be
/// empty; off: empty matches are skipped and the search goes on).
class RegEx {
public:
    RegEx();
    ~RegEx();
    RegEx(RegEx&&) noexcept;
    RegEx& operator=(RegEx&&) noexcept;
    RegEx(const RegEx&) = delete;
    RegEx& operator=(const RegEx&) = delete;

    const Text& SearchPattern() const noexcept { return mPattern; }
    void SetSearchPattern(const Text& pattern);

    bool CaseSensitive() const noexcept { return mCaseSensitive; }
    void SetCaseSensitive(bool on);
    bool Greedy() const noexcept { return mGreedy; }
    void SetGreedy(bool on);
    bool MatchEmpty() const noexcept { return mMatchEmpty; }
    void SetMatchEmpty(bool on);

    /// The first match in `target` from its start, or nil when there is
    /// none. RegExException when the pattern is not valid.
    std::shared_ptr<RegExMatch> Search(const Text& target) const;

private:
    struct Compiled;
    void Invalidate() noexcept;

    Text mPattern;
    bool mCaseSensitive = false;
    bool mGreedy = true;
    bool mMatchEmpty = true;
    mutable std::unique_ptr<Compiled> mCompiled;
};

}  // namespace fw
