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
class ByteBuffer;
}

namespace CoreFoundation {

/// An immutable platform array of platform objects.
///
/// Arrays made by this class hold their elements with the platform's
/// standard object callbacks: each element is retained while the array holds
/// it, and outlives the wrappers the array was made from. Elements read raw
/// (Value) belong to the array.
///
/// Indexes outside 0 .. Count - 1 never reach the platform: Value answers
/// nil and the operations built on it answer as for a missing element. An
/// array whose elements are not platform objects (the range records of
/// CFString::CreateArrayWithFindResults) is read through Value only; the
/// operations that treat elements as objects raise fw::TypeMismatchException
/// on it.
class CFArray : public CFPropertyListOf<CFType> {
public:
    using CFPropertyListOf::CFPropertyListOf;
    using CFType::Constructor;

    /// The array type identifier (ClassID).
    std::uint64_t Event_ClassID() const override;
    /// The elements as a variant holding an array of variants, each the
    /// VariantValue of the element's wrapper (CFValue).
    fw::Variant Event_VariantValue() const override;

    /// The string at the index, retained once for the caller, who releases
    /// it once. Nil for a missing element (no reference, index out of
    /// range). fw::TypeMismatchException for an element that is not a
    /// platform string.
    virtual CFStringRef CFStringRefValue(std::int64_t index) const;
    /// A wrapper of the element at the index, of the immutable class that
    /// matches its type, holding its own retain (NewObject); a wrapper that
    /// holds nothing for a missing element. fw::TypeMismatchException for an
    /// element that is not a platform object.
    virtual std::shared_ptr<CFType> CFValue(std::int64_t index) const;
    /// An immutable copy of the array, also of a mutable one; later changes
    /// of this array do not reach it. Holds nothing when this wrapper holds
    /// nothing.
    virtual std::shared_ptr<CFArray> Clone() const;
    /// A new array of the wrappers' references, in order.
    /// fw::NilObjectException, and no array is made, for a nil list and for
    /// an element that is nil or holds no reference.
    virtual void Constructor(const std::shared_ptr<std::vector<std::shared_ptr<CFType>>>& values);
    /// A new array of platform strings, one per text, in order, each made
    /// by CFString's conversion from text; a nil list gives an empty array.
    /// fw::NilObjectException, and no array is made, for a text whose bytes
    /// are not valid in its encoding (no string can be made of it).
    [[deprecated]] virtual void Constructor(const std::shared_ptr<std::vector<fw::Text>>& texts);
    /// The elements as an array of variants (see Event_VariantValue).
    virtual std::shared_ptr<std::vector<fw::Variant>> Operator_ConvertVariantArray() const;
    /// The texts of the elements, in order; empty for a wrapper that holds no
    /// reference. fw::TypeMismatchException "At least one value is not a
    /// string" when an element is not a platform string.
    virtual std::shared_ptr<std::vector<fw::Text>> StringValues() const;
    /// The element at the index as it stands, not retained; nil for a
    /// wrapper that holds no reference and for an index outside
    /// 0 .. Count - 1.
    virtual void* Value(std::int64_t index) const;

    /// The number of elements; 0 for a wrapper that holds no reference.
    std::int64_t Count() const;

    /// The platform's type identifier of arrays, asked once per run.
    static std::uint64_t ClassID();
    /// A new mutable array (handed out as a CFArray; never nil) of wrappers
    /// of the elements of the variant's array, in order: integers (32 or
    /// 64 bits) and doubles as numbers, date values as dates, texts as
    /// strings, Booleans as the shared booleans, variants through
    /// CoreFoundation::CFTypeFromVariant. An element that converts to
    /// nothing is left out; a variant that holds no array gives an empty one.
    static std::shared_ptr<CFArray> CreateFromObjectsArray(const fw::Variant& value);

    /// The list when it is an array wrapper (a mutable one included); nil,
    /// without an error, for nil and any other class.
    static std::shared_ptr<CFArray> MakeFromPList(const std::shared_ptr<CFPropertyList>& list);
    /// The property list of the file, read immutable (mutability 0) by
    /// CFType::CreateFromPListFile, when its root is an array (MakeFromPList);
    /// nil otherwise, also when the file holds no list.
    static std::shared_ptr<CFArray> CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file);
    /// The same of the text's bytes (CFType::CreateFromPListString).
    static std::shared_ptr<CFArray> CreateFromPListString(const fw::Text& text);

protected:
    /// The address of the platform's standard object callbacks for arrays,
    /// read once per run from the Core Foundation bundle.
    /// fw::NilObjectException when the bundle or the symbol is missing.
    static const CFArrayCallBacks* DefaultCallbacks();

private:
    /// The wrappers' references as a C array of pointers, one 8-byte slot
    /// per element, meant for use at once while the list is alive (nothing
    /// is retained). fw::NilObjectException for a nil list and for an
    /// element that is nil or holds no reference.
    static std::shared_ptr<fw::ByteBuffer> GetValuesAsCArray(
        const std::shared_ptr<std::vector<std::shared_ptr<CFType>>>& values);
};

}  // namespace CoreFoundation
