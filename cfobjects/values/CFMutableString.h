#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <vector>

#include "cfobjects/core/CFStringArgument.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/values/CFString.h"

namespace CoreFoundation {

/// A platform string edited in place: appending, inserting, Unicode
/// normalization, case mapping and trimming. Every holder of the same
/// platform string sees an edit at once.
///
/// An edit changes nothing when the wrapper holds no string, when a string
/// argument is nil or an index lies outside the string, and when the
/// platform string is not mutable (a constant, or an immutable string given
/// to the inherited reference constructors): the platform refuses to edit
/// those.
class CFMutableString : public CFString {
public:
    using CFString::CFString;
    using CFString::Constructor;

    /// A new mutable copy of the text's characters (fw::PlatformString's
    /// reading: ISO Latin-1 without an encoding, every byte kept). Also
    /// what the inherited conversion from text makes.
    void Constructor(const fw::Text& text) override;

    /// Appends the text's characters.
    virtual void Append(const fw::Text& text);
    /// A new, empty mutable string; the capacity is a hint of the room to
    /// keep (0: none).
    virtual void Constructor(std::int64_t capacity);
    /// Inserts the string before the code unit at `index` (0 to Length).
    /// fw::FunctionNotFoundException when the platform has no
    /// CFStringInsert.
    virtual void InsertString(const CFStringArgument& string, std::int64_t index);
    /// Normalizes into the form named "NFD", "NFKD", "NFC" or "NFKC" (in
    /// any letter case); any other name changes nothing.
    virtual void NormalizeUnicode(const fw::Text& formName);
    /// Maps to lower case, locale-neutrally (the system locale).
    virtual void ToLowercase();
    /// Maps to upper case, locale-neutrally (the system locale).
    virtual void ToUppercase();
    /// Removes every leading and trailing occurrence of the string.
    /// fw::FunctionNotFoundException when the platform has no CFStringTrim.
    virtual void TrimString(const CFStringArgument& trim);
    /// Removes leading and trailing white space and line breaks.
    /// fw::FunctionNotFoundException when the platform has no
    /// CFStringTrimWhitespace.
    virtual void TrimWhitespace();

    /// The property list of the file, read with its containers, strings and data
    /// mutable (mutability 2) by CFType::CreateFromPListFile, as a CFMutableString:
    /// nil when the file holds no list; fw::IllegalCastException when its root is
    /// of another class.
    static std::shared_ptr<CFMutableString> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFMutableString> CreateFromPListString(const fw::Text& text);

private:
    /// The form names in the order of the platform's form numbers, made on
    /// first use.
    static const std::vector<fw::Text>& NormalizationFormNames();
};

}  // namespace CoreFoundation
