/*
 * Wraps the 8-bit PCRE2 API. RegEx keeps the settings and caches the compiled pattern in the
 * mutable mCompiled, so the const Search compiles on first use. Setters that change compile
 * options drop the cache; match-empty only changes the match options, so it keeps the cache.
 * Search converts the target to UTF-8, runs one match from offset 0, and gives RegExMatch the
 * subject together with one byte range per group. Each group that took no part in the match gets a
 * pair of npos values.
 */
#include "cfobjects/framework/RegEx.h"

#include <string>
#include <utility>
#include <vector>

// Must be defined before pcre2.h is included, so that the unsuffixed PCRE2 names map to the 8-bit
// functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "cfobjects/framework/RegExException.h"

namespace fw {

struct RegEx::Compiled {
    pcre2_code* code = nullptr;
    ~Compiled() { pcre2_code_free(code); }
};

RegEx::RegEx() = default;
RegEx::~RegEx() = default;
RegEx::RegEx(RegEx&&) noexcept = default;
RegEx& RegEx::operator=(RegEx&&) noexcept = default;

void RegEx::Invalidate() noexcept { mCompiled.reset(); }

void RegEx::SetSearchPattern(const Text& pattern) {
    mPattern = pattern;
    Invalidate();
}

void RegEx::SetCaseSensitive(bool on) {
    mCaseSensitive = on;
    Invalidate();
}

void RegEx::SetGreedy(bool on) {
    mGreedy = on;
    Invalidate();
}

// No Invalidate is needed, because PCRE2_NOTEMPTY is passed at match time, not at compile time.
void RegEx::SetMatchEmpty(bool on) { mMatchEmpty = on; }

std::shared_ptr<RegExMatch> RegEx::Search(const Text& target) const {
    if (!mCompiled) {
        const std::string pattern = mPattern.ToUTF8();
        // UCP makes \w, \d and case folding use Unicode properties; MATCH_INVALID_UTF lets a
        // target holding invalid UTF-8 be searched instead of rejected.
        std::uint32_t options = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
        if (!mCaseSensitive) options |= PCRE2_CASELESS;
        if (!mGreedy) options |= PCRE2_UNGREEDY;
        int error = 0;
        PCRE2_SIZE offset = 0;
        // The explicit length keeps zero bytes in the pattern as part of it.
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                                         &error, &offset, nullptr);
        if (!code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            throw RegExException("The search pattern is not valid at offset " + std::to_string(offset) + ": " +
                                     reinterpret_cast<const char*>(message),
                                 error);
        }
        // Only a successful compile is cached, so an invalid pattern is compiled again, and throws
        // again, on every Search.
        mCompiled = std::make_unique<Compiled>();
        mCompiled->code = code;
    }

    std::string subject = target.ToUTF8();
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
        pcre2_match_data_create_from_pattern(mCompiled->code, nullptr), &pcre2_match_data_free);
    if (!data) throw std::bad_alloc();
    // With PCRE2_NOTEMPTY, "a*" on "bab" skips the empty match at offset 0 and finds "a" at offset
    // 1.
    const std::uint32_t matchOptions = mMatchEmpty ? 0 : PCRE2_NOTEMPTY;
    const int rc = pcre2_match(mCompiled->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                               matchOptions, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) return nullptr;
    if (rc < 0) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(rc, message, sizeof message);
        throw RegExException(std::string("The search failed: ") + reinterpret_cast<const char*>(message), rc);
    }

    // The group count is taken from the pattern, not from rc, so groups after the last one that
    // matched still get entries.
    std::uint32_t groups = 0;
    pcre2_pattern_info(mCompiled->code, PCRE2_INFO_CAPTURECOUNT, &groups);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const std::uint32_t pairs = pcre2_get_ovector_count(data.get());
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::uint32_t i = 0; i <= groups; ++i) {
        // rc is one more than the highest group that matched. For "(a)|(b)" on "a", rc = 2, so
        // group 2 gets npos; on "b", rc = 3 and group 1 is PCRE2_UNSET.
        if (i < pairs && i < static_cast<std::uint32_t>(rc) && ovector[2 * i] != PCRE2_UNSET)
            ranges.emplace_back(ovector[2 * i], ovector[2 * i + 1]);
        else
            ranges.emplace_back(std::string::npos, std::string::npos);
    }
    // The ranges are byte offsets into this UTF-8 subject, which is moved into the match with
    // them.
    return std::make_shared<RegExMatch>(std::move(subject), std::move(ranges));
}

}  // namespace fw
