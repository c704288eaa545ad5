// Arrays inside the library: the object, and a builder for the parts of the
// library that make arrays of their own (property lists, bundles, string
// searches).
#pragma once

#include "Runtime.h"

#include <CoreFoundation/CFArray.h>

#include <cstddef>
#include <vector>

struct __CFArray {
    tv::CFRuntimeBase base;
    CFAllocatorRef allocator;
    // A copy of the callbacks the array was made with; every field NULL for
    // an array made without callbacks.
    CFArrayCallBacks callbacks;
    // The values as the retain callback returned them.
    std::vector<const void*> values;
};

namespace tv {

// Collects values one by one and makes an array of them at the end:
//
//   tv::ArrayBuilder builder;              // object callbacks
//   builder.append(element);               // retained by the builder
//   CFArrayRef array = builder.create();   // owned by the caller
//
// The builder holds what it collected through the array's callbacks (each
// value retained once) and gives it back when it is destroyed without having
// made an array. Its operations throw std::bad_alloc and then leave it as it
// was. The public functions that make arrays go through it too.
class ArrayBuilder {
public:
    // The callbacks are copied; NULL keeps the values as plain pointers. The
    // allocator is handed to the callbacks.
    explicit ArrayBuilder(const CFArrayCallBacks* callBacks = &kCFTypeArrayCallBacks,
                          CFAllocatorRef allocator = nullptr) noexcept;
    ~ArrayBuilder();
    ArrayBuilder(const ArrayBuilder&) = delete;
    ArrayBuilder& operator=(const ArrayBuilder&) = delete;

    // Room for this many values in all.
    void reserve(size_t count);
    // Adds the value at the end, retained through the callbacks.
    void append(const void* value);
    size_t count() const noexcept { return values_.size(); }

    // A new array of the collected values, in order, owned by the caller;
    // the builder is empty afterwards.
    CFArrayRef create(Mutability mutability = Mutability::Immutable);

private:
    CFArrayCallBacks callBacks_;
    CFAllocatorRef allocator_;
    std::vector<const void*> values_;
};

}  // namespace tv
