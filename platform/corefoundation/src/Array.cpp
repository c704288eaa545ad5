// Arrays: ordered values held through the callbacks each array was made with.
#include "ArrayImpl.h"

#include "StringImpl.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The most room a capacity hint reserves ahead; more grows as values come.
constexpr CFIndex kMostReservedAhead = 1024;

// NULL callbacks become all-null callbacks: values are then stored as given, never retained or
// released, and compared by address only.
CFArrayCallBacks copyOf(const CFArrayCallBacks* callBacks) noexcept {
    return callBacks ? *callBacks : CFArrayCallBacks{0, nullptr, nullptr, nullptr, nullptr};
}

const void* retainValue(const CFArrayCallBacks& callBacks, CFAllocatorRef allocator, const void* value) {
    return callBacks.retain ? callBacks.retain(allocator, value) : value;
}

void releaseValue(const CFArrayCallBacks& callBacks, CFAllocatorRef allocator, const void* value) {
    if (callBacks.release) callBacks.release(allocator, value);
}

// Identical pointers match without calling the callback; with no equal callback only identical
// pointers match.
bool equalValues(const CFArrayCallBacks& callBacks, const void* a, const void* b) {
    if (a == b) return true;
    return callBacks.equal && callBacks.equal(a, b);
}

const __CFArray* asArray(CFTypeRef cf, const char* function) noexcept {
    return tv::asType<__CFArray>(cf, tv::kArrayTypeID, function);
}

// True for 0 up to count minus one; negative indexes fail.
bool inArray(const __CFArray* array, CFIndex index) noexcept {
    return index >= 0 && index < static_cast<CFIndex>(array->values.size());
}

// Adds the value at the end, retained through the array's callbacks; nothing
// when there is no room.
void appendValue(__CFArray* array, const void* value) noexcept {
    try {
        array->values.push_back(nullptr);  // the room first, so that a failure retains nothing
    } catch (...) {
        return;
    }
    array->values.back() = retainValue(array->callbacks, array->allocator, value);
}

}  // namespace

namespace tv {

// Pairs are compared in order through the first array's equal callback only, so the result may
// depend on which array comes first.
bool arrays::equal(const CFRuntimeBase* a, const CFRuntimeBase* b) {
    const auto* first = reinterpret_cast<const __CFArray*>(a);
    const auto* second = reinterpret_cast<const __CFArray*>(b);
    if (first->values.size() != second->values.size()) return false;
    for (size_t i = 0; i < first->values.size(); ++i) {
        if (!equalValues(first->callbacks, first->values[i], second->values[i])) return false;
    }
    return true;
}

CFHashCode arrays::hash(const CFRuntimeBase* object) {
    // Equal arrays have equal counts, whatever their values' callbacks.
    return reinterpret_cast<const __CFArray*>(object)->values.size();
}

// E.g. a mutable array of two values starts "{type = mutable, count = 2, values = (", then has one
// line per value such as "\t0 : ...", and ends ")}".
std::u16string arrays::describe(const CFRuntimeBase* object) {
    const auto* array = reinterpret_cast<const __CFArray*>(object);
    char head[96];
    std::snprintf(head, sizeof head, "{type = %s, count = %zu, values = (\n",
                  (object->flags & kObjectMutable) ? "mutable" : "immutable", array->values.size());
    std::u16string text = ascii16(head);
    for (size_t i = 0; i < array->values.size(); ++i) {
        char index[32];
        std::snprintf(index, sizeof index, "\t%zu : ", i);
        text += ascii16(index) + describeHeldValue(array->callbacks.copyDescription, array->values[i]) + u"\n";
    }
    return text + u")}";
}

// Each value is released through the array's callbacks and allocator before the object itself
// goes.
void arrays::finalize(CFRuntimeBase* object) {
    auto* array = reinterpret_cast<__CFArray*>(object);
    for (const void* value : array->values) releaseValue(array->callbacks, array->allocator, value);
    deleteObject<__CFArray>(object);
}

ArrayBuilder::ArrayBuilder(const CFArrayCallBacks* callBacks, CFAllocatorRef allocator) noexcept
    : callBacks_(copyOf(callBacks)), allocator_(allocator) {}

// Releases only what it still holds: create moves the values out and clears the vector, so nothing
// is released twice.
ArrayBuilder::~ArrayBuilder() {
    for (const void* value : values_) releaseValue(callBacks_, allocator_, value);
}

void ArrayBuilder::reserve(size_t count) {
    values_.reserve(count);
}

void ArrayBuilder::append(const void* value) {
    values_.push_back(nullptr);  // the room first, so that a failure retains nothing
    values_.back() = retainValue(callBacks_, allocator_, value);
}

// The values move into the array without another retain, so each keeps the single retain append
// took. If newObject throws, values_ is untouched and the destructor gives them back.
CFArrayRef ArrayBuilder::create(Mutability mutability) {
    __CFArray* array = newObject<__CFArray>(kArrayTypeID, mutability);
    array->allocator = allocator_;
    array->callbacks = callBacks_;
    array->values = std::move(values_);
    // A moved-from vector is only valid, not surely empty; clearing it keeps the destructor from
    // releasing values the array now owns.
    values_.clear();
    return array;
}

}  // namespace tv

