#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cfobjects/collections/CFArray.h"

namespace CoreFoundation {

/// A mutable platform array of platform objects: CFArray with appending and
/// replacing of elements. It shares CFArray's type identifier and hooks, so
/// its type check accepts any platform array.
///
/// Appending or replacing never raises: a wrapper that holds no reference on
/// either side, a nil element and an index outside 0 .. Count - 1 change
/// nothing, and neither does an edit of an array that is not mutable (one
/// the factory wrapped here because a mutable wrapper was asked for).
class CFMutableArray : public CFArray {
public:
    using CFArray::CFArray;
    using CFArray::Constructor;
    using CFArray::Operator_Convert;
    using CFArray::Value;

    /// Appends the element; the array takes a retain of its own.
    virtual void Append(const std::shared_ptr<CFType>& value);
    /// A new empty mutable array; the capacity is a hint (0: none).
    virtual void Constructor(std::int64_t capacity);
    /// A new mutable array of wrappers of the variants, in order
    /// (CoreFoundation::CFTypeFromVariant); a variant that converts to
    /// nothing is left out. fw::NilObjectException for a nil list, after the
    /// new empty array is in place.
    virtual void Operator_Convert(const std::shared_ptr<std::vector<fw::Variant>>& values);
    /// Replaces the element at the index; the array retains the new element
    /// and releases the one it replaces. An index equal to Count is out of
    /// range too: this replaces, it does not append.
    virtual void Value(std::int64_t index, const std::shared_ptr<CFType>& value);

    /// The list when it is a mutable array wrapper; nil, without an error,
    /// for nil and any other class (an immutable array among them).
    static std::shared_ptr<CFArray> MakeFromPList(const std::shared_ptr<CFPropertyList>& list);
    /// A new mutable array rebuilt from the array the file's property list
    /// holds at its root (read with mutability 2 by
    /// CFType::CreateFromPListFile): each element made anew from its variant
    /// form (Operator_Convert of the array's variants), so nested arrays and
    /// dictionaries come back mutable; the array read is dropped. Never nil:
    /// fw::NilObjectException when the file holds no list or its root is no
    /// array.
    static std::shared_ptr<CFMutableArray> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFMutableArray> CreateFromPListString(const fw::Text& text);

private:
    /// The rebuilt array of a list read with mutability 2 (see
    /// CreateFromPListFile).
    static std::shared_ptr<CFMutableArray> RebuiltFromPList(const std::shared_ptr<CFPropertyList>& list);
};

}  // namespace CoreFoundation
