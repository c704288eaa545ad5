// Allocators: the system allocator (also the default and malloc allocator)
// and the null allocator, which allocates nothing and frees nothing.
#include "Runtime.h"

#include <cstdlib>

namespace {

// Only Null changes behaviour in this file: System and Malloc both allocate with std::malloc and
// free with std::free.
enum class AllocatorKind { System, Malloc, Null };

}  // namespace

// The runtime header comes first; describe prints the name and kindOf reads the kind.
struct __CFAllocator {
    tv::CFRuntimeBase base;
    const char* name;
    AllocatorKind kind;
};

namespace {

// Constant-initialized, so the three allocators exist before any dynamic initializer in the
// program runs.
constinit __CFAllocator gSystemDefault{tv::constantHeader(tv::kAllocatorTypeID), "kCFAllocatorSystemDefault",
                                       AllocatorKind::System};
constinit __CFAllocator gMalloc{tv::constantHeader(tv::kAllocatorTypeID), "kCFAllocatorMalloc",
                                AllocatorKind::Malloc};
constinit __CFAllocator gNull{tv::constantHeader(tv::kAllocatorTypeID), "kCFAllocatorNull", AllocatorKind::Null};
TV_RECORD_STATIC_OBJECT(gSystemDefault);
TV_RECORD_STATIC_OBJECT(gMalloc);
TV_RECORD_STATIC_OBJECT(gNull);

// The kind is System whenever asType gives no allocator object, so only the null allocator itself
// is treated as Null.
AllocatorKind kindOf(CFAllocatorRef allocator) noexcept {
    const auto* a = tv::asType<__CFAllocator>(allocator, tv::kAllocatorTypeID, "CFAllocator");
    return a ? a->kind : AllocatorKind::System;
}

}  // namespace

namespace tv {

// For the null allocator the text is {name = kCFAllocatorNull}.
std::u16string allocators::describe(const CFRuntimeBase* base) {
    const auto* a = reinterpret_cast<const __CFAllocator*>(base);
    return u"{name = " + ascii16(a->name) + u"}";
}

bool allocatorOtherThanDefaultCanAllocate(CFAllocatorRef allocator) noexcept {
    return kindOf(allocator) != AllocatorKind::Null;
}

}  // namespace tv

extern "C" {

// The default allocator is NULL; CFAllocatorGetDefault returns the system allocator object
// instead.
const CFAllocatorRef kCFAllocatorDefault = nullptr;
const CFAllocatorRef kCFAllocatorSystemDefault = &gSystemDefault;
const CFAllocatorRef kCFAllocatorMalloc = &gMalloc;
const CFAllocatorRef kCFAllocatorNull = &gNull;

CFTypeID CFAllocatorGetTypeID(void) {
    TV_COUNT_CALL();
    return tv::kAllocatorTypeID;
}

CFAllocatorRef CFAllocatorGetDefault(void) {
    TV_COUNT_CALL();
    return &gSystemDefault;
}

void* CFAllocatorAllocate(CFAllocatorRef allocator, CFIndex size, CFOptionFlags) {
    TV_COUNT_CALL();
    // A size of zero or less and the null allocator both give NULL without calling malloc.
    if (size <= 0 || kindOf(allocator) == AllocatorKind::Null) return nullptr;
    return std::malloc(static_cast<size_t>(size));
}

void* CFAllocatorReallocate(CFAllocatorRef allocator, void* ptr, CFIndex newsize, CFOptionFlags) {
    TV_COUNT_CALL();
    // The null allocator returns NULL and leaves ptr as it is; otherwise a newsize of zero or less
    // frees ptr and gives NULL.
    if (kindOf(allocator) == AllocatorKind::Null) return nullptr;
    if (newsize <= 0) {
        std::free(ptr);
        return nullptr;
    }
    return std::realloc(ptr, static_cast<size_t>(newsize));
}

void CFAllocatorDeallocate(CFAllocatorRef allocator, void* ptr) {
    TV_COUNT_CALL();
    // The null allocator frees nothing, so memory handed to it stays the caller's.
    if (kindOf(allocator) == AllocatorKind::Null) return;
    std::free(ptr);
}

}  // extern "C"