extern "C" {

CFTypeID CFArrayGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kArrayTypeID;
}

CFArrayRef CFArrayCreate(CFAllocatorRef allocator, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
    TV_COUNT_CALL();
    // A negative count, NULL values with a nonzero count, or an allocator that cannot allocate
    // gives NULL before anything is made.
    if (numValues < 0 || (!values && numValues != 0) || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFArrayRef>(nullptr, [&] {
        // If an append throws, this builder's destructor releases the values retained so far as
        // the exception leaves the lambda.
        tv::ArrayBuilder builder(callBacks, allocator);
        builder.reserve(static_cast<size_t>(numValues));
        for (CFIndex i = 0; i < numValues; ++i) builder.append(values[i]);
        return builder.create();
    });
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef allocator, CFArrayRef theArray) {
    TV_COUNT_CALL();
    const __CFArray* source = asArray(theArray, __func__);
    if (!source || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFArrayRef>(nullptr, [&] {
        // The copy keeps the source's callbacks, retains each value through them, and is immutable
        // whatever the source was.
        tv::ArrayBuilder builder(&source->callbacks, allocator);
        builder.reserve(source->values.size());
        for (const void* value : source->values) builder.append(value);
        return builder.create();
    });
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef allocator, CFIndex capacity, const CFArrayCallBacks* callBacks) {
    TV_COUNT_CALL();
    if (capacity < 0 || !tv::allocatorCanAllocate(allocator)) return nullptr;
    return tv::guarded<CFMutableArrayRef>(nullptr, [&] {
        tv::ArrayBuilder builder(callBacks, allocator);
        // The hint only reserves room and never limits the count: e.g. a capacity of 100000
        // reserves 1024 slots, and the vector grows past them as values come.
        builder.reserve(static_cast<size_t>(std::min(capacity, kMostReservedAhead)));
        // create returns a const reference type; the object itself was made with
        // Mutability::Mutable.
        return const_cast<CFMutableArrayRef>(builder.create(tv::Mutability::Mutable));
    });
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
    TV_COUNT_CALL();
    const __CFArray* array = asArray(theArray, __func__);
    return array ? static_cast<CFIndex>(array->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
    TV_COUNT_CALL();
    const __CFArray* array = asArray(theArray, __func__);
    // An index out of range gives NULL, which a caller cannot tell from a stored NULL value.
    if (!array || !inArray(array, idx)) return nullptr;
    return array->values[static_cast<size_t>(idx)];
}

void CFArrayGetValues(CFArrayRef theArray, CFRange range, const void** values) {
    TV_COUNT_CALL();
    const __CFArray* array = asArray(theArray, __func__);
    if (!array || range.location < 0 || range.length < 0) return;
    const auto count = static_cast<CFIndex>(array->values.size());
    // Written with a subtraction so no sum overflows: with count 5, location 3 and length 3, the
    // test 3 > 5 - 3 refuses the range.
    if (range.location > count || range.length > count - range.location) return;
    // An empty range or a NULL buffer copies nothing; the copied pointers are not retained for the
    // caller.
    if (range.length == 0 || !values) return;
    std::memcpy(values, array->values.data() + range.location, static_cast<size_t>(range.length) * sizeof(void*));
}

void CFArrayAppendValue(CFMutableArrayRef theArray, const void* value) {
    TV_COUNT_CALL();
    __CFArray* array = tv::editable<__CFArray>(theArray, tv::kArrayTypeID, __func__);
    if (array) appendValue(array, value);
}

void CFArraySetValueAtIndex(CFMutableArrayRef theArray, CFIndex idx, const void* value) {
    TV_COUNT_CALL();
    __CFArray* array = tv::editable<__CFArray>(theArray, tv::kArrayTypeID, __func__);
    // idx may equal the count, which appends; any larger or negative index does nothing.
    if (!array || idx < 0 || idx > static_cast<CFIndex>(array->values.size())) return;
    if (idx == static_cast<CFIndex>(array->values.size())) {
        appendValue(array, value);
        return;
    }
    // The new value is retained before the old one goes: they may be the same.
    const void* replaced = array->values[static_cast<size_t>(idx)];
    array->values[static_cast<size_t>(idx)] = retainValue(array->callbacks, array->allocator, value);
    releaseValue(array->callbacks, array->allocator, replaced);
}

}  // extern "C"
