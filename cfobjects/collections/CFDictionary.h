#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "cfobjects/core/CFPropertyList.h"
#include "cfobjects/core/CFType.h"
#include "cfobjects/framework/Text.h"
#include "cfobjects/framework/Variant.h"

namespace fw {
class Dictionary;
}

namespace NativeSubclass {
class DictionaryCaseSensitive;
}

namespace CoreFoundation {

/// An immutable platform dictionary. Its type-checking construction accepts
/// exactly platform dictionaries, mutable ones too.
///
/// Dictionaries made by this class and CFMutableDictionary hold their keys
/// and values with the platform's standard object callbacks: each is
/// retained while the dictionary holds it, keys are compared by the
/// platform's value equality (so strings that differ in letter case are
/// different keys).
///
/// A key, value or source wrapper that is nil or holds no reference never
/// reaches the platform: the queries answer as for a missing key, the
/// construction from lists refuses it.
class CFDictionary : public CFPropertyListOf<CFType> {
public:
    using CFPropertyListOf::CFPropertyListOf;
    using CFType::Constructor;

    using WrapperList = std::shared_ptr<std::vector<std::shared_ptr<CFType>>>;

    /// The dictionary type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// A variant holding the conversion to a DictionaryCaseSensitive.
    fw::Variant Event_VariantValue() const override;

    /// The conversion to a DictionaryCaseSensitive (through the virtual
    /// Operator_ConvertDictionaryCaseSensitive).
    virtual std::shared_ptr<NativeSubclass::DictionaryCaseSensitive> AsDictionary() const;
    /// An immutable copy of the source's pairs (keys and values shared, not
    /// copied); later changes of the source do not reach it. Nil, or a
    /// source that holds no reference, gives a wrapper that holds none.
    virtual void Constructor(const std::shared_ptr<CFDictionary>& source);
    /// A new dictionary of the pairs keys(i), values(i).
    /// fw::NilObjectException for a nil list and for a key or value that is
    /// nil or holds no reference; fw::OutOfBoundsException when the lists
    /// differ in length; fw::NilObjectException when the platform's standard
    /// callbacks cannot be found. No dictionary is made in either case.
    virtual void Constructor(const WrapperList& keys, const WrapperList& values);
    virtual bool HasKey(const std::shared_ptr<CFType>& key) const;
    /// Whether some key maps to a value equal (by the platform) to this one.
    virtual bool HasValue(const std::shared_ptr<CFType>& value) const;
    /// Wrappers of the keys, of their immutable classes, each holding its own
    /// retain, in the platform's enumeration order.
    virtual WrapperList Keys() const;
    /// A wrapper of the key's value, of its immutable class, holding its own
    /// retain; `defaultValue` itself when the key is missing.
    virtual std::shared_ptr<CFType> Lookup(const std::shared_ptr<CFType>& key,
                                           const std::shared_ptr<CFType>& defaultValue) const;
    /// A new DictionaryCaseSensitive (keys spelled in UTF-8) of the
    /// VariantValue of each key and value; text keys that differ only in
    /// case stay apart. Empty for a wrapper that holds no reference.
    virtual std::shared_ptr<NativeSubclass::DictionaryCaseSensitive> Operator_ConvertDictionaryCaseSensitive() const;
    /// Lookup with a nil default: nil for a missing key.
    virtual std::shared_ptr<CFType> Value(const std::shared_ptr<CFType>& key) const;

    /// The number of pairs; 0 for a wrapper that holds no reference.
    std::int64_t Count() const;

    /// The platform's type identifier of dictionaries, asked once per run.
    static std::uint64_t ClassID();
    /// A new mutable dictionary (handed out as a CFDictionary) of the
    /// framework dictionary's keys and values, each converted by
    /// CoreFoundation::CFTypeFromVariant (a nil value becomes the null); a
    /// pair whose key or value converts to nothing is left out. Text keys
    /// of a DictionaryCaseSensitive that differ only in case stay apart.
    /// Nil for nil.
    static std::shared_ptr<CFDictionary> CreateFromDictionary(const std::shared_ptr<fw::Dictionary>& dictionary);

    /// The property list of the file, read immutable (mutability 0) by
    /// CFType::CreateFromPListFile, as a CFDictionary: nil when the file holds no
    /// list; fw::IllegalCastException when its root is of another class.
    static std::shared_ptr<CFDictionary> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFDictionary> CreateFromPListString(const fw::Text& text);

protected:
    /// The address of the exported data symbol of that name in the Carbon
    /// bundle (a new bundle wrapper at each call); nil when the bundle has no
    /// such symbol. fw::NilObjectException when there is no Carbon bundle.
    static const void* DefaultCallbacks(const fw::Text& symbolName);
};

}  // namespace CoreFoundation
