#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <concepts>
#include <cstdint>
#include <memory>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFStringArgument.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/framework/Variant.h"

namespace CoreFoundation {

class CFArray;

/// A platform string: made from text in the text's own encoding, read back
/// as UTF-8 text, compared and searched. The class never changes its string
/// (CFMutableString does).
///
/// Its type-checking construction accepts nil and any platform string,
/// mutable or not. A wrapper that holds no string (one made from bytes not
/// valid in their encoding) reads as the empty string: Length 0, StringValue
/// empty, compared as empty, and a search in it finds nothing.
///
/// Ranges and lengths count UTF-16 code units.
class CFString : public CFPropertyListOf<CFType> {
public:
    using CFPropertyListOf::CFPropertyListOf;
    using CFType::Constructor;
    using CFType::Operator_Compare;
    using CFType::Operator_Convert;

    /// The string type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// A text variant holding StringValue.
    fw::Variant Event_VariantValue() const override;

    /// A new platform string of the text's characters, read in the text's
    /// encoding (ISO Latin-1 when it has none) up to the first zero byte (in
    /// UTF-16 and UTF-32, the first zero code unit). Bytes not valid in the
    /// encoding give a wrapper that holds no string, without an error.
    virtual void Constructor(const fw::Text& text);
    /// Every occurrence of `find` in `range` (the whole string for {0, 0})
    /// under the compare options, as an array whose elements are pointers
    /// to const CFRange records (location, length) in the order of the
    /// search: read them through CFArray::Value only, since they are no
    /// platform objects. Nil when there is none, and when the range does not
    /// lie within the string, `find` is nil or the wrapper holds no string.
    /// fw::FunctionNotFoundException when the platform has no
    /// CFStringCreateArrayWithFindResults.
    virtual std::shared_ptr<CFArray> CreateArrayWithFindResults(const CFStringArgument& find,
                                                                std::int64_t compareOptions, CFRange range) const;
    /// Three-way comparison ignoring case (-1, 0, 1) with another string.
    /// When either holds no string, or the other is nil, CFType's comparison
    /// answers instead (against nil: 1 while a string is held, else 0).
    virtual std::int64_t Operator_Compare(const std::shared_ptr<CFString>& other) const;
    /// Three-way comparison ignoring case with text; a wrapper that holds no
    /// string is the empty string (0 against empty text, else -1).
    virtual std::int64_t Operator_Compare(const fw::Text& text) const;
    /// StringValue.
    virtual fw::Text Operator_ConvertText() const;
    /// Runs the text constructor through its virtual slot (so a subclass
    /// converts through its own). For a wrapper that holds nothing yet, as
    /// Allocate() makes it.
    virtual void Operator_Convert(const fw::Text& text);
    /// The platform's comparison (-1, 0, 1) of the whole string with
    /// `other` under the compare options; a missing string on either side is
    /// the empty string.
    virtual std::int64_t StringCompareWithOptions(const CFStringArgument& other, std::int64_t compareOptions) const;
    /// Where `find` first occurs in `range` (the whole string for {0, 0})
    /// under the compare options (also kCFCompareBackwards and
    /// kCFCompareAnchored); {0, 0} when it does not, and when the range
    /// does not lie within the string, `find` is nil or the wrapper holds
    /// no string. fw::FunctionNotFoundException when the platform has no
    /// CFStringFindWithOptions.
    virtual CFRange StringFindWithOptions(const CFStringArgument& find, std::int64_t compareOptions,
                                          CFRange range) const;

    /// A string of a class derived from CFString compares as a string.
    template <class Derived>
        requires(std::derived_from<Derived, CFString> && !std::same_as<Derived, CFString>)
    std::int64_t Operator_Compare(const std::shared_ptr<Derived>& other) const {
        return Operator_Compare(std::shared_ptr<CFString>(other));
    }

    /// The number of UTF-16 code units; 0 without a string.
    std::int64_t Length() const;
    /// The string as UTF-8 text, up to its first U+0000; the empty text
    /// without a string or when it cannot be converted.
    fw::Text StringValue() const;

    /// The platform's string type identifier, asked once per run.
    static std::uint64_t ClassID();

    /// The property list of the file, read immutable (mutability 0) by
    /// CFType::CreateFromPListFile, as a CFString: nil when the file holds no list;
    /// fw::IllegalCastException when its root is of another class.
    static std::shared_ptr<CFString> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFString> CreateFromPListString(const fw::Text& text);
};

}  // namespace CoreFoundation
