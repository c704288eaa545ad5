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
};

}  // namespace CoreFoundation
