#pragma once

#include <cstdint>
#include <memory>

#include "cfobjects/framework/Text.h"
#include "cfobjects/values/CFData.h"

namespace CoreFoundation {

/// Mutable platform data: bytes appended, deleted and replaced in place.
/// Length() and Data() report the current contents.
///
/// Edits are checked before they reach the platform: a range that does not
/// lie within the data, or a negative count, changes nothing. Edits of a
/// wrapper that holds immutable data (the type check accepts either kind)
/// change nothing either: the platform leaves such data as it is.
class CFMutableData : public CFData {
public:
    using CFData::CFData;
    using CFData::Constructor;

    /// Appends `length` bytes from `bytes`; nothing for a nil address, a
    /// negative count or a wrapper that holds no reference.
    virtual void Append(const void* bytes, std::int64_t length);
    /// Appends the text's bytes as it stores them (in its own encoding, no
    /// terminator); nothing for empty text.
    virtual void Append(const fw::Text& text);
    /// New empty mutable data.
    virtual void Constructor();
    /// A mutable copy of the source's bytes; empty mutable data for a nil
    /// source or one that holds no reference. Later changes to either do not
    /// reach the other.
    virtual void Constructor(const std::shared_ptr<CFData>& source);
    /// Removes the bytes of the range (location, length), closing up the
    /// rest.
    virtual void Delete(std::int64_t location, std::int64_t length);
    /// Replaces the range (location, length) by `newLength` bytes from
    /// `bytes`; a nil address deletes the range. Nothing for a negative
    /// `newLength`.
    virtual void Replace(std::int64_t location, std::int64_t length, const void* bytes, std::int64_t newLength);

    /// The property list of the file, read with its containers, strings and data
    /// mutable (mutability 2) by CFType::CreateFromPListFile, as a CFMutableData:
    /// nil when the file holds no list; fw::IllegalCastException when its root is
    /// of another class.
    static std::shared_ptr<CFMutableData> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFMutableData> CreateFromPListString(const fw::Text& text);
};

}  // namespace CoreFoundation
