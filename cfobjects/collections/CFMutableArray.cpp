/*
 * Adds editing to CFArray: appending, replacing at an index, building an empty array or one from
 * variants, and reading mutable arrays from property lists. An edit does nothing when either
 * wrapper lacks a reference or the index is out of range. A property-list read requires a mutable
 * array wrapper at the root and rebuilds it, element by element, from its variant form into a new
 * mutable array.
 */
#include "cfobjects/collections/CFMutableArray.h"

#include "cfobjects/core/CoreFoundation.h"
#include "cfobjects/framework/NilObjectException.h"

namespace CoreFoundation {

namespace {

CFMutableArrayRef MutableArrayRef(CFTypeRef ref) {
    // Operator_Convert yields a const reference, but the editing calls need a mutable one.
    return static_cast<CFMutableArrayRef>(const_cast<void*>(ref));
}

}  // namespace

void CFMutableArray::Append(const std::shared_ptr<CFType>& value) {
    if (!HoldsReference() || !value || !value->HoldsReference()) return;
    ::CFArrayAppendValue(MutableArrayRef(Operator_Convert()), value->Operator_Convert());
}

void CFMutableArray::Constructor(std::int64_t capacity) {
    // DefaultCallbacks can throw before any array is created.
    CFMutableArrayRef array = ::CFArrayCreateMutable(nullptr, capacity, DefaultCallbacks());
    Constructor(CFTypeRef(array), HasOwnership(true));
}

void CFMutableArray::Operator_Convert(const std::shared_ptr<std::vector<fw::Variant>>& values) {
    // The empty array is set up before the nil check, so on a nil list this wrapper holds an empty
    // array when the exception leaves.
    Constructor(std::int64_t(0));
    if (!values) throw fw::NilObjectException("The array of variants is nil.");
    for (std::size_t i = 0; i < values->size(); ++i) Append(CoreFoundation::CFTypeFromVariant((*values)[i]));
}

void CFMutableArray::Value(std::int64_t index, const std::shared_ptr<CFType>& value) {
    // An index equal to Count is rejected: with 2 elements, index 2 changes nothing. Without a
    // reference Count is 0, so every index is refused.
    if (index < 0 || index >= Count()) return;
    if (!HoldsReference() || !value || !value->HoldsReference()) return;
    ::CFArraySetValueAtIndex(MutableArrayRef(Operator_Convert()), index, value->Operator_Convert());
}

std::shared_ptr<CFArray> CFMutableArray::MakeFromPList(const std::shared_ptr<CFPropertyList>& list) {
    return std::dynamic_pointer_cast<CFMutableArray>(list);
}

std::shared_ptr<CFMutableArray> CFMutableArray::RebuiltFromPList(const std::shared_ptr<CFPropertyList>& list) {
    const std::shared_ptr<CFArray> read = MakeFromPList(list);
    // This covers both a nil list and a root that is not a mutable array wrapper.
    if (!read) throw fw::NilObjectException("The property list holds no mutable array.");
    const std::shared_ptr<CFMutableArray> rebuilt = Allocate<CFMutableArray>();
    // The round trip through variants rebuilds every element, which makes nested containers new
    // objects.
    rebuilt->Operator_Convert(read->Operator_ConvertVariantArray());
    return rebuilt;
}

std::shared_ptr<CFMutableArray> CFMutableArray::CreateFromPListFile(const std::shared_ptr<fw::FileItem>& file) {
    // Mutability 2 is passed to CFType::CreateFromPListFile.
    return RebuiltFromPList(CFType::CreateFromPListFile(file, 2));
}

std::shared_ptr<CFMutableArray> CFMutableArray::CreateFromPListString(const fw::Text& text) {
    return RebuiltFromPList(CFType::CreateFromPListString(text, 2));
}

}  // namespace CoreFoundation
