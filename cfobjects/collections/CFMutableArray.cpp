#include "cfobjects/collections/CFMutableArray.h"

namespace CoreFoundation {

namespace {

CFMutableArrayRef MutableArrayRef(CFTypeRef ref) {
    return static_cast<CFMutableArrayRef>(const_cast<void*>(ref));
}

}  // namespace

void CFMutableArray::Append(const std::shared_ptr<CFType>& value) {
    if (!HoldsReference() || !value || !value->HoldsReference()) return;
    ::CFArrayAppendValue(MutableArrayRef(Operator_Convert()), value->Operator_Convert());
}

void CFMutableArray::Constructor(std::int64_t capacity) {
    CFMutableArrayRef array = ::CFArrayCreateMutable(nullptr, capacity, DefaultCallbacks());
    Constructor(CFTypeRef(array), HasOwnership(true));
}

void CFMutableArray::Value(std::int64_t index, const std::shared_ptr<CFType>& value) {
    if (index < 0 || index >= Count()) return;
    if (!HoldsReference() || !value || !value->HoldsReference()) return;
    ::CFArraySetValueAtIndex(MutableArrayRef(Operator_Convert()), index, value->Operator_Convert());
}

}  // namespace CoreFoundation
