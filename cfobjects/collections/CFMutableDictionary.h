#pragma once

#include <memory>

#include "cfobjects/collections/CFDictionary.h"

namespace CoreFoundation {

/// A mutable platform dictionary: CFDictionary with setting, removing and
/// clearing pairs in place. It shares CFDictionary's type identifier and
/// hooks, so its type check accepts any platform dictionary.
///
/// The changes never raise: a wrapper that holds no reference on either
/// side, or a nil key or value, changes nothing, and neither does a change
/// of a dictionary that is not mutable (one the factory wrapped here because
/// a mutable wrapper was asked for).
class CFMutableDictionary : public CFDictionary {
public:
    using CFDictionary::CFDictionary;
    using CFDictionary::Constructor;
    using CFDictionary::Operator_Convert;
    using CFDictionary::Value;

    // Replaces CFDictionary's.

    /// A new mutable copy of the source's pairs (keys and values shared, not
    /// copied); later changes of either do not reach the other. Nil, or a
    /// source that holds no reference, gives a wrapper that holds none.
    void Constructor(const std::shared_ptr<CFDictionary>& source) override;

    /// Removes every pair.
    virtual void Clear();
    /// A new empty mutable dictionary with the platform's standard object
    /// callbacks. fw::NilObjectException, and nothing is made, when they
    /// cannot be found.
    virtual void Constructor();
    /// Constructor(), then the dictionary's pairs (by index, through its Key
    /// and Value), each key and value converted by
    /// CoreFoundation::CFTypeFromVariant; a nil value becomes the null, a
    /// pair whose key or value converts to nothing is left out. Nil: empty.
    virtual void Constructor(const std::shared_ptr<fw::Dictionary>& dictionary);
    /// The same filling through the dictionary's Keys and Values.
    virtual void Operator_Convert(const std::shared_ptr<fw::Dictionary>& dictionary);
    /// Removes the key's pair; a missing key changes nothing.
    virtual void Remove(const std::shared_ptr<CFType>& key);
    /// Sets the value under the key: a new pair, or the value of an equal
    /// key replaced. The dictionary takes retains of its own.
    virtual void Value(const std::shared_ptr<CFType>& key, const std::shared_ptr<CFType>& value);

    /// The property list of the file, read with its containers, strings and data
    /// mutable (mutability 2) by CFType::CreateFromPListFile, as a
    /// CFMutableDictionary: nil when the file holds no list;
    /// fw::IllegalCastException when its root is of another class.
    static std::shared_ptr<CFMutableDictionary> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFMutableDictionary> CreateFromPListString(const fw::Text& text);
};

}  // namespace CoreFoundation
